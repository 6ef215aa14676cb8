/*
 * Turns picture records and frames into chunk data and leaves the container's layout to
 * ContainerWriter; image_container() is the whole path, with the record first and the frames in
 * the order given.
 */
#include "container/image_container.h"

#include <stdexcept>

namespace tilomat::tools {

// The fields add up to 4 + 1 + 12 + 1 + 4 + 1 + 1 + 4 = 28 bytes. Nothing is checked, and negative
// numbers keep their bit pattern: -1 becomes FF FF FF FF.
Bytes record_bytes(const ImageRecord& record) {
    Bytes out{'I', 'M', 'G', '.'};
    out.push_back(record.pixel_format);
    append_le32(out, static_cast<uint32_t>(record.width));
    append_le32(out, static_cast<uint32_t>(record.height));
    append_le32(out, static_cast<uint32_t>(record.frame_count));
    out.push_back(record.compression);
    append_le32(out, record.codec);
    out.push_back(record.mask_coding);
    out.push_back(record.transparency);
    append_le32(out, static_cast<uint32_t>(record.frame_rate));
    return out;
}

void add_frame(ContainerWriter& writer, const Frame& frame) {
    if (frame.key_color) writer.add_inline("VC", *frame.key_color);
    if (frame.mask) writer.add_inline("VM", *frame.mask);
    if (frame.info) writer.add_inline("VI", Bytes{*frame.info});
    writer.add_inline("V", frame.data);
}

Bytes image_container(const ImageRecord& record, const std::vector<Frame>& frames) {
    ContainerWriter writer;
    writer.add_inline("IMAGE", record_bytes(record));
    for (const Frame& frame : frames)
        add_frame(writer, frame);
    return writer.build();
}

uint32_t fourcc(std::string_view code) {
    if (code.size() != 4) throw std::invalid_argument("a four-character code has four characters");
    uint32_t value = 0;
    // Runs from the last character to the first, so that the first ends up lowest: "abcd" gives
    // 0x64636261.
    for (size_t i = 4; i-- > 0;)
        value = value << 8 | static_cast<uint8_t>(code[i]);
    return value;
}

}  // namespace tilomat::tools
