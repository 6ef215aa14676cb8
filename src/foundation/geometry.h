/*
 * Plain integer value types for positions, extents and rectangles; each starts at all zeros and
 * compares equal only when every field matches.
 */
#pragma once

#include <cstdint>

namespace tilomat {

struct Point {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int32_t width = 0;
    int32_t height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace tilomat
