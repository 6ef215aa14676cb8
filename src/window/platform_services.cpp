#include "window/platform_services.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

namespace tilomat {

void show_message_box(const std::string& caption, const std::string& text) {
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(caption),
                    QString::fromStdString(text), QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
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
