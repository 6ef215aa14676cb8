#include "tile/cut_blend.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "raster/row_bands.h"

namespace tilomat {

namespace {

// The fade across a cut reaches this far to each side.
constexpr int32_t kFeather = 2;

uint8_t to_byte(float v) {
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f);
}

// Fills errors (steps rows of count values) on the cores, one band of steps each.
template <typename Error>
std::vector<float> error_table(int32_t steps, const BandCut& cut, Error error) {
    const int32_t count = cut.high - cut.low + 1;
    std::vector<float> errors(static_cast<size_t>(steps) * static_cast<size_t>(count));
    const int32_t bands = band_count(count * 64, steps);
    std::vector<std::thread> threads;
    threads.reserve(static_cast<size_t>(bands));
    run_bands(threads, bands, [&](int32_t b) {
        for (int32_t s = band_start(steps, b, bands); s < band_start(steps, b + 1, bands); ++s) {
            float* row = errors.data() + static_cast<size_t>(s) * static_cast<size_t>(count);
            for (int32_t i = 0; i < count; ++i)
                row[i] = error(s, cut.low + i);
        }
    });
    return errors;
}

}  // namespace

CutBlend::CutBlend(const uint8_t* source, int32_t source_stride, const TileParameters& p)
    : source_(source),
      stride_(source_stride),
      p_(p),
      ow_(p.W - p.X),
      oh_(p.H - p.Y),
      side_columns_(std::min(p.X - 1, ow_)),
      foot_rows_(std::min(p.Y - 1, oh_)),
      side_cut_(band_cut(p.X, kFeather)),
      foot_cut_(band_cut(p.Y, kFeather)) {
    const Size picture{p.W, p.H}, period{ow_, oh_};
    near_ = LowPass(source, source_stride, picture, period, {0, 0, p.X - 1, p.H});
    far_ = LowPass(source, source_stride, picture, period, {ow_, 0, p.X - 1, p.H});
    if (foot_cut_) {
        lower_ = LowPass(source, source_stride, picture, period,
                         {side_columns_, 0, ow_ - side_columns_, p.Y - 1});
        upper_ = LowPass(source, source_stride, picture, period,
                         {side_columns_, oh_, ow_ - side_columns_, p.Y - 1});
    }
    if (side_cut_) cut_side();
    if (foot_cut_) cut_foot();
}

// The side band's cut runs through every source row, the top margin's too, so that the band
// goes on across the tile's top and bottom edges as it does through the tile.
void CutBlend::cut_side() {
    const auto error = [this](int32_t t, int32_t c) {
        float sum = 0;
        for (int32_t k = 0; k < 3; ++k) {
            const float own = pixel(t, c, k) - near_.tone(c, t, k);
            const float far = pixel(t, c + ow_, k) - far_.tone(c + ow_, t, k);
            sum += (own - far) * (own - far);
        }
        return sum;
    };
    side_path_ = cheapest_path(error_table(p_.H, *side_cut_, error), p_.H, *side_cut_, {});
}

// The foot band's cut starts and ends at the same row, so that it goes on across the tile's left
// and right edges.
void CutBlend::cut_foot() {
    const auto error = [this](int32_t c, int32_t r) {
        float sum = 0;
        for (int32_t k = 0; k < 3; ++k) {
            const Layer own = layer(r, c, k);
            const Layer far = layer(r + oh_, c, k);
            const float d = (own.value - own.tone) - (far.value - far.tone);
            sum += d * d;
        }
        return sum;
    };
    const int32_t middle = (foot_cut_->low + foot_cut_->high) / 2;
    foot_path_ = cheapest_path(error_table(ow_, *foot_cut_, error), ow_, *foot_cut_, middle);
}

// The side band at source row t: the tone fades from the right margin's into the band's own,
// the detail changes sides at the cut.
CutBlend::Layer CutBlend::side(int32_t t, int32_t c, int32_t k) const {
    const float fade = static_cast<float>(c + 1) / static_cast<float>(p_.X);
    const float own_share =
        side_cut_ ? side_cut_->weight(side_path_[static_cast<size_t>(t)], c) : fade;
    const float own = pixel(t, c, k), far = pixel(t, c + ow_, k);
    const float own_tone = near_.tone(c, t, k);
    const float far_tone = far_.tone(c + ow_, t, k);
    return {own_share * own + (1 - own_share) * far + (fade - own_share) * (own_tone - far_tone),
            fade * own_tone + (1 - fade) * far_tone};
}

// What the foot band is made of at source row t: the side band where it lies, else the source.
// A foot band that only fades needs no tone beyond the corner.
CutBlend::Layer CutBlend::layer(int32_t t, int32_t c, int32_t k) const {
    if (c < side_columns_) return side(t, c, k);
    if (!foot_cut_) return {pixel(t, c, k), 0};
    const LowPass& tone = t < oh_ ? lower_ : upper_;
    return {pixel(t, c, k), tone.tone(c, t, k)};
}

// A row of the foot band: the band's own row r over the top margin's row r + OH, cut likewise.
void CutBlend::foot_row(int32_t r, uint8_t* out) const {
    const float fade = static_cast<float>(r + 1) / static_cast<float>(p_.Y);
    for (int32_t c = 0; c < ow_; ++c) {
        const float own_share =
            foot_cut_ ? foot_cut_->weight(foot_path_[static_cast<size_t>(c)], r) : fade;
        for (int32_t k = 0; k < 3; ++k) {
            const Layer own = layer(r, c, k), far = layer(r + oh_, c, k);
            out[3 * c + k] = to_byte(own_share * own.value + (1 - own_share) * far.value +
                                     (fade - own_share) * (own.tone - far.tone));
        }
    }
}

void CutBlend::rows(int32_t first, int32_t end, uint8_t* out, int32_t out_stride) const {
    for (int32_t r = first; r < end; ++r, out += out_stride) {
        if (r < foot_rows_) {
            foot_row(r, out);
            continue;
        }
        std::memcpy(out, source_ + static_cast<ptrdiff_t>(r) * stride_,
                    3 * static_cast<size_t>(ow_));
        for (int32_t c = 0; c < side_columns_; ++c) {
            for (int32_t k = 0; k < 3; ++k)
                out[3 * c + k] = to_byte(side(r, c, k).value);
        }
    }
}

}  // namespace tilomat
