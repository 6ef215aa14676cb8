#include "images/bmp_image.h"

#include <cerrno>
#include <cstring>

#include "foundation/errors.h"
#include "raster/pixel_format.h"
#include "streams/little_endian.h"

namespace tilomat {

namespace {

[[noreturn]] void bad_file() {
    throw_error(Text::ru("Неверный формат"), "IMG");
}

void store16(uint8_t* p, uint16_t v) {
    std::memcpy(p, &v, sizeof v);
}
void store32(uint8_t* p, uint32_t v) {
    std::memcpy(p, &v, sizeof v);
}

// Reads the file in stages: the file header, the info header, then the place of the pixel rows,
// which must lie wholly inside the file.
struct BmpLayout {
    PixelFormat format;
    int32_t width, height, pixel_bytes, pixel_offset;
};

// The 16-bit files read in place: 5-5-5 without masks, or masks of 5-5-5 or 5-6-5. Other masks
// (4-4-4, 8-8-0, ...) would show wrong colours as either, and go to the picture decoders.
bool in_place_16_bits(const DibHeader& info) {
    if (info.biCompression == 0) return true;
    if (info.biCompression != kBiBitfields || info.blue_mask != 0x001F) return false;
    return (info.red_mask == 0x7C00 && info.green_mask == 0x03E0) ||
           (info.red_mask == 0xF800 && info.green_mask == 0x07E0);
}

BmpLayout read_layout(const uint8_t* file, int32_t file_size) {
    if (file[0] != 'B' || file[1] != 'M') bad_file();
    DibHeader info;
    std::memcpy(&info, file + BmpImage::kFileHeaderSize, sizeof info);
    // OS/2's 12-byte header lays the fields out differently: such files go to the picture
    // decoders, as do top-down rows (a negative height).
    if (info.biSize < uint32_t{kDibInfoSize} || info.biPlanes != 1 || info.biWidth < 1 ||
        info.biHeight < 1) {
        bad_file();
    }
    if (info.biBitCount == 16 && !in_place_16_bits(info)) bad_file();
    BmpLayout layout{format_of_dib_header(info), info.biWidth, info.biHeight, 0, 0};
    try {
        layout.pixel_bytes = image_size(layout.format, layout.width, layout.height);
    } catch (SystemCode) {
        bad_file();  // rows of that size fit no file
    }
    // Rows start behind the headers and end within the file; anything else would read outside it.
    const uint32_t offset = load_le32(file + 10);
    if (offset < BmpImage::kFileHeaderSize + kDibInfoSize ||
        int64_t{offset} + layout.pixel_bytes > file_size) {
        bad_file();
    }
    layout.pixel_offset = static_cast<int32_t>(offset);
    return layout;
}

}  // namespace

void BmpImage::attach(MemoryObject& source) {
    detach();
    const int32_t file_size = source.size();
    if (file_size < kSmallestFile) bad_file();
    uint8_t* file = source.lock();
    BmpLayout layout;
    try {
        layout = read_layout(file, file_size);
    } catch (...) {
        source.unlock();
        throw;
    }
    format_ = layout.format;
    width_ = layout.width;
    height_ = layout.height;
    pixel_bytes_ = layout.pixel_bytes;
    pixels_ = file + layout.pixel_offset;
    source_ = &source;
}

std::vector<uint8_t> bmp_headers(PixelFormat format, int32_t width, int32_t height) {
    const int32_t pixel_bytes = image_size(format, width, height);
    DibHeader info{};
    const int32_t info_size = fill_dib_header(info, format, width, height)
                                  ? static_cast<int32_t>(sizeof(DibHeader))
                                  : kDibInfoSize;
    const int32_t offset = BmpImage::kFileHeaderSize + info_size;
    if (int64_t{offset} + pixel_bytes > INT32_MAX) throw_system_code(ENOMEM);
    std::vector<uint8_t> file(static_cast<size_t>(offset));
    file[0] = 'B';
    file[1] = 'M';
    store32(&file[2], static_cast<uint32_t>(offset + pixel_bytes));
    store16(&file[6], 0);
    store16(&file[8], 0);
    store32(&file[10], static_cast<uint32_t>(offset));
    std::memcpy(&file[BmpImage::kFileHeaderSize], &info, static_cast<size_t>(info_size));
    return file;
}

void BmpImage::create(MemoryObject& target, PixelFormat format, int32_t width, int32_t height) {
    detach();
    const std::vector<uint8_t> headers = bmp_headers(format, width, height);
    const auto offset = static_cast<int32_t>(headers.size());
    const int32_t pixel_bytes = image_size(format, width, height);
    target.resize(offset + pixel_bytes);
    width_ = width;
    height_ = height;
    uint8_t* file = target.lock();
    std::memcpy(file, headers.data(), headers.size());
    pixels_ = file + offset;
    format_ = format;
    pixel_bytes_ = pixel_bytes;
    source_ = &target;
}

void BmpImage::detach() {
    if (source_ == nullptr) return;
    MemoryObject* source = source_;
    source_ = nullptr;
    pixels_ = nullptr;
    source->unlock();
}

uint8_t* BmpImage::lock() {
    if (source_ == nullptr) throw_error(Text::ru("Использование без инициализации"), "BMPIMG");
    return pixels_;
}

}  // namespace tilomat
