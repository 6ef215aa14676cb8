#include "window/dialog.h"

#include <QApplication>
#include <QFontMetrics>
#include <QWidget>

#include "foundation/translation.h"
#include "window/binding.h"
#include "window/controls.h"
#include "window/dialog_registry.h"
#include "window/styles.h"
#include "window/window_flags.h"

namespace tilomat {

namespace {

// a * b / c rounded to the nearest, halves away from zero.
int32_t mul_div(int32_t a, int32_t b, int32_t c) {
    const int64_t product = int64_t{a} * b;
    const int64_t half = c / 2;
    return static_cast<int32_t>(product >= 0 ? (product + half) / c : (product - half) / c);
}

}  // namespace

// The average letter width over both alphabets the dialogs' texts are written in, rounded:
// measured on Latin letters alone, the wider Cyrillic labels would not fit their rectangles.
Size dialog_base_units(const QFont& font) {
    const QFontMetrics metrics(font);
    const QString letters = QStringLiteral(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
        "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя");
    const int width = metrics.horizontalAdvance(letters);
    const auto count = static_cast<int>(letters.size());
    return {(width * 2 / count + 1) / 2, metrics.height()};
}

Rect dialog_units_to_pixels(const Rect& rect, Size base_units) {
    return {mul_div(rect.x, base_units.width, 4), mul_div(rect.y, base_units.height, 8),
            mul_div(rect.width, base_units.width, 4), mul_div(rect.height, base_units.height, 8)};
}

void Window::create_dialog(Window* parent, const DialogTemplate& dialog_template) {
    destroy();
    auto* dialog = new QWidget;
    dialog->setWindowFlags(top_level_flags(dialog_template.style));
    dialog->setAttribute(Qt::WA_OpaquePaintEvent);
    dialog->setFont(QApplication::font());
    const Size base = dialog_base_units(dialog->font());
    // Created in template order, which is also Qt's order for Tab.
    for (const DialogItem& item : dialog_template.items) {
        // A template's texts are in the program's own language and shown in the user's.
        const std::string text = item.text != nullptr ? Text::tr(item.text) : std::string();
        QWidget* control =
            make_control(item.kind, QString::fromStdString(text), item.style, item.id);
        control->setParent(dialog);
        const Rect area = dialog_units_to_pixels(item.rect, base);
        control->setGeometry(area.x, area.y, area.width, area.height);
    }
    const Rect client = dialog_units_to_pixels(
        {0, 0, dialog_template.size.width, dialog_template.size.height}, base);
    dialog->resize(client.width, client.height);
    QWidget* owner =
        parent != nullptr && parent->widget_ != nullptr ? parent->widget_->window() : nullptr;
    attach(dialog, NativeKind::Dialog, owner, dialog_template.style);
    dialog_registry().add(dialog, nullptr);
    if ((dialog_template.style & kWsVisible) != 0) show(true);
}

}  // namespace tilomat
