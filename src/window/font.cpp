/*
 * Builds a font by changing the requested traits on a copy of the application's font, and
 * registers the built-in symbol font.
 */
#include "window/font.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <string>

#include <algorithm>
#include "foundation/errors.h"

namespace tilomat {

// Defined here because the header only declares QFont, and unique_ptr needs the complete type to
// delete it.
Font::Font() = default;
Font::~Font() = default;

void Font::create(const char* face, int32_t height, uint32_t flags, int32_t weight) {
    release();
    auto font = std::make_unique<QFont>(QApplication::font());
    if (face != nullptr && *face != '\0') font->setFamilies({QString::fromUtf8(face)});
    // 16 and -16 both give 16 pixels; 0 keeps the application font's size.
    if (height != 0) font->setPixelSize(std::abs(height));
    font->setItalic((flags & kItalic) != 0);
    font->setUnderline((flags & kUnderline) != 0);
    font->setStrikeOut((flags & kStrikeOut) != 0);
    // Weights outside QFont's range are pulled in: 1200 becomes 1000 and -5 becomes 1.
    if (weight != 0) font->setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
    font_ = std::move(font);
}

void Font::release() {
    font_.reset();
}

QFont Font::qfont() const {
    return font_ != nullptr ? *font_ : QApplication::font();
}

const char* shipped_symbol_font() {
    // Being static, the string keeps the returned pointer valid after the call. The font is
    // registered once; if that throws, the next call tries again.
    static const std::string family = [] {
        const int id =
            QFontDatabase::addApplicationFont(QStringLiteral(":/tilomat/fonts/symbols.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) throw_error(Text::ru("Ошибка при вызове функции окна"), "WIN");
        return families.front().toStdString();
    }();
    return family.c_str();
}

}  // namespace tilomat
