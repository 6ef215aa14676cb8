// tilomat: the tile maker's dialog.

#include <QApplication>
#include <QByteArray>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/application.h"
#include "app/settings_location.h"
#include "app/startup.h"
#include "app/user_language.h"
#include "foundation/error_collector.h"
#include "raster/pixel_format.h"
#include "version.h"
#include "window/platform_services.h"

namespace {

// Qt ends the process when it cannot reach a display, with a page of advice. Its messages while
// the application object is made are held back; a fatal one becomes one plain line, naming the
// first complaint (the display it could not reach), and an exit code.
QString first_complaint;

void startup_messages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (first_complaint.isEmpty()) first_complaint = message;
    if (type != QtFatalMsg) return;
    std::fprintf(stderr, "tilomat: cannot open a window: %s; tilomat-cli makes tiles without one\n",
                 first_complaint.trimmed().toLocal8Bit().constData());
    std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    // A save beyond the file size limit then fails with its error, instead of killing the
    // dialog and leaving the temporary file.
    std::signal(SIGXFSZ, SIG_IGN);
    // Answered before Qt looks for a display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("tilomat %s\n", tilomat::kVersion);
        return 0;
    }
    const QtMessageHandler previous = qInstallMessageHandler(startup_messages);
    QApplication application(argc, argv);
    qInstallMessageHandler(previous);
    // The loop ends when the dialog is destroyed, not when the last window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    tilomat::use_user_language();

    tilomat::set_error_presenter(tilomat::show_message_box);
    tilomat::set_screen_format_probe(tilomat::probe_screen_format);
    // The windows go before the application object.
    // Qt has taken its own options out of the arguments: what is left is the file to open.
    std::optional<std::string> source_name;
    if (argc > 1)
        source_name = tilomat::absolute_source_name(argv[1], std::filesystem::current_path());
    auto app = std::make_unique<tilomat::Application>(
        tilomat::settings_file_name(tilomat::program_folder_or_current()));
    const int32_t code = tilomat::run_program(*app, source_name);
    app.reset();
    return code;
}
