#pragma once

#include <bit>
#include <cstdint>

namespace tilomat {

// Rasters are stored bottom-up with rows padded to 4 bytes; 24-bit pixels are the bytes blue,
// green, red. Values outside the three are invalid and refused wherever a format is used.
enum class PixelFormat : uint8_t { Rgb24 = 0, Rgb565 = 1, Rgb555 = 2 };

static_assert(std::endian::native == std::endian::little,
              "pixel words and file headers are read in place as little-endian values");

bool is_valid_format(PixelFormat format);
int32_t bytes_per_pixel(PixelFormat format);

// Row and raster sizes. A byte count that does not fit a signed 32-bit value (or a negative
// extent) is refused with the system error of a failed allocation, never wrapped.
int32_t stride(PixelFormat format, int32_t width);
int32_t image_size(PixelFormat format, int32_t width, int32_t height);

// BITMAPINFOHEADER followed by the red, green and blue masks of a bit-field raster.
struct DibHeader {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
    uint32_t red_mask;
    uint32_t green_mask;
    uint32_t blue_mask;
};
static_assert(sizeof(DibHeader) == 52);

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;
constexpr int32_t kDibInfoSize = 40;

// Returns true when the three masks were written and the header is 52 bytes long (Rgb565).
bool fill_dib_header(DibHeader& header, PixelFormat format, int32_t width, int32_t height);
void fill_dib_header_ex(DibHeader& header, PixelFormat format, int32_t width, int32_t height,
                        uint32_t size_image, uint32_t compression);
PixelFormat format_of_dib_header(const DibHeader& header);

// One pixel value (0x00RRGGBB for Rgb24, the word for the 16-bit formats) converted between
// formats. Widening leaves the new low bits 0, unlike the row converter.
uint32_t convert_pixel(uint32_t value, PixelFormat to, PixelFormat from);

// The display's format, asked once through the installed probe and cached; Rgb24 without a probe
// or when the probe fails.
PixelFormat screen_format();
using ScreenFormatProbe = PixelFormat (*)();
void set_screen_format_probe(ScreenFormatProbe probe);

}  // namespace tilomat
