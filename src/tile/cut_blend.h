#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "streams/large_pages.h"
#include "tile/band_cut.h"
#include "tile/band_split.h"
#include "tile/tile_blend.h"

namespace tilomat {

// The cut blend of one source: each overlap band is split into its large-scale tone, which fades
// across the band as in the linear blend, and its detail, which is not faded but cut along the
// path where the two sides' details differ least, with a narrow fade across the path. The cuts
// are made once, on the cores; rows are then blended in any bands, alike. The side band, which
// every row has, is cut at once; the bottom band too, its rows kept, or, asked for, meanwhile on
// a thread of its own, and then the rows it covers wait for its cut and are blended as they are
// asked for. A band of fewer than 4 pixels fades as in the linear blend; so does the whole tile
// when both are.
// Where the cuts of a tile run: a value of its own, found once on one picture and laid on others
// of the same size and parameters (the maps of one material), which are then cut alike.
struct CutPaths {
    std::vector<int32_t> side;  // the side band's cut position at each source row
    std::vector<int32_t> foot;  // the foot band's at each tile column
    friend bool operator==(const CutPaths&, const CutPaths&) = default;
};

// The source has C channels of type T a pixel (CutBlend: the 24-bit one's), rows stride samples
// apart; the tile's rows are of Out, the same as the source's unless asked for unrounded values.
template <typename T, int C, typename Out>
class CutBlendOf {
  public:
    // Finds the cuts in this source, or, given paths found in another of the same size, cuts
    // along those.
    CutBlendOf(const T* source, ptrdiff_t source_stride, const TileParameters& p,
               const CutPaths* paths = nullptr, FootCut when = FootCut::AtOnce);
    // Waits for the bottom band while it is being made.
    ~CutBlendOf() = default;
    CutBlendOf(const CutBlendOf&) = delete;
    CutBlendOf& operator=(const CutBlendOf&) = delete;

    // Once the bottom band is made; throws what making it threw.
    const CutPaths& paths() const {
        foot_made_.get();
        return paths_;
    }

    // Tile rows first to end - 1, as blend_tile_rows makes them. Rows of the foot band wait for
    // it, and throw what making it threw.
    void rows(int32_t first, int32_t end, Out* out, ptrdiff_t out_stride) const;

    // The blended samples alone of tile rows first to end - 1, laid out as rows lays them: all of
    // a foot band's row, the side band's columns of the others; the rest is the source's own.
    void bands(int32_t first, int32_t end, Out* out, ptrdiff_t out_stride) const;

    // The tile's rows that the foot band covers, and the columns the side band covers above them.
    int32_t foot_rows() const { return foot_rows_; }
    int32_t side_columns() const { return side_columns_; }

    // Whether the cut blend differs from the linear one for these parameters.
    static bool cuts(const TileParameters& p) { return p.X >= 4 || p.Y >= 4; }

  private:
    // The foot band's two layers along part of one of its rows, C channels per pixel: the band's
    // own row and the top margin's, and by how much the first's tone exceeds the second's.
    struct FootRow {
        explicit FootRow(int32_t columns);
        std::vector<float> own, far, tone;
        std::vector<float> spare;  // two rows' worth
    };
    Size picture() const { return {p_.W, p_.H}; }
    Size period() const { return {ow_, oh_}; }
    void make_side_tone();
    void make_far_tone();
    void make_foot_tone();
    void side_row(int32_t t, int32_t first, int32_t end, float* value, float* tone) const;
    void corner_tone(int32_t t, int32_t first, int32_t end, float* tone, float* spare) const;
    void foot_row(int32_t r, int32_t first, int32_t end, FootRow& row) const;
    void cut_side();
    void cut_foot();
    void keep_foot();
    void blend_foot_row(int32_t r, FootRow& row, Out* out) const;

    const T* source_;
    ptrdiff_t stride_;
    TileParameters p_;
    int32_t ow_, oh_;
    int32_t side_columns_, foot_rows_;  // the tile columns and rows the bands cover
    std::optional<BandCut> side_cut_, foot_cut_;
    // The light across the side band, the tones of the side band (its own columns less the
    // source's right margin), of the right margin alone at the foot band's rows and a period
    // below them (made with the foot band, which alone needs it), and of the foot band beyond
    // the corner (its own rows less the top margin).
    Lift side_lift_;
    LowPassOf<T, C> side_tone_, foot_tone_;
    LowPassOf<T, C> far_[2];
    CutPaths paths_;
    // The tile's rows below foot_rows_, C * OW samples each, when they are kept; else each is
    // blended when asked for, in whichever band asks.
    WorkingBuffer<Out> foot_;
    // Ready once the foot band is made. Last, so that it is waited for before the rest goes.
    std::shared_future<void> foot_made_;
};

}  // namespace tilomat
