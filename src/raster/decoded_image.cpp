/*
 * Serves the frames of another image as plain rows, decoding them when they are asked for.
 * set_source reads the source's properties and prepares a decompressor for coded frames; choosing
 * a frame only stores its number, and lock or LOCK_MS then moves the source there. The numbers of
 * the last decoded frame and mask tell whether the private buffers can be handed out again. Raw
 * frames without a mask bypass those buffers and are locked in the source itself, so each lock
 * needs its unlock.
 */
#include "raster/decoded_image.h"

#include "foundation/deferred_error.h"
#include "raster/frame_codings.h"

#include <algorithm>

namespace tilomat {

namespace {

const char* const kTag = "DEIMG";

// Makes sure a private buffer holds at least n bytes, keeping its content when it already does:
// frames that are not key frames build on what is there.
uint8_t* buffer_of_at_least(GlobalMemory& buffer, int32_t n) {
    if (!buffer.valid() || buffer.size() < n) buffer.alloc(n);
    return buffer.pin();
}

}  // namespace

// The size, coding and transparency are read once here, so later changes to them in the source go
// unnoticed until set_source is called again.
void DecodedImage::set_source(Image& source, PixelFormat format) {
    clear_source();
    const Size size = source.get_size();
    width_ = size.width;
    height_ = size.height;
    compression_ = source.compression();
    frame_count_ = source.frame_count();
    mask_coding_ = source.mask_coding();
    transparency_ = source.transparency();
    if (compression_ != kRaw) {
        auto decompressor = std::make_unique<FrameDecompressor>();
        decompressor->prepare(source.get_format(), compression_, source.codec());
        // The wanted format is only a wish: a decompressor that does not accept it delivers 24-bit
        // rows, and raw frames keep the source's format. get_format tells which one is in use.
        output_format_ = decompressor->accepts(format) ? format : PixelFormat::Rgb24;
        decompressor->start_decoding(output_format_, width_, height_);
        decompressor_ = std::move(decompressor);
    } else {
        output_format_ = source.get_format();
    }
    frame_bytes_ = image_size(output_format_, width_, height_);
    decoded_frame_ = -1;
    mask_frame_ = -1;
    selected_frame_ = 0;
    // Set last, so that an error thrown above leaves the image without a source and
    // require_selection refuses it.
    source_ = &source;
}

void DecodedImage::clear_source() {
    // Nothing is called on the source here, so it may be destroyed before this image is.
    if (source_ == nullptr) return;
    pixels_.free();
    mask_.free();
    decompressor_.reset();
    source_ = nullptr;
    selected_frame_ = -1;
}

void DecodedImage::require_selection() const {
    if (source_ == nullptr || selected_frame_ == -1) {
        throw_error(Text::ru("Использование без инициализации"), kTag);
    }
}

const Image& DecodedImage::require_source() const {
    if (source_ == nullptr) throw_error(Text::ru("Использование без инициализации"), kTag);
    return *source_;
}

int32_t DecodedImage::frame_rate() const {
    return require_source().frame_rate();
}

int32_t DecodedImage::frame_periods(int32_t frame) const {
    return require_source().frame_periods(frame);
}

// Returns the selected frame in one of three ways: the private buffer if it holds that frame, the
// source's own rows if they are raw and unmasked, or a newly filled private buffer. Masked pixels
// are painted in the private buffer, so the source's rows stay unchanged.
uint8_t* DecodedImage::lock() {
    require_selection();
    if (decoded_frame_ == selected_frame_) return pixels_.pin();
    source_->SETNUM(selected_frame_);
    if (compression_ == kRaw) {
        if (transparency_ != kMasked) return source_->lock();  // the source's own rows
        uint8_t* p = buffer_of_at_least(pixels_, frame_bytes_);
        source_->read(p, 0, frame_bytes_);
        decoded_frame_ = selected_frame_;
        apply_mask();
        return p;
    }
    buffer_of_at_least(pixels_, frame_bytes_);
    decode_up_to_selected();
    decoded_frame_ = selected_frame_;
    if (transparency_ == kMasked) apply_mask();
    return pixels_.pin();
}

// Frames that build on their predecessors are decoded from the last key frame before them, or
// onwards from the frame decoded last when no key frame lies between.
void DecodedImage::decode_up_to_selected() {
    // With frame 4 decoded and frame 7 selected, the search steps back to 5 if 6 and 5 are no key
    // frames, then 5, 6 and 7 are decoded. Going backwards never meets decoded_frame_ + 1, so it
    // runs to a key frame or to frame 0.
    int32_t first = selected_frame_;
    if (!source_->is_key_frame()) {
        while (first != decoded_frame_ + 1 && first > 0) {
            source_->SETNUM(--first);
            if (source_->is_key_frame()) break;
        }
        for (int32_t frame = first; frame < selected_frame_; ++frame) {
            decode_one_frame();
            source_->SETNUM(frame + 1);
        }
    }
    decode_one_frame();
}

void DecodedImage::decode_one_frame() {
    const uint8_t* data = source_->lock();
    DeferredError error;
    // Errors are held back until the source is unlocked, then thrown on.
    error.run([&] {
        decompressor_->decode_frame(output_format_, pixels_.pin(), width_, height_, data,
                                    source_->size(), source_->is_key_frame());
    });
    // After a failure the buffer matches no frame: the next lock starts from a key frame.
    if (error.failed()) decoded_frame_ = -1;
    error.run([&] { source_->unlock(); });
    error.rethrow();
}

void DecodedImage::unlock() {
    // Must test the same condition as the direct path in lock, or the source's locks and unlocks
    // would no longer pair up.
    if (source_ != nullptr && compression_ == kRaw && transparency_ != kMasked) source_->unlock();
}

uint8_t* DecodedImage::LOCK_MS() {
    require_selection();
    // Masks that are not coded are lent by the source directly; unlock_mask passes the release on
    // for these alone, as a coded mask is unlocked as soon as it is decoded.
    if (mask_coding_ != kCodedMask) {
        source_->SETNUM(selected_frame_);
        return source_->LOCK_MS();
    }
    if (mask_frame_ == selected_frame_) return mask_.pin();
    source_->SETNUM(selected_frame_);
    const auto row = static_cast<int32_t>(mask_stride(width_));
    const int32_t mask_bytes = height_ * row;
    uint8_t* mask = buffer_of_at_least(mask_, mask_bytes);
    const uint8_t* coded = source_->LOCK_MS();
    // The coded mask is read no further than the source says it reaches.
    const int32_t known = source_->mask_size();
    const int32_t coded_bytes = known >= 0 ? known : mask_bytes;
    DeferredError error;
    error.run([&] { decode_mask(mask, width_, row, height_, coded, coded_bytes); });
    error.run([&] { source_->unlock_mask(); });
    error.rethrow();
    mask_frame_ = selected_frame_;
    return mask;
}

void DecodedImage::unlock_mask() {
    if (source_ != nullptr && mask_coding_ != kCodedMask) source_->unlock_mask();
}

uint32_t DecodedImage::get_key_color() {
    require_selection();
    source_->SETNUM(selected_frame_);
    // Converted to the output format, so the colour reported is the very one apply_mask paints.
    return convert_pixel(source_->get_key_color(), output_format_, source_->get_format());
}

// Paints every pixel whose mask bit is 0 with the key colour, so the masked frame becomes a
// key-colour picture.
void DecodedImage::apply_mask() {
    uint8_t* row = pixels_.pin();
    // Both calls move the source to the selected frame themselves, so apply_mask does not depend
    // on where decoding left it.
    const uint32_t key = get_key_color();
    const uint8_t* mask_row = LOCK_MS();
    DeferredError error;
    error.run([&] {
        const int32_t size = bytes_per_pixel(output_format_);
        if (size != 2 && size != 3) throw_error(Text::ru("Неверный формат"), "IMG");
        // Pixels are stored low byte first; a 2-byte format uses the first two of these.
        const uint8_t key_bytes[3] = {static_cast<uint8_t>(key), static_cast<uint8_t>(key >> 8),
                                      static_cast<uint8_t>(key >> 16)};
        const int32_t row_bytes = stride(output_format_, width_);
        const int64_t mask_row_bytes = mask_stride(width_);
        for (int32_t y = 0; y < height_; ++y, row += row_bytes, mask_row += mask_row_bytes) {
            for (int32_t x = 0; x < width_; ++x) {
                // The lowest bit of a mask byte is its leftmost pixel: x = 10 is bit 2 of byte 1.
                if (((mask_row[x >> 3] >> (x & 7)) & 1) == 0) {
                    std::copy_n(key_bytes, size, row + x * size);
                }
            }
        }
    });
    error.run([&] { unlock_mask(); });
    error.rethrow();
}

}  // namespace tilomat
