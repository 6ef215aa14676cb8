#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tilomat {

// What the dialog hands over: its two check boxes, the source's size and the texts of the four
// number fields.
struct TileInput {
    bool size_from_source = false;  // "как у источника"
    bool overlap_y_equal = false;   // "равно горизонтальному"
    int32_t source_width = 0;
    int32_t source_height = 0;
    std::string width_text;
    std::string height_text;
    std::string overlap_x_text;
    std::string overlap_y_text;
};

// How the overlap bands are blended.
enum class BlendMode : uint8_t { Linear, Cut };

// The source area W x H and the overlaps X and Y; valid ones have 0 < X < W and 0 < Y < H.
struct TileParameters {
    int32_t W = 0;
    int32_t H = 0;
    int32_t X = 0;
    int32_t Y = 0;
    BlendMode blend = BlendMode::Linear;
    bool equalize = false;        // even out the source's light first
    int32_t equalize_radius = 0;  // in pixels; 0 picks one from the size
    friend bool operator==(const TileParameters&, const TileParameters&) = default;
};

// Parses a number as "%d" does (leading blanks, a sign, digits, anything after ignored); a number
// that does not fit 32 bits is no number.
std::optional<int32_t> parse_int(const std::string& text);

// The field whose rule failed.
enum class TileField { Width, Height, OverlapX, OverlapY };

// Checks the input by the tile rules, in order; nothing when a rule fails, and then `broken`
// (when given) names the field of the first rule that failed.
std::optional<TileParameters> read_tile_parameters(const TileInput& input,
                                                   TileField* broken = nullptr);

// Blends the (W - X) x (H - Y) tile from a W x H source in the parameters' mode. Both buffers
// are 24-bit rows, bottom-up, with the given strides.
void blend_tile(const uint8_t* source, int32_t source_stride, const TileParameters& p,
                uint8_t* tile, int32_t tile_stride);

// Blends tile rows first to end - 1 (in stored order, bottom row 0) alone, linearly, into rows,
// the first of them, rows_stride bytes apart; source is as for blend_tile. Bands of rows can be
// made so, side by side or as they are written out.
void blend_tile_rows(const uint8_t* source, int32_t source_stride, const TileParameters& p,
                     int32_t first, int32_t end, uint8_t* rows, int32_t rows_stride);

// When the cut mode cuts its bottom band: at once, with the rest; or on a thread of its own while
// the rows above the band are made, for a caller that asks for the band's rows last and has other
// work meanwhile (writing a file from the top row down). Band threads limited to one (a batch
// with a source on every core) cut it at once.
enum class FootCut : uint8_t { AtOnce, Meanwhile };

template <typename T, int C, typename Out = T>
class CutBlendOf;
using CutBlend = CutBlendOf<uint8_t, 3>;
struct CutPaths;

// The blend of one source in the parameters' mode, made ready once (the cut mode finds its cuts
// here, its bottom band's meanwhile when asked) so that its rows can then be made in any bands,
// side by side or as they are written out, always to the same bytes. The source must outlive
// it. Given the cut paths of another picture of the same size, the cut mode cuts along them and
// searches for none.
class TileBlend {
  public:
    TileBlend(const uint8_t* source, int32_t source_stride, const TileParameters& p,
              const CutPaths* paths = nullptr, FootCut when = FootCut::AtOnce);
    ~TileBlend();
    TileBlend(const TileBlend&) = delete;
    TileBlend& operator=(const TileBlend&) = delete;

    // Tile rows first to end - 1, as blend_tile_rows lays them out.
    void rows(int32_t first, int32_t end, uint8_t* out, int32_t out_stride) const;

    // Where the cut mode cuts, once its bottom band is made, or null when the tile is blended
    // linearly throughout.
    const CutPaths* paths() const;

  private:
    const uint8_t* source_;
    int32_t source_stride_;
    TileParameters p_;
    std::unique_ptr<CutBlend> cut_;
};

// The status line for a finished tile of w x h pixels, with the size of its 24-bit pixels.
std::string tile_status_text(int32_t w, int32_t h);
// The same line with the size given: that of the file the tile was written to.
std::string tile_status_text(int32_t w, int32_t h, int64_t bytes);

}  // namespace tilomat
