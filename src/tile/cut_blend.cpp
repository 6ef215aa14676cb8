#include "tile/cut_blend.h"

#include <algorithm>
#include <future>
#include <limits>
#include <stdexcept>
#include <type_traits>

#include "raster/row_bands.h"

namespace tilomat {

namespace {

// The fade across a cut reaches this far to each side.
constexpr int32_t kFeather = 2;

// The foot band's rows are blended this many columns at a time: their layers then stay in a
// core's cache, and a band thread that blends them needs little fresh memory.
constexpr int32_t kFootPart = 512;

// Rounded, then clamped in whole numbers (as clamped first), so that loops of it run on vectors;
// values kept as they are.
template <typename T>
T to_sample(float v) {
    if constexpr (std::is_floating_point_v<T>) {
        return v;
    } else {
        constexpr int32_t kMost = std::numeric_limits<T>::max();
        return static_cast<T>(std::clamp(static_cast<int32_t>(v + 0.5f), 0, kMost));
    }
}

float squared(float v) {
    return v * v;
}

// The linear blend's fade from far into own at position at (counted from 1) of a band width
// across, cut off as it cuts it off.
float linear_fade(float own, float far, int32_t at, int32_t width) {
    const int32_t sum = (width - at) * static_cast<int32_t>(far) + at * static_cast<int32_t>(own);
    return static_cast<float>(sum / width);
}

// How far a cut along an edge that only one side has costs more than one across flat ground:
// the squared difference of the two sides' gradients across the cut counts this much.
constexpr float kEdgeWeight = 0.25f;

// The errors of count positions of a cut, errors[i * step] for position i, from the two sides'
// differences less their tone at them (at, C channels each) and at the positions before and
// after each (before, after): how far the two sides differ there, and how far their gradients
// across the cut differ. spare holds C * count values. Flat loops, so that they run on vectors.
template <int C>
void place_errors(const float* before, const float* at, const float* after, int32_t count,
                  float* errors, ptrdiff_t step, float* spare) {
    for (int32_t v = 0; v < C * count; ++v)
        spare[v] = squared(at[v]) + kEdgeWeight * squared(after[v] - before[v]);
    for (int32_t i = 0; i < count; ++i) {
        float sum = spare[C * i];
        for (int32_t k = 1; k < C; ++k)
            sum += spare[C * i + k];
        errors[i * step] = sum;
    }
}

// Each side's detail keeps the contrast of its own light. Where the band's tone has faded a share
// f of the way from the far side's light to our own, the far side's detail shown there is off by
// f of the step in light, and our own by 1 - f: squared, f^2 and (1 - f)^2 of the tones' squared
// difference. So a cut with the far side before it and our own after costs, beyond what the
// cut's place costs anyway, the sum before it of (2f - 1) times that square: it is drawn to the
// middle of the band where the two lights differ, and left where the details say where they are
// alike. This weight makes it count against the details' differences; it keeps the far side's
// brighter edges from filling most of a band that fades into a darker one.
constexpr float kLightWeight = 0.5f;

// How much showing the far side rather than our own at position at of a band width across
// weighs, for light_miss.
float light_weight(int32_t at, int32_t width) {
    const float fade = static_cast<float>(at + 1) / static_cast<float>(width);
    return kLightWeight * (2 * fade - 1);
}

// What showing the far side rather than our own at a position whose light_weight is weight adds
// to the cost of a cut after it, from the two sides' tone difference there (C channels).
template <int C>
float light_miss(const float* difference, float weight) {
    float sum = squared(difference[0]);
    for (int32_t k = 1; k < C; ++k)
        sum += squared(difference[k]);
    return weight * sum;
}

// The threads a banded operation may use now: those of a band count that rows do not limit.
int32_t band_threads() {
    return band_count(1 << 16, 1 << 16);
}

}  // namespace

template <typename T, int C, typename Out>
CutBlendOf<T, C, Out>::CutBlendOf(const T* source, ptrdiff_t source_stride, const TileParameters& p,
                                  const CutPaths* paths, FootCut when)
    : source_(source),
      stride_(source_stride),
      p_(p),
      ow_(p.W - p.X),
      oh_(p.H - p.Y),
      side_columns_(std::min(p.X - 1, ow_)),
      foot_rows_(std::min(p.Y - 1, oh_)),
      side_cut_(band_cut(p.X, kFeather)),
      foot_cut_(band_cut(p.Y, kFeather)) {
    if (paths != nullptr) {
        const auto steps = [](const std::optional<BandCut>& cut, int32_t count) {
            return static_cast<size_t>(cut ? count : 0);
        };
        if (paths->side.size() != steps(side_cut_, p.H) ||
            paths->foot.size() != steps(foot_cut_, ow_)) {
            throw std::invalid_argument("cut paths made for another size");
        }
        paths_ = *paths;
    }
    const bool search = paths == nullptr;
    // A blend held to one thread has none to spare for the foot band.
    if (when == FootCut::AtOnce || most_band_threads() < 2) {
        // The two bands' tones side by side, then their cuts.
        run_pieces(2, band_threads(), [&](int32_t b) {
            if (b == 0) {
                make_side_tone();
                if (foot_cut_) make_far_tone();
            } else {
                make_foot_tone();
            }
        });
        if (search && side_cut_) cut_side();
        if (search && foot_cut_) cut_foot();
        keep_foot();
        std::promise<void> made;
        made.set_value();
        foot_made_ = made.get_future().share();
        return;
    }
    // The side band here, first: every row of the tile has its columns. The foot band on a
    // thread of its own, beside it and then while the rows above the foot band are blended and
    // written, or by the first row that needs it when no thread can be had: its tone from the
    // start, the right margin's once the side band's lift is found, its cut once the side band's
    // cut is made, which its corner needs.
    std::promise<void> lifted, side_made;
    const auto foot = [this, search, lift = lifted.get_future().share(),
                       side = side_made.get_future().share()] {
        make_foot_tone();
        lift.get();
        if (foot_cut_) make_far_tone();
        side.get();
        if (search && foot_cut_) cut_foot();
    };
    // Given as a copy: where no thread can be started, the work is left for later from what is
    // given, and a thread that failed to start has taken what was moved into it.
    foot_made_ = std::async(std::launch::async | std::launch::deferred, foot).share();
    bool lift_told = false;
    try {
        make_side_tone();
        lifted.set_value();
        lift_told = true;
        if (search && side_cut_) cut_side();
    } catch (...) {
        // The foot band's thread ends with what ended the side band, before this blend goes.
        if (!lift_told) lifted.set_exception(std::current_exception());
        side_made.set_exception(std::current_exception());
        throw;
    }
    side_made.set_value();
}

// The tones reach one position past each band, where the cut's errors look for edges. Each
// side's blocks start at the corner of its own copy of the tile, so that a source that already
// repeats at the tile's size gives both sides the same tone: a band's tone is that of its own
// copy less the one a period further on, both read at once. Where the picture ends, each
// margin's tone goes on with its own side's light.

// The side band's tone, its own columns' less the right margin's, and the light across the band,
// which they and the right margin's tone are lifted by, found on the same pass.
template <typename T, int C, typename Out>
void CutBlendOf<T, C, Out>::make_side_tone() {
    side_tone_ = LowPassOf<T, C>(source_, stride_, picture(), period(), {0, 0, p_.X, p_.H}, {0, 0},
                                 {0, 0, p_.X - 1, p_.H}, side_lift_, band_threads());
}

// The right margin's tone alone, which the foot band's corner fades from: along the foot band's
// own rows and along those a period below, the only rows the corner reads it at. The two parts
// share their origin, so that they are the one tone's.
template <typename T, int C, typename Out>
void CutBlendOf<T, C, Out>::make_far_tone() {
    for (const int32_t top : {0, oh_}) {
        far_[top > 0] = LowPassOf<T, C>(source_, stride_, picture(), period(),
                                        {ow_, top, p_.X, p_.Y}, {ow_, 0}, side_lift_,
                                        band_threads());
    }
}

// The foot band's tone beyond the corner: its own rows' less the top margin's. A band that only
// fades needs none.
template <typename T, int C, typename Out>
void CutBlendOf<T, C, Out>::make_foot_tone() {
    if (!foot_cut_) return;
    const Lift lift =
        band_lift_down<C>(source_, stride_, picture(), period(), {0, 0, p_.W, p_.Y - 1});
    foot_tone_ = LowPassOf<T, C>(source_, stride_, picture(), period(),
                                 {side_columns_, 0, ow_ - side_columns_, p_.Y}, {0, 0}, lift,
                                 band_threads(), ToneOfPart::LessFurther);
}

template <typename T, int C, typename Out>
CutBlendOf<T, C, Out>::FootRow::FootRow(int32_t columns)
    : own(C * static_cast<size_t>(columns)),
      far(own.size()),
      tone(own.size()),
      spare(2 * own.size()) {}

// The side band's cut runs through every source row, the top margin's too, so that the band
// goes on across the tile's top and bottom edges as it does through the tile.
template <typename T, int C, typename Out>
void CutBlendOf<T, C, Out>::cut_side() {
    const BandCut& cut = *side_cut_;
    const int32_t count = cut.high - cut.low + 1;
    std::vector<float> weights(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        weights[static_cast<size_t>(i)] = light_weight(cut.low + i, p_.X);
    paths_.side = cheapest_path(p_.H, cut, {}, [&](int32_t from, int32_t to, float* errors) {
        in_row_bands(to - from, 64 * count, [&](int32_t first, int32_t end) {
            // The two sides' difference less its tone, one position beyond each end as well.
            const size_t values = C * static_cast<size_t>(count + 2);
            std::vector<float> tone(values), apart(values), spare(values);
            std::vector<float> misses(static_cast<size_t>(count));
            for (int32_t t = from + first; t < from + end; ++t) {
                side_tone_.row(cut.low - 1, t, count + 2, tone.data());
                const T* own = source_ + static_cast<ptrdiff_t>(t) * stride_ + C * (cut.low - 1);
                const T* far = own + C * static_cast<ptrdiff_t>(ow_);
                for (size_t v = 0; v < values; ++v)
                    apart[v] = static_cast<float>(own[v] - far[v]) - tone[v];
                float* const e = errors + static_cast<ptrdiff_t>(t - from) * count;
                place_errors<C>(apart.data(), apart.data() + C, apart.data() + 2 * C, count, e, 1,
                                spare.data());
                // The far side's light misses before each position, less the least of them.
                for (int32_t i = 0; i < count; ++i) {
                    misses[static_cast<size_t>(i)] =
                        light_miss<C>(tone.data() + C * (i + 1), weights[static_cast<size_t>(i)]);
                }
                float before = 0, least = 0;
                for (int32_t i = 0; i < count; ++i) {
                    spare[static_cast<size_t>(i)] = before;
                    least = std::min(least, before);
                    before += misses[static_cast<size_t>(i)];
                }
                for (int32_t i = 0; i < count; ++i)
                    e[i] += spare[static_cast<size_t>(i)] - least;
            }
        });
    });
}

// The foot band's cut starts and ends at the same row, so that it goes on across the tile's left
// and right edges.
template <typename T, int C, typename Out>
void CutBlendOf<T, C, Out>::cut_foot() {
    const BandCut& cut = *foot_cut_;
    const int32_t count = cut.high - cut.low + 1;
    const int32_t middle = (cut.low + cut.high) / 2;
    paths_.foot = cheapest_path(ow_, cut, middle, [&](int32_t from, int32_t to, float* errors) {
        // In bands of columns, so that each thread fills a part of the errors of its own; four
        // bands a thread, so that the corner's costlier columns are shared out.
        const int32_t columns = to - from;
        const int32_t threads = band_count(64 * count, columns);
        const int32_t bands = std::min(columns, 4 * threads);
        run_pieces(bands, threads, [&](int32_t b) {
            const int32_t first = from + band_start(columns, b, bands);
            const int32_t end = from + band_start(columns, b + 1, bands);
            FootRow row(end - first);
            // Each column's difference less its tone down the band, one row beyond each end: three
            // rows of them at a time, the errors of the middle one's position made from them.
            const size_t values = row.own.size();
            std::vector<float> apart(3 * values), spare(values);
            const size_t n = static_cast<size_t>(end - first);
            // Each column's light misses of the far side before its position so far, the least
            // of those sums, and the misses at the middle row's position and at the row just read.
            std::vector<float> before(n), least(n), middle_misses(n), misses(n);
            for (int32_t i = 0; i < count + 2; ++i) {
                foot_row(cut.low - 1 + i, first, end, row);
                const float weight = light_weight(cut.low - 1 + i, p_.Y);
                for (size_t c = 0; c < n; ++c)
                    misses[c] = light_miss<C>(row.tone.data() + C * c, weight);
                float* to = apart.data() + static_cast<size_t>(i % 3) * values;
                for (size_t v = 0; v < values; ++v)
                    to[v] = row.own[v] - row.far[v] - row.tone[v];
                if (i < 2) {
                    middle_misses.swap(misses);
                    continue;
                }
                const auto rows = [&](int32_t r) {
                    return apart.data() + static_cast<size_t>(r % 3) * values;
                };
                float* const e = errors + static_cast<ptrdiff_t>(first - from) * count + (i - 2);
                place_errors<C>(rows(i - 2), rows(i - 1), to, end - first, e, count, spare.data());
                for (size_t c = 0; c < n; ++c) {
                    e[c * static_cast<size_t>(count)] += before[c];
                    least[c] = std::min(least[c], before[c]);
                    before[c] += middle_misses[c];
                }
                middle_misses.swap(misses);
            }
            // The light adds nothing at each column's best position, so that a move of two
            // never gains by the position it passes.
            float* const column = errors + static_cast<ptrdiff_t>(first - from) * count;
            for (size_t c = 0; c < n; ++c) {
                for (int32_t q = 0; q < count; ++q)
                    column[c * static_cast<size_t>(count) + static_cast<size_t>(q)] -= least[c];
            }
        });
    });
}

// The side band at source row t, columns first to end - 1 (value[0] is column first's): the
// tone fades from the right margin's into the band's own, the detail changes sides at the cut.
// tone is room for the difference of the two sides' tones.
template <typename T, int C, typename Out>
void CutBlendOf<T, C, Out>::side_row(int32_t t, int32_t first, int32_t end, float* value,
                                     float* tone) const {
    const T* own = source_ + static_cast<ptrdiff_t>(t) * stride_ + C * first;
    const T* far = own + C * static_cast<ptrdiff_t>(ow_);
    if (!side_cut_) {
        for (int32_t c = first; c < end; ++c, own += C, far += C, value += C) {
            for (int32_t k = 0; k < C; ++k)
                value[k] = linear_fade(own[k], far[k], c + 1, p_.X);
        }
        return;
    }
    side_tone_.row(first, t, end - first, tone);
    const int32_t cut = paths_.side[static_cast<size_t>(t)];
    for (int32_t c = first; c < end; ++c, own += C, far += C, value += C, tone += C) {
        const float fade = static_cast<float>(c + 1) / static_cast<float>(p_.X);
        const float own_share = side_cut_->weight(cut, c);
        for (int32_t k = 0; k < C; ++k) {
            value[k] = own_share * static_cast<float>(own[k]) +
                       (1 - own_share) * static_cast<float>(far[k]) + (fade - own_share) * tone[k];
        }
    }
}

// The tone of the side band at source row t, columns first to end - 1 (tone[0] is column
// first's), faded from the right margin's into the band's own.
template <typename T, int C, typename Out>
void CutBlendOf<T, C, Out>::corner_tone(int32_t t, int32_t first, int32_t end, float* tone,
                                        float* spare) const {
    far_[t >= oh_].row(ow_ + first, t, end - first, tone);
    side_tone_.row(first, t, end - first, spare);
    for (int32_t c = first; c < end; ++c) {
        const float fade = static_cast<float>(c + 1) / static_cast<float>(p_.X);
        for (int32_t at = C * (c - first); at < C * (c - first) + C; ++at)
            tone[at] += fade * spare[at];
    }
}

// The foot band's layers at its row r, columns first to end - 1: the band's own row r and the
// top margin's row r + OH, each the side band where it lies and the source beyond. A foot band
// that only fades needs no tone.
template <typename T, int C, typename Out>
void CutBlendOf<T, C, Out>::foot_row(int32_t r, int32_t first, int32_t end, FootRow& row) const {
    const int32_t beyond = std::clamp(side_columns_, first, end);
    const size_t corner = C * static_cast<size_t>(beyond - first);
    if (corner > 0) {
        side_row(r, first, beyond, row.own.data(), row.spare.data());
        side_row(r + oh_, first, beyond, row.far.data(), row.spare.data());
    }
    const T* own = source_ + static_cast<ptrdiff_t>(r) * stride_ + C * first;
    const T* far = own + static_cast<ptrdiff_t>(oh_) * stride_;
    for (size_t b = corner; b < C * static_cast<size_t>(end - first); ++b) {
        row.own[b] = own[b];
        row.far[b] = far[b];
    }
    if (!foot_cut_) return;
    if (corner > 0) {
        float* spare = row.spare.data() + row.own.size();
        corner_tone(r, first, beyond, row.tone.data(), row.spare.data());
        corner_tone(r + oh_, first, beyond, spare, row.spare.data());
        for (size_t b = 0; b < corner; ++b)
            row.tone[b] -= spare[b];
    }
    foot_tone_.row(beyond, r, end - beyond, row.tone.data() + corner);
}

// The foot band's rows, its cut made, kept.
template <typename T, int C, typename Out>
void CutBlendOf<T, C, Out>::keep_foot() {
    const size_t length = C * static_cast<size_t>(ow_);
    foot_ = working_buffer<Out>(static_cast<size_t>(foot_rows_) * length);
    in_row_bands(foot_rows_, ow_, [&](int32_t first, int32_t end) {
        FootRow row(std::min(ow_, kFootPart));
        for (int32_t r = first; r < end; ++r)
            blend_foot_row(r, row, foot_.get() + static_cast<size_t>(r) * length);
    });
}

// The foot band's row r, its cut made: the band's own row r over the top margin's row r + OH,
// cut likewise; as many columns at a time as row holds.
template <typename T, int C, typename Out>
void CutBlendOf<T, C, Out>::blend_foot_row(int32_t r, FootRow& row, Out* out) const {
    const auto part = static_cast<int32_t>(row.own.size() / C);
    const float fade = static_cast<float>(r + 1) / static_cast<float>(p_.Y);
    const float *own = row.own.data(), *far = row.far.data(), *tone = row.tone.data();
    for (int32_t first = 0; first < ow_; first += part) {
        const int32_t end = std::min(first + part, ow_);
        foot_row(r, first, end, row);
        const size_t length = C * static_cast<size_t>(end - first);
        Out* const to = out + C * static_cast<ptrdiff_t>(first);
        if (foot_cut_) {
            // Each value's share first, into the spare row, so that the blend is one flat loop
            // on vectors.
            float* share = row.spare.data();
            for (int32_t c = first; c < end; ++c) {
                std::fill_n(share + C * (c - first), C,
                            foot_cut_->weight(paths_.foot[static_cast<size_t>(c)], r));
            }
            for (size_t at = 0; at < length; ++at) {
                to[at] = to_sample<Out>(share[at] * own[at] + (1 - share[at]) * far[at] +
                                        (fade - share[at]) * tone[at]);
            }
            continue;
        }
        // Only faded: the side band's values as they are, the rest whole source values, the
        // linear blend's own bytes.
        const size_t corner =
            C * static_cast<size_t>(std::clamp(side_columns_ - first, 0, end - first));
        for (size_t at = 0; at < corner; ++at)
            to[at] = to_sample<Out>(fade * own[at] + (1 - fade) * far[at]);
        for (size_t at = corner; at < length; ++at)
            to[at] = to_sample<Out>(linear_fade(own[at], far[at], r + 1, p_.Y));
    }
}

template <typename T, int C, typename Out>
void CutBlendOf<T, C, Out>::bands(int32_t first, int32_t end, Out* out,
                                  ptrdiff_t out_stride) const {
    std::optional<FootRow> row;
    if (first < foot_rows_) {
        foot_made_.get();
        if (!foot_) row.emplace(std::min(ow_, kFootPart));
    }
    const size_t length = C * static_cast<size_t>(ow_);
    std::vector<float> value(C * static_cast<size_t>(side_columns_)), tone(value.size());
    for (int32_t r = first; r < end; ++r, out += out_stride) {
        if (r < foot_rows_) {
            if (row) {
                blend_foot_row(r, *row, out);
            } else {
                std::copy_n(foot_.get() + static_cast<size_t>(r) * length, length, out);
            }
            continue;
        }
        side_row(r, 0, side_columns_, value.data(), tone.data());
        for (size_t at = 0; at < value.size(); ++at)
            out[at] = to_sample<Out>(value[at]);
    }
}

template <typename T, int C, typename Out>
void CutBlendOf<T, C, Out>::rows(int32_t first, int32_t end, Out* out, ptrdiff_t out_stride) const {
    bands(first, end, out, out_stride);
    const size_t side = C * static_cast<size_t>(side_columns_);
    const size_t rest = C * static_cast<size_t>(ow_) - side;
    for (int32_t r = std::max(first, foot_rows_); r < end; ++r) {
        std::copy_n(source_ + static_cast<ptrdiff_t>(r) * stride_ + side, rest,
                    out + (r - first) * out_stride + side);
    }
}

// The pictures cut: 8 or 16 bits, 1 to 4 channels; alpha is cut weighed, at 16 bits, into
// values whose alpha has not been clamped yet.
template class CutBlendOf<uint8_t, 1>;
template class CutBlendOf<uint8_t, 3>;
template class CutBlendOf<uint16_t, 1>;
template class CutBlendOf<uint16_t, 2, float>;
template class CutBlendOf<uint16_t, 3>;
template class CutBlendOf<uint16_t, 4, float>;

}  // namespace tilomat
