#pragma once

#include <cstdint>

namespace tilomat {

// Walks a file's blocks from a place in it; each step says whether the bytes it needs are there.
class Walk {
  public:
    Walk(const uint8_t* bytes, int32_t size, int64_t at) : bytes_(bytes), size_(size), at_(at) {}

    bool skip(int64_t count) {
        if (count < 0 || at_ + count > size_) return false;
        at_ += count;
        return true;
    }
    // The next byte, or -1 at the end of the file.
    int next() { return at_ < size_ ? bytes_[at_++] : -1; }
    int64_t at() const { return at_; }

  private:
    const uint8_t* bytes_;
    int64_t size_;
    int64_t at_;
};

// GIF data sub-blocks: a length byte and that many bytes, until a length of 0.
inline bool skip_sub_blocks(Walk& walk) {
    for (;;) {
        const int length = walk.next();
        if (length <= 0) return length == 0;
        if (!walk.skip(length)) return false;
    }
}

// A GIF colour table of 2^(n + 1) entries of 3 bytes follows when the flags say so.
inline bool skip_colour_table(Walk& walk, int flags) {
    return (flags & 0x80) == 0 || walk.skip(3 << ((flags & 7) + 1));
}

}  // namespace tilomat
