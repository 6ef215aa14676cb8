#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/geometry.h"

namespace tilomat {

// The large-scale tone of part of a 24-bit picture: a Gaussian of about 16 pixels, made as three
// box blurs of 33 pixels across and three down, in whole numbers, so that every value depends on
// the picture alone: not on the part asked for, nor on the threads that made it. Beyond the
// picture's edges the picture goes on as the tile made from it does, repeating at the period
// (the tile's size); where that is not enough its edge pixels repeat. Values are 64 times a
// pixel value.
class LowPass {
  public:
    static constexpr int32_t kScale = 64;

    LowPass() = default;
    // area lies inside the picture of the given size, rows stride bytes apart.
    LowPass(const uint8_t* pixels, int32_t stride, Size picture, Size period, const Rect& area);

    // Channel k of the pixel at (x, y) of the picture, inside the area, as 64 times its value.
    int32_t at(int32_t x, int32_t y, int32_t k) const {
        return values_[(static_cast<size_t>(y - area_.y) * static_cast<size_t>(area_.width) +
                        static_cast<size_t>(x - area_.x)) *
                           3 +
                       static_cast<size_t>(k)];
    }

    // The same in pixel values.
    float tone(int32_t x, int32_t y, int32_t k) const {
        return static_cast<float>(at(x, y, k)) / kScale;
    }

  private:
    Rect area_;
    std::vector<int16_t> values_;
};

}  // namespace tilomat
