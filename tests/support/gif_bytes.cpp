#include "gif_bytes.h"

#include <algorithm>

namespace tilomat::testing {

namespace {

constexpr int kCodeSize = 7;  // 128 colours; codes start 8 bits wide
constexpr uint8_t kClear = 128, kEnd = 129;
// Each code after a clear adds a table entry; a clear every 100 codes keeps the table below 256
// entries, so that every code stays one byte.
constexpr int kCodesPerClear = 100;

void put16(std::string& out, int32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void put_sub_blocks(std::string& out, const std::string& data) {
    for (size_t at = 0; at < data.size(); at += 255) {
        const size_t length = std::min<size_t>(255, data.size() - at);
        out += static_cast<char>(length);
        out += data.substr(at, length);
    }
    out += '\0';
}

}  // namespace

std::string gif_bytes(int32_t width, int32_t height, const std::vector<uint32_t>& colours,
                      const std::vector<GifPicture>& pictures, bool loops) {
    std::string out = "GIF89a";
    put16(out, width);
    put16(out, height);
    out += '\xF6';  // a global table of 2^(6 + 1) entries, 8 bits a channel
    out += '\0';    // background colour index
    out += '\0';    // pixel aspect
    for (int i = 0; i < 128; ++i) {
        const uint32_t c = i < static_cast<int>(colours.size()) ? colours[i] : 0;
        out += static_cast<char>(c >> 16);
        out += static_cast<char>(c >> 8);
        out += static_cast<char>(c);
    }
    if (loops) {
        out += "\x21\xFF\x0BNETSCAPE2.0";
        out += std::string("\x03\x01\x00\x00\x00", 5);
    }
    for (const GifPicture& p : pictures) {
        out += "\x21\xF9\x04";
        out += static_cast<char>((p.disposal & 7) << 2);
        put16(out, p.delay);
        out += std::string("\0\0", 2);  // no transparent index; the block's end
        out += '\x2C';
        put16(out, p.left);
        put16(out, p.top);
        put16(out, p.width);
        put16(out, p.height);
        out += '\0';  // no local table, not interlaced
        out += static_cast<char>(kCodeSize);
        std::string codes;
        for (size_t i = 0; i < p.indices.size(); ++i) {
            if (i % kCodesPerClear == 0) codes += static_cast<char>(kClear);
            codes += static_cast<char>(p.indices[i]);
        }
        codes += static_cast<char>(kEnd);
        put_sub_blocks(out, codes);
    }
    out += '\x3B';
    return out;
}

GifPicture whole_screen(int32_t width, int32_t height, uint8_t index, int32_t delay) {
    GifPicture p;
    p.width = width;
    p.height = height;
    p.indices.assign(static_cast<size_t>(width) * height, index);
    p.delay = delay;
    return p;
}

}  // namespace tilomat::testing
