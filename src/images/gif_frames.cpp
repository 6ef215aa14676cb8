/*
 * Splits GIF data into the byte ranges of its pictures without decoding them. One Walk moves
 * forward block by block; extensions leave a delay for the next picture or set the loop flag, and
 * a picture closes the current range. Running out of bytes returns the frames found so far with
 * cut_short set.
 */
#include "images/gif_frames.h"

#include <cstring>

#include "images/byte_walk.h"
#include "streams/little_endian.h"

namespace tilomat {

namespace {

constexpr int kExtension = 0x21;
constexpr int kPicture = 0x2C;
constexpr int kGraphicControl = 0xF9;
constexpr int kApplication = 0xFF;

bool is_loop_block(const uint8_t* block, int64_t available) {
    constexpr int kIdLength = 11;
    // The length byte and the 11 characters take 12 bytes, so available must exceed 11 before they
    // are compared.
    return available > kIdLength && block[0] == kIdLength &&
           (std::memcmp(block + 1, "NETSCAPE2.0", kIdLength) == 0 ||
            std::memcmp(block + 1, "ANIMEXTS1.0", kIdLength) == 0);
}

}  // namespace

bool is_gif_file(const uint8_t* bytes, int32_t size) {
    return size >= 6 &&
           (std::memcmp(bytes, "GIF87a", 6) == 0 || std::memcmp(bytes, "GIF89a", 6) == 0);
}

GifFrames gif_frames(const uint8_t* bytes, int32_t size, int32_t most) {
    GifFrames found;
    const auto ended = [&found] {
        found.cut_short = true;
        return found;
    };
    constexpr int32_t kScreenEnd = 13;  // signature and logical screen
    Walk walk(bytes, size, kScreenEnd);
    // The size test comes first because it guards the read of the flags in byte 10. Flags of 0x91
    // mean a table of 3 << 2 = 12 bytes, so the blocks begin at 25.
    if (size < kScreenEnd || !skip_colour_table(walk, bytes[10])) return ended();
    int32_t begin = 0;
    int32_t delay = 0;
    while (static_cast<int32_t>(found.frames.size()) < most) {
        switch (walk.next()) {
            case -1:
                return ended();
            case kExtension: {
                const int label = walk.next();
                // The block is only peeked at through its offset; the walk stays on its length
                // byte, where skip_sub_blocks must start. At the end of the file available is 0
                // and label is -1, so nothing is read.
                const int64_t block = walk.at();
                const int64_t available = size - block;
                // The control block: its length (4), flags, the delay, the transparent index.
                if (label == kGraphicControl && available >= 4 && bytes[block] >= 3)
                    delay = load_le16(bytes + block + 2);
                if (label == kApplication && is_loop_block(bytes + block, available))
                    found.loops = true;
                if (label < 0 || !skip_sub_blocks(walk)) return ended();
                break;
            }
            case kPicture: {  // place and size, flags, colours, code size, coded data
                if (!walk.skip(8)) return ended();
                const int flags = walk.next();
                if (flags < 0 || !skip_colour_table(walk, flags) || walk.next() < 0 ||
                    !skip_sub_blocks(walk)) {
                    return ended();
                }
                const auto end = static_cast<int32_t>(walk.at());
                found.frames.push_back({begin, end, delay});
                // Ranges join without gaps: if the first picture ends at 500, the next frame
                // begins at 500 and takes in the extensions before its picture.
                begin = end;
                delay = 0;  // a control block governs the one picture after it
                break;
            }
            default:  // the trailer, or a fault the decoder reports itself
                return found;
        }
    }
    return found;
}

}  // namespace tilomat
