/*
 * Holds a picture file's data with the image read from it, and swaps both for an Rgb24 copy in
 * memory when the tile needs one.
 */
#include "app/source_picture.h"

#include "images/bmp_image.h"
#include "raster/memory_surface.h"
#include "streams/file_memory.h"

namespace tilomat {

void SourcePicture::load(const std::string& name) {
    release();
    auto data =
        std::make_unique<FileMemory>(name, kOpenExisting, kGenericRead, kRandomAccess, kShareNone);
    auto image = std::make_unique<BmpImage>(*data);
    // Kept only once both are made: a throw above leaves the picture empty.
    data_ = std::move(data);
    image_ = std::move(image);
}

void SourcePicture::make_tile_source() {
    if (image_->get_format() == PixelFormat::Rgb24) return;
    const Size size = image_->get_size();
    auto converted = std::make_unique<MemorySurface>(PixelFormat::Rgb24, size.width, size.height);
    converted->blit(0, 0, *image_, 0, 0, -1, -1, true);
    release();
    image_ = std::move(converted);
}

void SourcePicture::release() {
    // The image was built on the data, so it goes first.
    image_.reset();
    data_.reset();
}

}  // namespace tilomat
