/*
 * Holds the arithmetic of the three pixel formats: row and raster sizes, DIB headers in both
 * directions, and conversion of single pixel values. Sizes are computed in 64 bits and narrowed
 * through checked_size. The screen format is the only cached result, so a probe has to be
 * installed before the first call of screen_format to have an effect.
 */
#include "raster/pixel_format.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>

#include "foundation/errors.h"

namespace tilomat {

namespace {

[[noreturn]] void bad_format() {
    throw_error(Text::ru("Неверный формат"), "BMP");
}

// Callers multiply in 64 bits first, so an oversized product arrives here intact and can be
// refused before narrowing.
int32_t checked_size(int64_t bytes) {
    if (bytes < 0 || bytes > std::numeric_limits<int32_t>::max()) throw_system_code(ENOMEM);
    return static_cast<int32_t>(bytes);
}

ScreenFormatProbe& probe() {
    static ScreenFormatProbe instance = nullptr;
    return instance;
}

}  // namespace

bool is_valid_format(PixelFormat format) {
    return format == PixelFormat::Rgb24 || format == PixelFormat::Rgb565 ||
           format == PixelFormat::Rgb555;
}

int32_t bytes_per_pixel(PixelFormat format) {
    switch (format) {
        case PixelFormat::Rgb24:
            return 3;
        case PixelFormat::Rgb565:
        case PixelFormat::Rgb555:
            return 2;
    }
    // Reached only by a value outside the enumeration, such as one cast from a stored byte.
    bad_format();
}

int32_t stride(PixelFormat format, int32_t width) {
    // Rounding would hide a small negative width: -1 in Rgb24 gives -3 bytes, which rounds to 0
    // and would pass as an empty row.
    if (width < 0) throw_system_code(ENOMEM);
    const int64_t row = int64_t{bytes_per_pixel(format)} * width;
    // Rounds up to a multiple of 4: three Rgb24 pixels take 9 bytes and are stored in 12.
    return checked_size((row + 3) & ~int64_t{3});
}

int32_t image_size(PixelFormat format, int32_t width, int32_t height) {
    return checked_size(int64_t{stride(format, width)} * height);
}

bool fill_dib_header(DibHeader& header, PixelFormat format, int32_t width, int32_t height) {
    header.biSize = kDibInfoSize;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biSizeImage = 0;
    header.biXPelsPerMeter = 0;
    header.biYPelsPerMeter = 0;
    header.biClrUsed = 0;
    header.biClrImportant = 0;
    switch (format) {
        case PixelFormat::Rgb24:
            header.biBitCount = 24;
            header.biCompression = kBiRgb;
            return false;
        case PixelFormat::Rgb565:
            header.biBitCount = 16;
            header.biCompression = kBiBitfields;
            header.red_mask = 0xF800;
            header.green_mask = 0x07E0;
            header.blue_mask = 0x001F;
            return true;
        case PixelFormat::Rgb555:
            header.biBitCount = 16;
            header.biCompression = kBiRgb;
            return false;
    }
    bad_format();
}

void fill_dib_header_ex(DibHeader& header, PixelFormat format, int32_t width, int32_t height,
                        uint32_t size_image, uint32_t compression) {
    // The size and compression must be set after this call, which writes its own values to both.
    // The masks are still filled for Rgb565, whatever compression is passed.
    fill_dib_header(header, format, width, height);
    header.biSizeImage = size_image;
    header.biCompression = compression;
}

PixelFormat format_of_dib_header(const DibHeader& header) {
    if (header.biBitCount == 24) return PixelFormat::Rgb24;
    if (header.biBitCount == 16) {
        // The green mask alone tells the 16-bit layouts apart, and it is read only when the header
        // declares bit fields. Any other 16-bit header counts as Rgb555.
        return header.biCompression == kBiBitfields && header.green_mask == 0x07E0
                   ? PixelFormat::Rgb565
                   : PixelFormat::Rgb555;
    }
    bad_format();
}

uint32_t convert_pixel(uint32_t v, PixelFormat to, PixelFormat from) {
    if (to == from) return v;
    using enum PixelFormat;
    if (from == Rgb565 && to == Rgb24) {
        // Each field moves to the top of its byte, so full green 0x07E0 becomes 0x00FC00, not
        // 0x00FF00.
        return ((v & 0x001F) << 3) | ((v & 0x07E0) << 5) | ((v & 0xF800) << 8);
    }
    if (from == Rgb555 && to == Rgb24) {
        return ((v & 0x001F) << 3) | ((v & 0x03E0) << 6) | ((v & 0x7C00) << 9);
    }
    if (from == Rgb24 && to == Rgb565) {
        return ((v >> 8) & 0xF800) | ((v >> 5) & 0x07E0) | ((v >> 3) & 0x001F);
    }
    // Red and green move up one bit, leaving the lowest green bit 0: 0x7FFF becomes 0xFFDF.
    if (from == Rgb555 && to == Rgb565) return ((v & ~0x1Fu) << 1) | (v & 0x1F);
    if (from == Rgb565 && to == Rgb555) return ((v >> 1) & ~0x1Fu) | (v & 0x1F);
    if (from == Rgb24 && to == Rgb555) {
        return ((v >> 9) & 0x7C00) | ((v >> 6) & 0x03E0) | ((v >> 3) & 0x001F);
    }
    bad_format();
}

void set_screen_format_probe(ScreenFormatProbe replacement) {
    probe() = replacement;
}

PixelFormat screen_format() {
    static std::optional<PixelFormat> cached;
    if (cached) return *cached;
    // The fallback is stored before the probe runs, so a probe that throws or returns an invalid
    // format is not asked again.
    cached = PixelFormat::Rgb24;
    if (probe() != nullptr) {
        try {
            const PixelFormat detected = probe()();
            if (is_valid_format(detected)) cached = detected;
        } catch (...) {
            // Detection is a best effort; whatever fails leaves the 24-bit answer.
        }
    }
    return *cached;
}

}  // namespace tilomat
