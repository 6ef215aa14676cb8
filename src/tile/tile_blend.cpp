#include "tile/tile_blend.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "foundation/translation.h"
#include "raster/row_bands.h"
#include "tile/cut_blend.h"
#include "tile/tile_surfaces.h"

namespace tilomat {

std::optional<int32_t> parse_int(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const size_t digits_start = i;
    int64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) return std::nullopt;
    }
    if (i == digits_start) return std::nullopt;
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return static_cast<int32_t>(value);
}

std::optional<TileParameters> read_tile_parameters(const TileInput& input, TileField* broken) {
    const auto fail = [broken](TileField field) -> std::optional<TileParameters> {
        if (broken != nullptr) *broken = field;
        return std::nullopt;
    };
    TileParameters p;
    if (input.size_from_source) {
        p.W = input.source_width;
        p.H = input.source_height;
    } else {
        const auto w = parse_int(input.width_text);
        if (!w || *w <= 0) return fail(TileField::Width);
        const auto h = parse_int(input.height_text);
        if (!h || *h <= 0) return fail(TileField::Height);
        p.W = *w;
        p.H = *h;
    }
    const auto x = parse_int(input.overlap_x_text);
    if (!x || *x <= 0 || *x >= p.W) return fail(TileField::OverlapX);
    p.X = *x;
    if (input.overlap_y_equal) {
        p.Y = p.X;
    } else {
        const auto y = parse_int(input.overlap_y_text);
        if (!y || *y <= 0) return fail(TileField::OverlapY);
        p.Y = *y;
    }
    if (p.Y >= p.H) return fail(TileField::OverlapY);
    return p;
}

namespace {

// floor(n / d) for 0 <= n <= 255 * d, by multiplying with a reciprocal instead of dividing. The
// true value of (n + 0.5) / d lies at least 0.5 / d >= 2^-32 away from an integer, far more than
// the rounding error of the product (below 2^-44), so the truncation is exact.
class Divider {
  public:
    explicit Divider(int64_t d) : reciprocal_(1.0 / static_cast<double>(d)) {}
    uint8_t operator()(int64_t n) const {
        return static_cast<uint8_t>((static_cast<double>(n) + 0.5) * reciprocal_);
    }

  private:
    double reciprocal_;
};

// One tile row, i counted from 1 in memory order. Columns j < X fade from the pixel OW columns
// further right into the pixel itself; rows i < Y fade likewise from the row OH rows further on,
// with a two-way blend where both apply. Products are taken in 64 bits so that very wide
// overlaps cannot overflow; for every size that fits 32 bits the results are the same.
void blend_row(const uint8_t* p_row, const uint8_t* v_row, const TileParameters& p, int64_t i,
               int32_t ow, uint8_t* out) {
    const int64_t X = p.X, Y = p.Y;
    const size_t h_offset = 3 * static_cast<size_t>(ow);
    const int32_t strip = p.X - 1 < ow ? p.X - 1 : ow;  // columns j < X that lie in the tile
    if (i < Y) {
        const int64_t b = (Y - i) * 256 / Y;
        for (int32_t c = 0; c < strip; ++c) {
            const int64_t j = c + 1;
            const int64_t a = (X - j) * 256 / X;
            for (size_t k = 3 * static_cast<size_t>(c); k < 3 * static_cast<size_t>(c) + 3; ++k) {
                const int64_t P = p_row[k], Hp = p_row[k + h_offset];
                const int64_t Vp = v_row[k], Dp = v_row[k + h_offset];
                const int64_t v = a >= b ? ((a - b) * Hp + b * Dp + (256 - a) * P) >> 8
                                         : (a * Dp + (b - a) * Vp + (256 - b) * P) >> 8;
                out[k] = static_cast<uint8_t>(v);
            }
        }
        const Divider by_y(Y);
        for (size_t k = 3 * static_cast<size_t>(strip); k < h_offset; ++k) {
            out[k] = by_y((Y - i) * v_row[k] + i * p_row[k]);
        }
        return;
    }
    const Divider by_x(X);
    for (int32_t c = 0; c < strip; ++c) {
        const int64_t j = c + 1;
        for (size_t k = 3 * static_cast<size_t>(c); k < 3 * static_cast<size_t>(c) + 3; ++k) {
            out[k] = by_x((X - j) * p_row[k + h_offset] + j * p_row[k]);
        }
    }
    const size_t done = 3 * static_cast<size_t>(strip);
    std::memcpy(out + done, p_row + done, h_offset - done);
}

}  // namespace

void blend_tile_rows(const uint8_t* source, int32_t source_stride, const TileParameters& p,
                     int32_t first, int32_t end, uint8_t* rows, int32_t rows_stride) {
    const int32_t ow = p.W - p.X;
    const int32_t oh = p.H - p.Y;
    for (int32_t r = first; r < end; ++r) {
        const uint8_t* p_row = source + static_cast<ptrdiff_t>(r) * source_stride;
        const uint8_t* v_row = p_row + static_cast<ptrdiff_t>(oh) * source_stride;
        blend_row(p_row, v_row, p, int64_t{r} + 1, ow,
                  rows + static_cast<ptrdiff_t>(r - first) * rows_stride);
    }
}

TileBlend::TileBlend(const uint8_t* source, int32_t source_stride, const TileParameters& p,
                     const CutPaths* paths, FootCut when)
    : source_(source), source_stride_(source_stride), p_(p) {
    if (p.blend != BlendMode::Cut || !CutBlend::cuts(p)) return;
    // The cut's working memory grows with the bands: running out is the tile's size's fault.
    try {
        cut_ = std::make_unique<CutBlend>(source, source_stride, p, paths, when);
    } catch (const std::bad_alloc&) {
        throw_no_tile_memory();
    }
}

TileBlend::~TileBlend() = default;

const CutPaths* TileBlend::paths() const {
    if (!cut_) return nullptr;
    try {
        return &cut_->paths();
    } catch (const std::bad_alloc&) {
        throw_no_tile_memory();
    }
}

void TileBlend::rows(int32_t first, int32_t end, uint8_t* out, int32_t out_stride) const {
    if (cut_) {
        try {
            cut_->rows(first, end, out, out_stride);
        } catch (const std::bad_alloc&) {
            throw_no_tile_memory();
        }
    } else {
        blend_tile_rows(source_, source_stride_, p_, first, end, out, out_stride);
    }
}

// Once the blend is ready, tile rows depend on source rows only, so bands of them are blended
// side by side.
void blend_tile(const uint8_t* source, int32_t source_stride, const TileParameters& p,
                uint8_t* tile, int32_t tile_stride) {
    const TileBlend blend(source, source_stride, p);
    in_row_bands(p.H - p.Y, p.W - p.X, [&](int32_t first, int32_t end) {
        blend.rows(first, end, tile + static_cast<ptrdiff_t>(first) * tile_stride, tile_stride);
    });
}

std::string tile_status_text(int32_t w, int32_t h) {
    // Rows are counted as (w rounded up to 4) * 3 bytes. 64 bits keep large tiles from wrapping.
    return tile_status_text(w, h, ((int64_t{w} + 3) & ~int64_t{3}) * h * 3);
}

std::string tile_status_text(int32_t w, int32_t h, int64_t s) {
    char text[160];
    std::snprintf(text, sizeof text,
                  Text::tr("Ширина:  %d,  высота:  %d,  размер:  %lld,%lld кБ").c_str(), w, h,
                  static_cast<long long>(s >> 10), static_cast<long long>((s % 1024) / 103));
    return text;
}

}  // namespace tilomat
