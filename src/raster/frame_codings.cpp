/*
 * Turns two packed frame forms, palette-indexed pixels and run-length transparency masks, into
 * rows in the caller's buffer. unpack_indexed converts the whole palette to the output format
 * first, then walks the index stream through a 32-bit buffer and copies entries; decode_mask pulls
 * opcodes through BitReader and pushes the resulting bits through MaskWriter. Bad input is treated
 * differently by the two: unpack_indexed throws on an impossible header or index, while
 * decode_mask takes any bytes and stops once the rows are full.
 */
#include "raster/frame_codings.h"

#include <cstring>
#include <vector>

#include "foundation/errors.h"
#include "streams/little_endian.h"

namespace tilomat {

namespace {

[[noreturn]] void bad_data() {
    throw_error(Text::ru("Данные неправильного формата"), "BPP_DECMP");
}

// One byte of index width and four bytes of palette length come before the palette.
constexpr int32_t kPaletteAt = 5;

// The palette in the output format: 3 bytes a colour for Rgb24, one word otherwise.
std::vector<uint8_t> output_palette(PixelFormat format, const uint8_t* palette, int32_t n) {
    const int32_t size = bytes_per_pixel(format);
    std::vector<uint8_t> table(static_cast<size_t>(n) * static_cast<size_t>(size));
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t w = palette[2 * i] | uint32_t{palette[2 * i + 1]} << 8;
        uint8_t* entry = table.data() + i * size;
        if (format == PixelFormat::Rgb24) {
            // Green takes the top two bits of its six as low bits here, unlike the row converter.
            const uint32_t b5 = w & 31, g6 = (w >> 5) & 63, r5 = w >> 11;
            // Repeating the top bits in the empty low ones stretches the range to full scale: blue
            // 31 becomes 248 | 7 = 255, and 0 stays 0.
            entry[0] = static_cast<uint8_t>((b5 << 3) | (b5 >> 2));
            entry[1] = static_cast<uint8_t>((g6 << 2) | (g6 >> 4));
            entry[2] = static_cast<uint8_t>((r5 << 3) | (r5 >> 2));
        } else {
            // Rgb555 has one green bit fewer, so the shift drops the lowest green bit while blue
            // stays in place: 0xFFFF becomes 0x7FFF.
            const uint32_t word =
                format == PixelFormat::Rgb565 ? w : ((w >> 1) & 0x7FE0) | (w & 31);
            entry[0] = static_cast<uint8_t>(word);
            entry[1] = static_cast<uint8_t>(word >> 8);
        }
    }
    return table;
}

// Bits of a byte stream, least significant first; past the end the stream reads as zeros.
class BitReader {
  public:
    BitReader(const uint8_t* data, int32_t size) : data_(data), size_(size) {}

    uint32_t take(int32_t n) {
        uint32_t value = 0;
        for (int32_t i = 0; i < n; ++i, ++position_) {
            // Bit i of the result is the i-th bit read, so from the byte 0x53 take(4) gives 3 and
            // then 5.
            const int64_t byte = position_ >> 3;
            if (byte < size_ && ((data_[byte] >> (position_ & 7)) & 1) != 0) value |= 1u << i;
        }
        return value;
    }

  private:
    const uint8_t* data_;
    int32_t size_;
    int64_t position_ = 0;
};

// Fills mask rows bit by bit, each row starting on a fresh byte.
class MaskWriter {
  public:
    MaskWriter(uint8_t* output, int32_t width, int32_t stride, int32_t rows)
        : row_(output), width_(width), stride_(stride), rows_left_(rows) {}

    bool full() const { return rows_left_ <= 0; }

    void put(bool bit, uint32_t count) {
        for (uint32_t i = 0; i < count && !full(); ++i)
            put(bit);
    }

    void put_bits(uint32_t bits, int32_t count) {
        for (int32_t i = 0; i < count && !full(); ++i)
            put(((bits >> i) & 1) != 0);
    }

  private:
    void put(bool bit) {
        // Bits are only set here, not cleared, so the rows must be zeroed beforehand.
        if (bit) row_[x_ >> 3] = static_cast<uint8_t>(row_[x_ >> 3] | (1u << (x_ & 7)));
        // A run may cross the end of a row: its next bit goes to bit 0 of the next row, and the
        // padding in between is left alone.
        if (++x_ == width_) {
            x_ = 0;
            row_ += stride_;
            --rows_left_;
        }
    }

    uint8_t* row_;
    int32_t width_, stride_, rows_left_;
    int32_t x_ = 0;
};

}  // namespace

