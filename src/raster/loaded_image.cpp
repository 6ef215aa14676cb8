/*
 * Opens a named picture as the decoder's source, and detaches that source before freeing the image
 * and its data.
 */
#include "raster/loaded_image.h"

namespace tilomat {

void LoadedImage::load(UrlResolver& resolver, const std::string& name, PixelFormat format) {
    unload();
    LoadedSource source = load_image(resolver, name);
    set_source(*source.image, format);
    loaded_ = std::move(source);
}

void LoadedImage::unload() {
    clear_source();
    loaded_.image.reset();
    loaded_.data.reset();
}

}  // namespace tilomat
