#include "images/picture_head.h"

#include <cstring>
#include <limits>
#include <string_view>

#include "foundation/errors.h"
#include "images/still_image.h"
#include "streams/little_endian.h"

namespace tilomat {

namespace {

// Bytes per pixel of the decoder's frame and of the converter's rows: 8-bit colour with alpha
// at most, or twice that for 16-bit channels.
constexpr int32_t kDecoding = 4 + 4;
constexpr int32_t kDeepDecoding = 8 + 8;

// Larger sides are refused by every decoder here; the check keeps the products in range.
constexpr uint32_t kLongestSide = 1u << 24;

uint16_t load_be16(const uint8_t* at) {
    return static_cast<uint16_t>(at[0] << 8 | at[1]);
}

uint32_t load_be32(const uint8_t* at) {
    return uint32_t{at[0]} << 24 | uint32_t{at[1]} << 16 | uint32_t{at[2]} << 8 | at[3];
}

uint32_t load_le24(const uint8_t* at) {
    return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16;
}

bool starts(const uint8_t* bytes, size_t size, std::string_view magic) {
    return size >= magic.size() && std::memcmp(bytes, magic.data(), magic.size()) == 0;
}

std::optional<PictureHead> head(uint32_t width, uint32_t height, int32_t decoding) {
    if (width == 0 || height == 0 || width > kLongestSide || height > kLongestSide) return {};
    return PictureHead{{static_cast<int32_t>(width), static_cast<int32_t>(height)}, decoding};
}

// Whether a tRNS chunk, which gives a palette or a colour transparency, comes before the first
// IDAT chunk among the bytes given.
bool has_transparency_chunk(const uint8_t* b, size_t size) {
    for (size_t at = 8; size - at >= 12;) {
        const uint32_t length = load_be32(b + at);
        if (std::memcmp(b + at + 4, "IDAT", 4) == 0) return false;
        if (std::memcmp(b + at + 4, "tRNS", 4) == 0) return true;
        if (length > size - at - 12) return false;
        at += 12 + length;
    }
    return false;
}

// IHDR is the first chunk: width, height, bit depth, colour type, methods, interlace. libpng
// decodes straight into the picture's rows; only an interlaced picture's passes go through rows
// of their own (4 bytes a pixel, 8 for 16-bit channels) when they are laid over white.
std::optional<PictureHead> png_head(const uint8_t* b, size_t size) {
    if (size < 25 || std::memcmp(b + 12, "IHDR", 4) != 0) return {};
    const bool interlaced = size < 29 || b[28] != 0;
    auto found = head(load_be32(b + 16), load_be32(b + 20), !interlaced ? 0 : b[24] > 8 ? 8 : 4);
    // Colour types 0 grey, 2 colour, 4 grey and alpha, 6 colour and alpha; 3 (a palette) gives
    // 8-bit colour.
    if (!found || size < 26) return found;  // a header cut short tells no colour type
    const uint8_t depth = b[24], colour = b[25];
    const bool alpha = colour == 4 || colour == 6 || has_transparency_chunk(b, size);
    if (depth == 16 || alpha) {
        const int32_t channels = (colour & 2 ? 3 : 1) + (alpha ? 1 : 0);
        found->own_pixel_bytes = channels * (depth == 16 ? 2 : 1);
    }
    return found;
}

// The first start-of-frame segment, found by walking the segments before it. libjpeg decodes
// straight into the picture's rows.
std::optional<PictureHead> jpeg_head(const uint8_t* b, size_t size) {
    size_t at = 2;
    while (at + 4 <= size) {
        if (b[at] != 0xFF) return {};
        const uint8_t marker = b[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
            at += 2;
            continue;
        }
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (at + 9 > size) return {};
            return head(load_be16(b + at + 7), load_be16(b + at + 5), 0);
        }
        if (marker == 0xD9 || marker == 0xDA) return {};  // the end, or data with no frame
        at += 2 + load_be16(b + at + 2);
    }
    return {};
}

// The first chunk says which WebP it is: lossy, lossless or extended. The extended header flags
// alpha, and so does the lossless one; a plain lossy picture is opaque.
std::optional<PictureHead> webp_head(const uint8_t* b, size_t size) {
    if (size < 30) return {};
    std::optional<PictureHead> found;
    bool alpha = false;
    if (std::memcmp(b + 12, "VP8 ", 4) == 0) {
        found = head(load_le16(b + 26) & 0x3FFFu, load_le16(b + 28) & 0x3FFFu, kDecoding);
    } else if (std::memcmp(b + 12, "VP8L", 4) == 0) {
        const uint32_t bits = load_le32(b + 21);
        found = head((bits & 0x3FFFu) + 1, ((bits >> 14) & 0x3FFFu) + 1, kDecoding);
        alpha = (bits & (1u << 28)) != 0;
    } else if (std::memcmp(b + 12, "VP8X", 4) == 0) {
        found = head(load_le24(b + 24) + 1, load_le24(b + 27) + 1, kDecoding);
        alpha = (b[20] & 0x10) != 0;
    }
    if (found && alpha) found->own_pixel_bytes = 4;
    return found;
}

// ImageWidth (256) and ImageLength (257) in the first directory, as a short or a long; and
// whether it may hold samples of more than 8 bits (BitsPerSample, 258), alpha (ExtraSamples, 338)
// or a palette (PhotometricInterpretation 262 of 3), which may hold alpha. Bits per sample that
// cannot be read so are taken for 16.
std::optional<PictureHead> tiff_head(const uint8_t* b, size_t size) {
    if (size < 8) return {};
    const bool little = b[0] == 'I';
    const auto u16 = [&](size_t at) { return little ? load_le16(b + at) : load_be16(b + at); };
    const auto u32 = [&](size_t at) { return little ? load_le32(b + at) : load_be32(b + at); };
    const size_t directory = u32(4);
    if (directory > size || size - directory < 2) return {};
    const size_t entries = u16(directory);
    uint32_t width = 0, height = 0;
    bool deep = false, alpha = false, grey = false;
    for (size_t i = 0; i < entries; ++i) {
        const size_t at = directory + 2 + 12 * i;
        if (at + 12 > size) return {};
        const uint16_t tag = u16(at), type = u16(at + 2);
        const uint32_t count = u32(at + 4);
        const uint32_t value = type == 3 ? u16(at + 8) : type == 4 ? u32(at + 8) : 0;
        if (tag == 256) width = value;
        if (tag == 257) height = value;
        if (tag == 262) grey = value <= 1;
        if (tag == 338 || (tag == 262 && value == 3)) alpha = true;
        if (tag != 258) continue;
        // SHORTs in the entry itself when two fit, else where it points.
        const size_t values = count <= 2 ? at + 8 : u32(at + 8);
        if (type != 3 || count == 0 || values > size || count > (size - values) / 2) {
            deep = true;
            continue;
        }
        for (uint32_t k = 0; k < count; ++k)
            deep = deep || u16(values + 2 * k) > 8;
    }
    // The samples' depth may lie elsewhere in the file: its decoding counted as 16 bits.
    auto found = head(width, height, kDeepDecoding);
    if (found && (deep || alpha)) {
        found->own_pixel_bytes = ((grey ? 1 : 3) + (alpha ? 1 : 0)) * (deep ? 2 : 1);
    }
    return found;
}

// The header's numbers are text: width, height and (but for bitmaps) the largest sample, with
// comments from '#' to the end of a line. PAM names its numbers.
std::optional<PictureHead> pnm_head(const uint8_t* b, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(b), size);
    size_t at = 2;
    const auto word = [&]() -> std::string_view {
        while (at < text.size()) {
            if (text[at] == '#') {
                at = text.find('\n', at);
                if (at == std::string_view::npos) at = text.size();
            } else if (std::strchr(" \t\r\n", text[at]) != nullptr) {
                ++at;
            } else {
                break;
            }
        }
        const size_t start = at;
        while (at < text.size() && std::strchr(" \t\r\n#", text[at]) == nullptr)
            ++at;
        // A word that runs into the end of the data may have been cut.
        return at < text.size() ? text.substr(start, at - start) : std::string_view();
    };
    const auto number = [](std::string_view digits) -> uint32_t {
        if (digits.empty() || digits.size() > 9) return 0;
        uint32_t value = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9') return 0;
            value = value * 10 + static_cast<uint32_t>(c - '0');
        }
        return value;
    };
    uint32_t width = 0, height = 0, most = 255;
    if (b[1] == '7') {
        for (std::string_view name = word(); !name.empty() && name != "ENDHDR"; name = word()) {
            const uint32_t value = number(word());
            if (name == "WIDTH") width = value;
            if (name == "HEIGHT") height = value;
            if (name == "MAXVAL") most = value;
        }
    } else {
        width = number(word());
        height = number(word());
        if (b[1] != '1' && b[1] != '4') most = number(word());
    }
    return head(width, height, most > 255 ? kDeepDecoding : kDecoding);
}

