#include <QIcon>
#include <QPixmap>
#include <QWidget>
#include <string>

#include "streams/embedded_resources.h"
#include "window/window.h"

namespace tilomat {

// Icons are PNG files built into the program as "::ICONS#<id>_<size>", one file per size; the
// window system picks the size it draws.
void Window::set_icon(int32_t icon_id) {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        const std::string name = std::to_string(icon_id) + "_" + std::to_string(size);
        const EmbeddedResource* file = EmbeddedResourceTable::find("ICONS", name);
        QPixmap pixmap;
        if (file != nullptr &&
            pixmap.loadFromData(file->data, static_cast<uint>(file->size), "PNG"))
            icon.addPixmap(pixmap);
    }
    native()->setWindowIcon(icon);
}

}  // namespace tilomat
