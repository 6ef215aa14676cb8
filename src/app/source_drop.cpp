/*
 * Takes a file dropped on the main dialog and puts its name into the source name field. One event
 * filter serves the dialog and its controls; hovering and dropping both ask dropped_source, so a
 * drag is accepted by the same test as the drop. Other events go on to the widget they were meant
 * for.
 */
#include "app/source_drop.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include "app/application.h"
#include "app/main_dialog_template.h"
#include "window/event_scope.h"

namespace tilomat {

namespace {

// Watches the dialog and every control in it, so that a drop onto the name field replaces the
// name instead of inserting the address as text.
class SourceDrop : public QObject {
  public:
    SourceDrop(QWidget* dialog, Application& app) : QObject(dialog), app_(app) {
        dialog->setAcceptDrops(true);
        dialog->installEventFilter(this);
        // Finds nested controls too, but only those that exist now: one added later would not be
        // watched.
        for (QWidget* control : dialog->findChildren<QWidget*>())
            control->installEventFilter(this);
    }

    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                // Qt derives the enter and move events from QDropEvent, so one cast serves both.
                auto* drag = static_cast<QDropEvent*>(event);
                if (!dropped_source(*drag->mimeData())) return false;
                drag->acceptProposedAction();
                return true;
            }
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                const std::optional<std::string> name = dropped_source(*drop->mimeData());
                if (!name) return false;
                drop->acceptProposedAction();
                handle_event(
                    [&] { app_.main_dialog.set_item_text(kSourceNameEdit, name->c_str()); });
                return true;
            }
            default:
                return false;
        }
    }

  private:
    Application& app_;
};

}  // namespace

std::optional<std::string> dropped_source(const QMimeData& data) {
    for (const QUrl& url : data.urls()) {
        // Of a remote address, then /tmp/a.bmp and /tmp/b.bmp, the result is /tmp/a.bmp.
        if (url.isLocalFile()) return url.toLocalFile().toStdString();
    }
    return std::nullopt;
}

void accept_dropped_sources(Application& app) {
    // The dialog is the filter's QObject parent and deletes it, so no pointer is kept.
    new SourceDrop(app.main_dialog.widget(), app);
}

}  // namespace tilomat
