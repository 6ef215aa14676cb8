#pragma once

#include <cstdint>

namespace tilomat {

// File formats store their numbers little-endian at any byte position, so they are assembled
// byte by byte: no alignment is assumed and the host's byte order plays no part.
inline uint16_t load_le16(const uint8_t* at) {
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}

inline uint32_t load_le32(const uint8_t* at) {
    return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

}  // namespace tilomat
