/*
 * Packs palette indices and visibility masks into bytes through a shared bit writer. Both coders
 * append fields of fixed width, lowest bit first, and the last byte is filled up with zero bits.
 */
#include "codings/frame_encoders.h"

#include <cstddef>

namespace tilomat::tools {

namespace {

// Bits in stream order: bit i of the stream is bit i mod 8 of byte i / 8.
class BitWriter {
  public:
    // Only the low bits of value are used: put(5, 3) appends 1, 0, 1.
    void put(uint32_t value, int32_t bits) {
        for (int32_t i = 0; i < bits; ++i, ++position_) {
            if (position_ % 8 == 0) bytes_.push_back(0);
            if ((value >> i) & 1) {
                bytes_.back() = static_cast<uint8_t>(bytes_.back() | 1 << (position_ % 8));
            }
        }
    }
    Bytes bytes() const { return bytes_; }

  private:
    Bytes bytes_;
    int64_t position_ = 0;
};

}  // namespace

Bytes encode_indexed(int32_t k, const std::vector<uint16_t>& palette,
                     const std::vector<uint32_t>& indices) {
    Bytes out = {static_cast<uint8_t>(k)};
    append_le32(out, static_cast<uint32_t>(palette.size()));
    for (uint16_t w : palette) {
        out.push_back(static_cast<uint8_t>(w));
        out.push_back(static_cast<uint8_t>(w >> 8));
    }
    BitWriter bits;
    for (uint32_t index : indices)
        bits.put(index, k);
    const Bytes stream = bits.bytes();
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

Bytes encode_mask(const std::vector<bool>& bits) {
    BitWriter out;
    size_t i = 0;
    while (i < bits.size()) {
        size_t run = 1;
        // The cap keeps run - 1 within its 16-bit field; a longer run continues as another
        // command.
        while (i + run < bits.size() && bits[i + run] == bits[i] && run < 65536)
            ++run;
        // A run and a 16-bit literal both cost 20 bits, so a run pays off only from 17 bits on.
        if (run >= 17) {
            out.put(bits[i] ? 15 : 9, 4);
            out.put(static_cast<uint32_t>(run - 1), 16);
            i += run;
        } else if (bits.size() - i >= 16) {
            // The literal may swallow the start of a longer run: 3 clear bits followed by 30 set
            // ones give a literal with 13 of the set bits, then a run of 17.
            uint32_t v = 0;
            for (size_t b = 0; b < 16; ++b)
                v |= static_cast<uint32_t>(bits[i + b]) << b;
            out.put(2, 4);
            out.put(v, 16);
            i += 16;
        } else {
            // Fewer than 16 bits are left here, so n is 1 to 15 and this command ends the mask.
            const auto n = static_cast<uint32_t>(bits.size() - i);
            out.put(3, 4);
            out.put(n - 1, 8);
            for (uint32_t b = 0; b < n; ++b)
                out.put(bits[i + b], 1);
            i += n;
        }
    }
    return out.bytes();
}

}  // namespace tilomat::tools