void unpack_indexed(PixelFormat output_format, uint8_t* output, int32_t width,
                    int32_t output_row_step, int32_t rows, const uint8_t* data, int32_t data_size) {
    if (data_size < 8) bad_data();
    const int32_t k = data[0];
    // A count of 2^31 or more turns negative here and is refused below. Comparing n with half the
    // remaining bytes also keeps 2 * n from overflowing later.
    const auto n = static_cast<int32_t>(load_le32(data + 1));
    // The format leaves these open; reading them would leave the palette or the frame.
    if (k < 1 || k > 16 || n < 0 || n > (data_size - kPaletteAt) / 2) bad_data();
    const std::vector<uint8_t> table = output_palette(output_format, data + kPaletteAt, n);
    const int32_t size = bytes_per_pixel(output_format);

    const uint8_t* stream = data + kPaletteAt + 2 * n;
    const uint8_t* stream_end = data + data_size;
    const uint32_t mask = (1u << k) - 1;
    uint32_t buffer = 0;
    int32_t count = 0;
    for (int32_t row = 0; row < rows; ++row, output += output_row_step) {
        uint8_t* pixel = output;
        for (int32_t x = 0; x < width; ++x, pixel += size) {
            // Refilling at 16 bits or fewer leaves room for 16 more in the buffer and, while two
            // bytes remain, ensures a whole index of up to 16 bits. With k = 5, the first refill
            // gives 16 bits; one pixel leaves 11, and the next refill makes 27.
            if (count <= 16) {
                if (stream_end - stream >= 2) {
                    buffer |= static_cast<uint32_t>(stream[0] | (stream[1] << 8)) << count;
                    stream += 2;
                    count += 16;
                } else if (stream_end - stream == 1) {
                    buffer |= static_cast<uint32_t>(stream[0]) << count;
                    stream += 1;
                    count += 8;
                }
            }
            const uint32_t index = buffer & mask;
            // When the stream runs out the buffer supplies zeros, so missing pixels take index 0;
            // with an empty palette even that index is refused. count may drop below zero then,
            // but no later shift uses it.
            if (index >= static_cast<uint32_t>(n)) bad_data();
            std::memcpy(pixel, table.data() + index * static_cast<uint32_t>(size),
                        static_cast<size_t>(size));
            buffer >>= k;
            count -= k;
        }
    }
}

void decode_mask(uint8_t* output, int32_t width, int32_t stride, int32_t rows, const uint8_t* data,
                 int32_t data_size) {
    std::memset(output, 0, static_cast<size_t>(stride) * static_cast<size_t>(rows));
    // With a width of 0, x_ would never meet width_, so no row would finish and the writer would
    // run past the buffer.
    if (width <= 0) return;
    BitReader in(data, data_size);
    MaskWriter out(output, width, stride, rows);
    // Every opcode emits at least one bit. Zeros read past the end decode as opcode 0 with four
    // zero bits, which still fills the mask.
    while (!out.full()) {
        const uint32_t opcode = in.take(4);
        switch (opcode) {
            case 0:
                out.put_bits(in.take(4), 4);
                break;
            case 1:
                out.put_bits(in.take(8), 8);
                break;
            case 2:
                out.put_bits(in.take(16), 16);
                break;
            case 3: {
                // The stored length is one less than the run, so 0 to 255 means 1 to 256 literal
                // bits. They are moved one at a time because the result of take holds only 32.
                const uint32_t n = in.take(8) + 1;
                for (uint32_t i = 0; i < n && !out.full(); ++i)
                    out.put_bits(in.take(1), 1);
                break;
            }
            case 4:
                out.put(false, 6);
                break;
            case 5:
                out.put(false, 8);
                break;
            case 6:
                out.put(false, 12);
                break;
            case 7:
                out.put(false, 16);
                break;
            case 8:
                out.put(false, 32);
                break;
            case 9:
                // Sixteen bits of length minus one give runs of 1 to 65536 pixels.
                out.put(false, in.take(16) + 1);
                break;
            case 10:
                out.put(true, 6);
                break;
            case 11:
                out.put(true, 8);
                break;
            case 12:
                out.put(true, 12);
                break;
            case 13:
                out.put(true, 16);
                break;
            case 14:
                out.put(true, 32);
                break;
            default:
                // Four bits were read, so only opcode 15 arrives here.
                out.put(true, in.take(16) + 1);
                break;
        }
    }
}

}  // namespace tilomat
