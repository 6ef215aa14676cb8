/*
 * Collects chunks in call order and turns them into bytes only when build() runs. The add methods
 * copy their input into chunks_ and return the writer, so calls can be chained. build() goes over
 * chunks_ twice, first to measure the list and then to write it, and leaves it unchanged, so more
 * chunks can be added and build() called again.
 */
#include "container/container_writer.h"

#include <stdexcept>

namespace tilomat::tools {

namespace {

constexpr size_t kHeaderSize = 12;

void check_name(std::string_view name) {
    // The list stores the name's length in a single byte.
    if (name.size() > 255) throw std::invalid_argument("a chunk name has at most 255 bytes");
}

uint32_t size32(size_t size) {
    if (size > UINT32_MAX) throw std::length_error("a container holds less than 4 GiB");
    return static_cast<uint32_t>(size);
}

}  // namespace

void put_le32(Bytes& bytes, size_t at, uint32_t value) {
    // Lowest byte first: 0x01020304 is stored as 04 03 02 01. at() throws if the four bytes don't
    // fit, so the vector must already be large enough.
    for (size_t i = 0; i < 4; ++i)
        bytes.at(at + i) = static_cast<uint8_t>(value >> (8 * i));
}

void append_le32(Bytes& bytes, uint32_t value) {
    bytes.resize(bytes.size() + 4);
    put_le32(bytes, bytes.size() - 4, value);
}

ContainerWriter& ContainerWriter::add_inline(std::string_view name, const Bytes& data,
                                             uint8_t flag) {
    check_name(name);
    // build() tells the two kinds apart by the flag alone, so a 0 here would be written as a
    // reference.
    if (flag == 0) throw std::invalid_argument("an inline chunk's flag is not 0");
    chunks_.push_back({std::string(name), flag, data, false, 0, 0});
    return *this;
}

ContainerWriter& ContainerWriter::add_reference(std::string_view name, const Bytes& data) {
    check_name(name);
    chunks_.push_back({std::string(name), 0, data, false, 0, 0});
    return *this;
}

ContainerWriter& ContainerWriter::add_reference_to(std::string_view name, uint32_t offset,
                                                   uint32_t length) {
    check_name(name);
    chunks_.push_back({std::string(name), 0, {}, true, offset, length});
    return *this;
}

Bytes ContainerWriter::build() const {
    // The list comes first, so the offset of the first stored data is known before any chunk
    // is written.
    size_t list_length = 0;
    // These sizes must match what the second loop writes, or every stored offset shifts. Inline:
    // flag 1, length 4, name length 1, so 6. Reference: flag 1, offset 4, length 4, name length 1,
    // so 10.
    for (const Chunk& chunk : chunks_) {
        list_length +=
            chunk.flag != 0 ? 6 + chunk.name.size() + chunk.data.size() : 10 + chunk.name.size();
    }
    Bytes out{'M', 'F', 'L', '.'};
    append_le32(out, size32(kHeaderSize));
    append_le32(out, size32(list_length));
    Bytes stored;
    for (const Chunk& chunk : chunks_) {
        out.push_back(chunk.flag);
        if (chunk.flag != 0) {
            append_le32(out, size32(chunk.data.size()));
        } else if (chunk.placed) {
            append_le32(out, chunk.offset);
            append_le32(out, chunk.length);
        } else {
            // With one reference chunk "A" the list is 11 bytes, so its data starts at 12 + 11 + 0
            // = 23.
            append_le32(out, size32(kHeaderSize + list_length + stored.size()));
            append_le32(out, size32(chunk.data.size()));
            stored.insert(stored.end(), chunk.data.begin(), chunk.data.end());
        }
        out.push_back(static_cast<uint8_t>(chunk.name.size()));
        out.insert(out.end(), chunk.name.begin(), chunk.name.end());
        if (chunk.flag != 0) out.insert(out.end(), chunk.data.begin(), chunk.data.end());
    }
    out.insert(out.end(), stored.begin(), stored.end());
    // Called only for its check: the end of the last stored data is not covered by the offsets
    // checked above.
    size32(out.size());
    return out;
}

}  // namespace tilomat::tools
