#pragma once

#include <cstddef>
#include <string_view>

namespace tilomat {

// The length of text cut to at most limit bytes without splitting a UTF-8 character: a cut
// falls before the continuation bytes of the character it would split.
inline size_t utf8_prefix_length(std::string_view text, size_t limit) {
    if (text.size() <= limit) return text.size();
    size_t length = limit;
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    return length;
}

}  // namespace tilomat
