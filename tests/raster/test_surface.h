#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "raster/surface.h"

namespace tilomat::testing {

// A raster in a vector that counts its locks, can refuse to be locked, and can carry a key
// colour. Pixels are set and read by picture coordinates (top-left origin).
class TestSurface : public Surface {
  public:
    TestSurface(PixelFormat format, int32_t width, int32_t height);

    Size get_size() const override { return {width_, height_}; }
    PixelFormat get_format() const override { return format_; }
    bool has_key_color() const override { return key_.has_value(); }
    uint32_t get_key_color() override { return key_.value_or(0); }
    uint8_t* lock_pixels(const Point* at, int32_t& row_step) override;
    void unlock_pixels(const Rect&) override { --locks_; }

    void set_key(uint32_t key) { key_ = key; }
    void refuse_locks() { refuse_locks_ = true; }
    int32_t locks() const { return locks_; }

    // Pixel values as convert_pixel writes them (0x00RRGGBB or the 16-bit word).
    uint32_t pixel(int32_t x, int32_t y) const;
    void set_pixel(int32_t x, int32_t y, uint32_t value);
    // Fills every pixel with a value made from its coordinates, distinct for each pixel.
    void fill_with_coordinates();
    static uint32_t coordinate_value(PixelFormat format, int32_t x, int32_t y);
    // Bytes after the last row, which no operation may touch.
    bool guard_intact() const;

  private:
    size_t offset(int32_t x, int32_t y) const;

    PixelFormat format_;
    int32_t width_, height_, stride_;
    std::vector<uint8_t> bytes_;
    std::optional<uint32_t> key_;
    bool refuse_locks_ = false;
    int32_t locks_ = 0;
};

}  // namespace tilomat::testing
