/*
 * Implements a surface in plain memory that tests can fill, read and check for overruns. Rows are
 * stored bottom-up: offset() puts row 0 last, and lock_pixels hands out a negative row step to
 * match. A band of guard bytes follows the pixels.
 */
#include "test_surface.h"

#include <algorithm>

#include "foundation/errors.h"

namespace tilomat::testing {

namespace {
constexpr size_t kGuard = 16;
constexpr uint8_t kGuardByte = 0xA5;
}  // namespace

TestSurface::TestSurface(PixelFormat format, int32_t width, int32_t height)
    : format_(format),
      width_(width),
      height_(height),
      stride_(stride(format, width)),
      bytes_(static_cast<size_t>(image_size(format, width, height)) + kGuard, 0) {
    // The guard comes right after row 0, the last row in memory, and catches writes past the end,
    // not before the start.
    std::fill(bytes_.end() - kGuard, bytes_.end(), kGuardByte);
}

uint8_t* TestSurface::lock_pixels(const Point* at, int32_t& row_step) {
    // Refused before counting, so a failed lock leaves locks_ as it was.
    if (refuse_locks_) throw_error("Некорректная работа с объектом памяти", "MEM");
    ++locks_;
    row_step = -stride_;
    return bytes_.data() + (at ? offset(at->x, at->y) : offset(0, 0));
}

size_t TestSurface::offset(int32_t x, int32_t y) const {
    // With 3 rows, row 0 starts at 2 * stride_ and row 2 at 0. Coordinates must lie inside the
    // surface.
    return static_cast<size_t>(stride_) * static_cast<size_t>(height_ - 1 - y) +
           static_cast<size_t>(bytes_per_pixel(format_) * x);
}

uint32_t TestSurface::pixel(int32_t x, int32_t y) const {
    const uint8_t* p = bytes_.data() + offset(x, y);
    if (format_ == PixelFormat::Rgb24) return p[0] | (p[1] << 8) | (p[2] << 16);
    return static_cast<uint32_t>(p[0] | (p[1] << 8));
}

void TestSurface::set_pixel(int32_t x, int32_t y, uint32_t value) {
    uint8_t* p = bytes_.data() + offset(x, y);
    // Low byte first, as pixel() reads it; bits beyond the pixel size are dropped.
    for (int32_t i = 0; i < bytes_per_pixel(format_); ++i) {
        p[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

uint32_t TestSurface::coordinate_value(PixelFormat format, int32_t x, int32_t y) {
    // Adding 1 keeps pixel 0,0 from being 0: it gets 131 + 7919 = 8050. On large surfaces the mask
    // can make values repeat.
    const auto v = static_cast<uint32_t>((x + 1) * 131 + (y + 1) * 7919);
    return format == PixelFormat::Rgb24 ? v & 0xFFFFFF
                                        : v & (format == PixelFormat::Rgb555 ? 0x7FFF : 0xFFFF);
}

void TestSurface::fill_with_coordinates() {
    for (int32_t y = 0; y < height_; ++y) {
        for (int32_t x = 0; x < width_; ++x)
            set_pixel(x, y, coordinate_value(format_, x, y));
    }
}

bool TestSurface::guard_intact() const {
    for (size_t i = bytes_.size() - kGuard; i < bytes_.size(); ++i) {
        if (bytes_[i] != kGuardByte) return false;
    }
    return true;
}

}  // namespace tilomat::testing
