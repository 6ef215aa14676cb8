/*
 * Turns a write's progress calls into a modal box, and its cancel button into an exception. The
 * write reports the fraction done to the box; the first report after the delay makes the dialog,
 * and that report and the later ones move the bar, let events through and look for a cancel. The
 * ECANCELED thrown then unwinds through the write and ends in save_with_progress.
 */
#include "app/save_progress.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <cerrno>

#include "foundation/errors.h"
#include "foundation/translation.h"

namespace tilomat {

namespace {

// The bar's range: a done of 0.3756 sets it to 375.
constexpr int kSteps = 1000;

}  // namespace

SaveProgressBox::SaveProgressBox(QWidget* owner, std::chrono::milliseconds delay)
    : owner_(owner), shown_after_(std::chrono::steady_clock::now() + delay) {}

SaveProgressBox::~SaveProgressBox() = default;

void SaveProgressBox::operator()(double done) {
    if (!box_) {
        if (std::chrono::steady_clock::now() < shown_after_) return;
        box_ = std::make_unique<QProgressDialog>(
            QString::fromStdString(Text::tr("Сохранение плитки...")),
            QString::fromStdString(Text::tr("Отмена")), 0, kSteps, owner_);
        box_->setWindowTitle(QStringLiteral("Tilomat"));
        // Modal, so that nothing changes the tile while it is written: the bar's updates let
        // events through.
        box_->setWindowModality(Qt::ApplicationModal);
        // Otherwise the box would reset and hide itself on reaching kSteps, though the write may
        // not have returned yet.
        box_->setAutoReset(false);
        box_->setAutoClose(false);
        box_->setMinimumDuration(0);
        box_->show();
    }
    box_->setValue(static_cast<int>(done * kSteps));
    QCoreApplication::processEvents();
    if (box_->wasCanceled()) throw_system_code(ECANCELED);
}

void save_with_progress(QWidget* owner, const std::string& file_name, Image& tile,
                        std::chrono::milliseconds delay) {
    save_with_progress(
        owner, [&](const SaveProgress& progress) { write_tile_file(file_name, tile, progress); },
        delay);
}

void save_with_progress(QWidget* owner, const std::function<void(const SaveProgress&)>& write,
                        std::chrono::milliseconds delay) {
    SaveProgressBox box(owner, delay);
    try {
        write(box.progress());
    } catch (SystemCode code) {
        if (code != ECANCELED) throw;
    }
}

}  // namespace tilomat
