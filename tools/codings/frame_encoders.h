#pragma once

#include <cstdint>
#include <vector>

#include "container/container_writer.h"

namespace tilomat::tools {

// Encoders for the two frame codings the tool decodes, for fixtures and resources.

// A palette-coded frame: k bits per index (1 to 16), the palette in 5-6-5, then the indices as
// one bit stream, least significant bit first.
Bytes encode_indexed(int32_t k, const std::vector<uint16_t>& palette,
                     const std::vector<uint32_t>& indices);

// A run-length mask over rows of bits laid end to end (row after row, bottom row first). Runs of
// 17 or more equal bits become run commands; the rest goes out as 16-bit literals, with a last
// literal of 1 to 256 single bits.
Bytes encode_mask(const std::vector<bool>& bits);

}  // namespace tilomat::tools
