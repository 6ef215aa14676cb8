#include "tile/source_picture.h"

#include "images/image_loader.h"
#include "images/still_image.h"
#include "raster/decoded_image.h"
#include "raster/memory_surface.h"

namespace tilomat {

void SourcePicture::load(const std::string& name, bool literal, Size at_least, DeepSamples deep) {
    release();
    resolver_.init(false);
    try {
        LoadedSource loaded = load_image(resolver_, name, literal, at_least, deep);
        image_ = std::move(loaded.image);
        samples_ = std::move(loaded.samples);
        // A still picture is decoded whole as it loads and reads its file no more: the file is
        // let go at once, so that its bytes do not stay in memory beside the picture's.
        if (samples_ || dynamic_cast<StillImage*>(image_.get()) != nullptr) {
            loaded.data.reset();
            resolver_.reset();
        } else {
            data_ = std::move(loaded.data);
        }
    } catch (...) {
        release();
        throw;
    }
}

void SourcePicture::make_tile_source() {
    if (image_->compression() != Image::kRaw) {
        auto decoded = std::make_unique<DecodedImage>(*image_, PixelFormat::Rgb24);
        wrapped_ = std::move(image_);
        image_ = std::move(decoded);
    }
    // The tile is made of the first frame; a picture that reads its frames on demand (an AVI
    // file, a metafile picture) has none selected until asked.
    image_->SETNUM(0);
    if (image_->get_format() == PixelFormat::Rgb24) return;
    const Size size = image_->get_size();
    auto converted = std::make_unique<MemorySurface>(PixelFormat::Rgb24, size.width, size.height);
    converted->blit(0, 0, *image_, 0, 0, -1, -1, true);
    release();
    image_ = std::move(converted);
}

void SourcePicture::release() {
    image_.reset();
    samples_.reset();
    wrapped_.reset();
    data_.reset();
    resolver_.reset();
}

}  // namespace tilomat
