#include "window/platform_services.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>

#include "foundation/translation.h"

namespace tilomat {

namespace {

// The width a title bar needs for the caption: the text in bold, as window managers draw
// captions, beside the window icon and three buttons, each with its gap about two lines of text
// wide.
int caption_width(const QString& caption) {
    QFont font = QApplication::font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(caption) + 8 * metrics.height();
}

}  // namespace

// A box is as wide as its text needs, which may be narrower than its caption; a spacer across
// the box's grid keeps the caption whole.
void show_message_box(const std::string& caption, const std::string& text) {
    const QString title = QString::fromStdString(caption);
    QMessageBox box(QMessageBox::Critical, title, QString::fromStdString(text), QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    // Qt's Russian keeps the button's Latin "OK".
    box.button(QMessageBox::Ok)->setText(QString::fromStdString(Text::tr("ОК")));
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const QMargins margins = grid->contentsMargins();
        grid->addItem(new QSpacerItem(caption_width(title) - margins.left() - margins.right(), 0,
                                      QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    box.exec();
}

PixelFormat probe_screen_format() {
    return format_of_depth(QGuiApplication::primaryScreen()->depth());
}

PixelFormat format_of_depth(int depth) {
    if (depth == 16) return PixelFormat::Rgb565;
    if (depth == 15) return PixelFormat::Rgb555;
    return PixelFormat::Rgb24;
}

}  // namespace tilomat
