#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tilomat::tools {

using Bytes = std::vector<uint8_t>;

// Builds an "MFL." container in memory: the 12-byte header, the chunk list right behind it, then
// the data of the reference chunks in the order they were added. A container built here can be
// the data of a chunk of another one, which is how containers nest.
class ContainerWriter {
  public:
    // A chunk whose data follows its name inside the list; flag is its first byte (not 0).
    ContainerWriter& add_inline(std::string_view name, const Bytes& data, uint8_t flag = 1);
    // A chunk whose data is stored behind the list.
    ContainerWriter& add_reference(std::string_view name, const Bytes& data);
    // A reference chunk to bytes given by their place in the finished container, whatever lies
    // there (offset 0 is the header): for containers that share or misplace data on purpose.
    ContainerWriter& add_reference_to(std::string_view name, uint32_t offset, uint32_t length);

    Bytes build() const;

  private:
    struct Chunk {
        std::string name;
        uint8_t flag;  // 0: reference chunk
        Bytes data;    // inline data, or reference data stored behind the list
        bool placed;   // a reference to a given offset rather than to stored data
        uint32_t offset;
        uint32_t length;
    };

    std::vector<Chunk> chunks_;
};

// Little-endian stores, for writers and for tests that patch what they built.
void put_le32(Bytes& bytes, size_t at, uint32_t value);
void append_le32(Bytes& bytes, uint32_t value);

}  // namespace tilomat::tools