// The info header's width and height (bottom-up rows give a positive height, top-down a
// negative one). BmpImage reads 24-bit rows in place; other kinds are decoded.
std::optional<PictureHead> bmp_head(const uint8_t* b, size_t size) {
    const uint32_t info = load_le32(b + 14);
    if (info == 12) {
        if (size < 26) return {};
        return head(load_le16(b + 18), load_le16(b + 20), load_le16(b + 24) == 24 ? 0 : kDecoding);
    }
    if (size < 30) return {};
    const auto height = static_cast<int32_t>(load_le32(b + 22));
    const uint32_t rows = height < 0 ? 0u - static_cast<uint32_t>(height) : uint32_t(height);
    return head(load_le32(b + 18), rows, load_le16(b + 28) == 24 ? 0 : kDecoding);
}

// TGA's 18-byte header: alpha is possible in 32-bit pixels or 32-bit palette entries.
std::optional<PictureHead> tga_head(const uint8_t* b) {
    auto found = head(load_le16(b + 12), load_le16(b + 14), kDecoding);
    const bool mapped = b[2] == 1 || b[2] == 9;
    if (found && (mapped ? b[7] : b[16]) == 32) found->own_pixel_bytes = 4;
    return found;
}

// The head by the kind of file; what is left after the others is TGA, whose 18-byte header is
// whole.
std::optional<PictureHead> head_by_kind(const uint8_t* bytes, size_t size) {
    if (is_bmp_file(bytes, static_cast<int32_t>(std::min<size_t>(size, 18)))) {
        return bmp_head(bytes, size);
    }
    if (starts(bytes, size, "\x89PNG\r\n\x1A\n")) return png_head(bytes, size);
    if (starts(bytes, size, "\xFF\xD8\xFF")) return jpeg_head(bytes, size);
    if (starts(bytes, size, "RIFF")) return webp_head(bytes, size);
    if (starts(bytes, size, "II") || starts(bytes, size, "MM")) return tiff_head(bytes, size);
    if (starts(bytes, size, "GIF")) {
        if (size < 10) return {};
        return head(load_le16(bytes + 6), load_le16(bytes + 8), kDecoding);
    }
    if (bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '7') return pnm_head(bytes, size);
    return tga_head(bytes);
}

}  // namespace

std::optional<PictureHead> read_picture_head(const uint8_t* bytes, size_t size) {
    const auto head_size = static_cast<int32_t>(std::min<size_t>(size, kStillPictureHeadSize));
    if (!is_still_picture(bytes, head_size)) return {};
    auto head = head_by_kind(bytes, size);
    if (head) head->stored_bytes = static_cast<int64_t>(size);
    return head;
}

void require_pixels_within(int64_t pixels, int64_t most_pixels) {
    if (pixels <= most_pixels) return;
    // Both texts and the tag are the tile's: a source that large can make no tile either.
    if (pixels > std::numeric_limits<int32_t>::max() / 3) {
        throw_error(Text::ru("Слишком большая плитка: изображение больше 2 ГБ"), "TILE");
    }
    throw_error(Text::ru("Недостаточно памяти для плитки такого размера"), "TILE");
}

}  // namespace tilomat
