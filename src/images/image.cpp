#include "images/image.h"

#include "foundation/errors.h"

namespace tilomat {

void Image::resize(int32_t) {
    throw_error(Text::ru("Попытка изменить заблокированный объект"), "MEM");
}

uint8_t* Image::LOCK_MS() {
    throw_error(Text::ru("LOCK_MS не поддерживается"), "IMG");
}

uint8_t* Image::lock_pixels(const Point* at, int32_t& row_step) {
    const Size extent = get_size();
    const PixelFormat format = get_format();
    const int32_t row = stride(format, extent.width);
    const int32_t needed = image_size(format, extent.width, extent.height);
    uint8_t* base = lock();
    // Rows are found from the picture's own geometry; a frame that holds fewer bytes than its
    // rows need (a compressed frame, a short file) has no pixels to hand out.
    if (size() < needed) {
        unlock();
        throw_error(Text::ru("Неверный формат"), "IMG");
    }
    row_step = -row;
    const int32_t x = at != nullptr ? at->x : 0;
    const int32_t y = at != nullptr ? at->y : 0;
    return base + static_cast<ptrdiff_t>(bytes_per_pixel(format)) * x +
           static_cast<ptrdiff_t>(row) * (extent.height - 1 - y);
}

}  // namespace tilomat
