#include "window/paint_context.h"

#include <QImage>
#include <QPainter>
#include <algorithm>

#include "foundation/errors.h"
#include "images/frame_dib_header.h"
#include "images/image.h"
#include "window/binding.h"

namespace tilomat {

namespace {

[[noreturn]] void context_call_failed() {
    throw_error(Text::ru("Ошибка при вызове функции контекста GDI"), "DC");
}

// The Qt format with the same bytes: 24-bit pixels are blue, green, red in memory.
QImage::Format qt_format(PixelFormat format) {
    switch (format) {
        case PixelFormat::Rgb565:
            return QImage::Format_RGB16;
        case PixelFormat::Rgb555:
            return QImage::Format_RGB555;
        case PixelFormat::Rgb24:
            break;
    }
    return QImage::Format_BGR888;
}

// The first grid line at or before v, on a grid through origin with lines step apart.
int32_t grid_line_before(int32_t v, int32_t origin, int32_t step) {
    int32_t offset = (v - origin) % step;
    if (offset < 0) offset += step;
    return v - offset;
}

// The image pixels of a copy that cover [from, to) of it, both counted from its start on the
// screen; from and to lie inside the copy.
std::pair<int32_t, int32_t> covered_pixels(int32_t from, int32_t to, int32_t scale) {
    const int32_t first = from / scale;
    return {first, (to + scale - 1) / scale - first};
}

class FrameLock {
  public:
    explicit FrameLock(Image& image) : image_(image), bits_(image.lock()) {}
    ~FrameLock() { image_.unlock(); }
    FrameLock(const FrameLock&) = delete;
    FrameLock& operator=(const FrameLock&) = delete;
    const uint8_t* bits() const { return bits_; }

  private:
    Image& image_;
    const uint8_t* bits_;
};

}  // namespace

PaintContext::PaintContext() = default;
PaintContext::~PaintContext() {
    end();
}

void PaintContext::begin(Window& window) {
    end();
    QWidget* widget = window.widget();
    const Binding* binding = binding_of(widget);
    if (binding == nullptr || binding->painting() == nullptr) context_call_failed();
    auto painter = std::make_unique<QPainter>(widget);
    if (!painter->isActive()) context_call_failed();
    paint_rect_ = *binding->painting();
    painter_ = std::move(painter);
}

void PaintContext::end() {
    if (painter_ == nullptr) return;
    painter_->end();
    painter_.reset();
}

QPainter& PaintContext::painter() const {
    if (painter_ == nullptr)
        throw_error(Text::ru("Неправильное использование контекста GDI"), "DC");
    return *painter_;
}

Rect PaintContext::paint_rect() const {
    painter();
    return {paint_rect_.x(), paint_rect_.y(), paint_rect_.width(), paint_rect_.height()};
}

void PaintContext::draw(int32_t dx, int32_t dy, int32_t dw, int32_t dh, Image& image, int32_t sx,
                        int32_t sy, int32_t sw, int32_t sh, uint32_t raster_op) {
    QPainter& target = painter();
    DibHeader header;
    frame_dib_header(image, header);
    // A compressed frame would need the codec to draw it; the platform has none.
    if (image.compression() != Image::kRaw) throw_error(Text::ru("Неверный формат"), "IMG");
    if (raster_op != kSrcCopy) context_call_failed();
    const int32_t width = header.biWidth;
    const int32_t height = header.biHeight;
    if (sw == -1) sw = width - sx;
    if (sh == -1) sh = height - sy;
    if (dw == -1) dw = sw;
    if (dh == -1) dh = sh;
    const PixelFormat format = image.get_format();
    const int32_t row_bytes = stride(format, width);
    // The rows are read in place, so a frame must hold all of them.
    if (image.size() < image_size(format, width, height))
        throw_error(Text::ru("Неверный формат"), "IMG");

    FrameLock lock(image);
    const QImage frame(lock.bits(), width, height, row_bytes, qt_format(format));
    // The first stored row is the bottom one: flip the destination instead of the rows, and
    // count the source rectangle's rows from the bottom.
    target.save();
    target.translate(dx, dy + dh);
    target.scale(1, -1);
    target.drawImage(QRectF(0, 0, dw, dh), frame, QRectF(sx, height - sy - sh, sw, sh));
    target.restore();
}

void PaintContext::tile(const Rect& area, Image& image) {
    painter();
    const Size size = image.get_size();
    if (size.width <= 0 || size.height <= 0) return;
    const int32_t x0 = area.x - area.x % size.width;
    const int32_t y0 = area.y - area.y % size.height;
    for (int32_t y = y0; y < area.y + area.height; y += size.height) {
        for (int32_t x = x0; x < area.x + area.width; x += size.width) {
            draw(x, y, -1, -1, image, 0, 0, -1, -1, kSrcCopy);
        }
    }
}

void PaintContext::tile_scaled(const Rect& area, Image& image, Point origin, int32_t scale) {
    painter();
    const Size size = image.get_size();
    if (size.width <= 0 || size.height <= 0 || scale <= 0) return;
    const int32_t copy_width = size.width * scale;
    const int32_t copy_height = size.height * scale;
    const int32_t right = area.x + area.width;
    const int32_t bottom = area.y + area.height;
    for (int32_t y = grid_line_before(area.y, origin.y, copy_height); y < bottom;
         y += copy_height) {
        const auto [sy, sh] =
            covered_pixels(std::max(y, area.y) - y, std::min(y + copy_height, bottom) - y, scale);
        for (int32_t x = grid_line_before(area.x, origin.x, copy_width); x < right;
             x += copy_width) {
            const auto [sx, sw] =
                covered_pixels(std::max(x, area.x) - x, std::min(x + copy_width, right) - x, scale);
            draw(x + sx * scale, y + sy * scale, sw * scale, sh * scale, image, sx, sy, sw, sh,
                 kSrcCopy);
        }
    }
}

void PaintContext::mark_line(Point from, Point to) {
    QPainter& target = painter();
    target.save();
    target.setRenderHint(QPainter::Antialiasing, false);
    target.setPen(QPen(Qt::white, 0));
    target.drawLine(from.x, from.y, to.x, to.y);
    QPen dashes(Qt::black, 0);
    dashes.setDashPattern({4, 4});
    target.setPen(dashes);
    target.drawLine(from.x, from.y, to.x, to.y);
    target.restore();
}

}  // namespace tilomat
