#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "foundation/geometry.h"

namespace tilomat {

// How the picture's light changes over a period across a band: at each row (for a band of
// columns) or column (for a band of rows), one value a channel, the mean of the band's pixels
// less those one period further on. A pixel read across the period, where the picture ends, is
// raised by it when it comes from a period further on and lowered when from a period before, so
// that a margin's tone continues its own surroundings instead of taking the far side's light; a
// picture that already repeats at the period lifts nothing.
struct Lift {
    bool down = false;          // the band is one of rows: the light is read across them
    std::vector<float> levels;  // per row, or per column when down; empty: nothing lifted
};

// The lift down a band of rows, a part of the picture that lies, one period further on, inside
// it too. The picture has C channels of type T a pixel, rows stride samples apart. (A band of
// columns has its lift found with its tone.)
template <int C = 3, typename T>
Lift band_lift_down(const T* pixels, ptrdiff_t stride, Size picture, Size period, const Rect& band);

// Which picture a tone is of: the part's own, or the part's less the part one period further on
// across the lift's band (to the right of a band of columns, below a band of rows), each read as
// it would be alone.
enum class ToneOfPart { Alone, LessFurther };

// The large-scale tone of part of a picture of C channels of type T a pixel (a 24-bit one's by
// default), a Gaussian of about 16 pixels: the means of
// 4 x 4 blocks laid from an origin, blurred by three boxes of 9 blocks across and three down, in
// whole numbers, then read between block centres linearly. Every value depends on the picture
// and the origin alone: not on the part asked for, nor on the threads that made it. Beyond the
// picture's edges the picture goes on as the tile made from it does, repeating at the period
// (the tile's size), raised by the lift across one axis; where that is not enough its edge
// pixels repeat.
// How far beyond its area, in pixels along either axis, a tone reads the picture at most (before
// it repeats the picture at the period).
constexpr int32_t kToneReach = 64;

template <typename T = uint8_t, int C = 3>
class LowPassOf {
  public:
    LowPassOf() = default;
    // area lies inside the picture of the given size, rows stride samples apart; the blocks are
    // made on at most threads threads. A part less the one further on is the tone of their
    // difference, read in one pass over both.
    LowPassOf(const T* pixels, ptrdiff_t stride, Size picture, Size period, const Rect& area,
              Point origin, const Lift& lift, int32_t threads, ToneOfPart part = ToneOfPart::Alone);
    // The tone of a band of columns less the part a period to its right, and the band's lift
    // across lift_band's columns, found on the same pass, into lift: each block row needs only
    // the light of its own rows.
    LowPassOf(const T* pixels, ptrdiff_t stride, Size picture, Size period, const Rect& area,
              Point origin, const Rect& lift_band, Lift& lift, int32_t threads);

    // The tone of count pixels from (x, y) on along a row inside the area, in pixel values, C
    // channels each.
    void row(int32_t x, int32_t y, int32_t count, float* tones) const;

    // 64 times a 16-bit sample's mean needs more than 16 bits; a difference's is signed.
    using Block = std::conditional_t<sizeof(T) == 1, int16_t, int32_t>;

  private:
    void make(const T* pixels, ptrdiff_t stride, Size picture, Size period, const Rect& area,
              const Lift& lift, int32_t threads, ToneOfPart part, const Rect* lift_band,
              Lift* found);

    Point origin_;
    Point first_;                      // the first block kept, counted from the origin
    ptrdiff_t line_ = 0;               // values from one row of blocks to the next
    size_t count_ = 0;                 // values in blocks_
    std::unique_ptr<Block[]> blocks_;  // 64 times the tone at each block centre, C per block
};

using LowPass = LowPassOf<>;

}  // namespace tilomat
