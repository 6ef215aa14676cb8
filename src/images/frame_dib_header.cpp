/*
 * Fills a DibHeader according to how the image stores its current frame: raw rows need only format
 * and dimensions, system-codec frames also their byte count and codec code, and other storage
 * raises an error.
 */
#include "images/frame_dib_header.h"

#include "foundation/errors.h"

namespace tilomat {

void frame_dib_header(const Image& image, DibHeader& header) {
    const Size size = image.get_size();
    switch (image.compression()) {
        case Image::kRaw:
            fill_dib_header(header, image.get_format(), size.width, size.height);
            return;
        case Image::kSystemCodec:
            fill_dib_header_ex(header, image.get_format(), size.width, size.height,
                               static_cast<uint32_t>(image.size()), image.codec());
            return;
        default:
            throw_error(Text::ru("Неверный формат"), "IMG");
    }
}

}  // namespace tilomat
