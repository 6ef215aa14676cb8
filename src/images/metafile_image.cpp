#include "images/metafile_image.h"

#include "foundation/errors.h"

namespace tilomat {

namespace {

const char* const kTag = "IMG";

[[noreturn]] void bad_format() {
    throw_error(Text::ru("Неверный формат"), kTag);
}

[[noreturn]] void missing_frame() {
    throw_error(Text::ru("SETNUM: в файле отсутствует необходимый кадр"), "FIMG");
}

[[noreturn]] void no_data() {
    throw_error(Text::ru("Некорректная работа с объектом памяти"), "MEM");
}

}  // namespace

void MetafileImage::attach(MemoryObject& source) {
    detach();
    reader_.attach(source);
    try {
        record_ = find_record();
    } catch (...) {
        reader_.detach();
        throw;
    }
    source_ = &source;
}

void MetafileImage::detach() {
    reader_.detach();
    source_ = nullptr;
    current_ = -1;
    key_frame_ = true;
    frame_data_ = nullptr;
    mask_data_ = nullptr;
    frame_size_ = 0;
    mask_size_ = 0;
    key_color_ = 0;
}

ImageRecord MetafileImage::find_record() {
    for (bool on = reader_.first(); on; on = reader_.next()) {
        if (reader_.is_named("IMAGE"))
            return parse_image_record(reader_.data(), reader_.data_size());
        // Frames before the record would belong to no picture.
        if (reader_.is_named("V")) bad_format();
    }
    bad_format();
}

void MetafileImage::require_source() const {
    if (source_ == nullptr) throw_error(Text::ru("Использование без инициализации"), kTag);
}

const ImageRecord& MetafileImage::record() const {
    require_source();
    return record_;
}

uint8_t* MetafileImage::lock() {
    if (current_ < 0) no_data();
    return frame_data_;
}

uint8_t* MetafileImage::LOCK_MS() {
    if (mask_data_ == nullptr) no_data();
    return mask_data_;
}

void MetafileImage::SETNUM(int32_t num) {
    require_source();
    if (num < 0) missing_frame();
    if (num == current_) return;
    // Going back restarts from the first chunk; going forward goes on from the current "V".
    const bool restart = current_ < 0 || num < current_;
    int32_t count = restart ? 0 : current_ + 1;
    // A walk that fails selects nothing, so that the next one starts over.
    current_ = -1;
    frame_data_ = nullptr;
    frame_size_ = 0;
    key_frame_ = true;
    for (bool on = restart ? reader_.first() : reader_.next(); on; on = reader_.next()) {
        if (count < num) {
            // Chunks of frames passed over are not read.
            if (reader_.is_named("V")) ++count;
        } else if (take_frame_chunk()) {
            current_ = num;
            return;
        }
    }
    missing_frame();
}

bool MetafileImage::take_frame_chunk() {
    uint8_t* data = reader_.data();
    const int32_t size = reader_.data_size();
    if (reader_.is_named("V")) {
        // Raw rows are read by their geometry, so a short frame would be read past its end.
        if (record_.compression == kRaw && size < record_.raw_frame_size) bad_format();
        frame_data_ = data;
        frame_size_ = size;
        return true;
    }
    if (reader_.is_named("VI")) {
        if (size < 1) bad_format();
        key_frame_ = (data[0] & 1) == 0;
    } else if (reader_.is_named("VM")) {
        // The same holds for raw mask rows; a coded mask is bounded by its decoder.
        if (record_.mask_coding != kCodedMask && size < record_.raw_mask_size) bad_format();
        mask_data_ = data;
        mask_size_ = size;
    } else if (reader_.is_named("VC")) {
        if (size > 4) bad_format();
        key_color_ = 0;
        for (int32_t i = 0; i < size; ++i)
            key_color_ |= uint32_t{data[i]} << (8 * i);
    }
    return false;
}

}  // namespace tilomat
