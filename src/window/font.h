#pragma once

#include <cstdint>
#include <memory>

class QFont;

namespace tilomat {

// A font for set_font. The character-set flag asks for nothing here: the font system falls back
// per glyph, so every font shows Cyrillic.
class Font {
  public:
    static constexpr uint32_t kItalic = 0x01;
    static constexpr uint32_t kUnderline = 0x02;
    static constexpr uint32_t kStrikeOut = 0x04;
    static constexpr uint32_t kCyrillic = 0x40;

    Font();
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // A null or empty face is the default sans-serif family; height is the cell height in pixels
    // (its magnitude when negative, the default size when 0); weight 0 is normal, else 1 to 1000.
    void create(const char* face, int32_t height, uint32_t flags, int32_t weight);
    void release();
    bool valid() const { return font_ != nullptr; }
    // The default font when none was created.
    QFont qfont() const;

  private:
    std::unique_ptr<QFont> font_;
};

// The family of the symbol font built into the program (its loop arrow among the symbols),
// registered with the font system on first use, so that it shows where no such font is
// installed.
const char* shipped_symbol_font();

}  // namespace tilomat
