// Evening out a picture's light: divide it by its own luminance under a large Gaussian blur.
//
// The light varies over a large radius, so it is estimated on a grid of cells a quarter of the
// radius wide: the luminance is summed per cell (one pass over the picture), the light of the
// grid is found from the cell means (a broad trend, then the mirrored Gaussian blur of what the
// trend leaves, narrowed by what the cells and the interpolation add), and each pixel takes its
// gain interpolated between the nearest cell centres (a second pass). The work on the grid is
// small whatever the picture's size, and the two passes over the pixels run in bands. The cell
// sums are integers and every other value is computed the same way in any band, so the bytes do
// not depend on the number of bands.
//
// The two passes are plain multiply-adds, built also for the wider vector units of newer
// processors and picked when the program starts; neither fuses a multiply with an add, so every
// build gives the same bytes.

#include "tile/even_light.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "raster/locked_pixels.h"
#include "raster/row_bands.h"

namespace tilomat {

namespace {

// Luminance weights of the bytes blue, green and red; they sum to 256.
constexpr uint32_t kBlue = 29, kGreen = 150, kRed = 77;
// Light below one level (in 1/256 levels) counts as one level, so that a black region gets a
// bounded gain rather than a division by zero.
constexpr double kDarkest = 256.0;
// The degree of the polynomial in the log of the light that the blur's work starts from.
constexpr int32_t kTrendDegree = 4;
// At most about this many cells: a radius of a few pixels on a large picture gets cells wider
// than a quarter of it, and then a blur of about half a cell, rather than a grid as large as the
// picture.
constexpr double kMostCells = 1 << 20;

// One axis of the grid: cell k covers pixels [edges[k], edges[k + 1]); pixel i takes its gain
// from cells low[i] and low[i] + 1, the second with weight upper[i]; the pixels with low[i] = k
// are [span[k], span[k + 1]).
struct GridAxis {
    std::vector<int32_t> edges;
    std::vector<int32_t> low;
    std::vector<float> upper;
    std::vector<int32_t> span;

    int32_t cells() const { return static_cast<int32_t>(edges.size()) - 1; }
    int32_t next(int32_t k) const { return std::min(k + 1, cells() - 1); }
};

GridAxis plan_axis(int32_t pixels, int32_t cell) {
    GridAxis axis;
    const int32_t cells = std::max(1, std::min(pixels, (pixels + cell / 2) / cell));
    for (int32_t k = 0; k <= cells; ++k)
        axis.edges.push_back(static_cast<int32_t>(int64_t{pixels} * k / cells));
    const auto centre = [&](int32_t k) {
        const auto at = static_cast<size_t>(k);
        return 0.5 * (axis.edges[at] + axis.edges[at + 1] - 1);
    };
    // Beyond the outermost centres the gain stays flat: the mirrored light has no slope at the
    // picture's edges.
    int32_t k = 0;
    for (int32_t i = 0; i < pixels; ++i) {
        while (k + 1 < cells && centre(k + 1) <= i)
            ++k;
        axis.low.push_back(k);
        const double t = k + 1 < cells ? (i - centre(k)) / (centre(k + 1) - centre(k)) : 0.0;
        axis.upper.push_back(static_cast<float>(std::max(t, 0.0)));
    }
    for (int32_t c = 0, i = 0; c <= cells; ++c) {
        while (i < pixels && axis.low[static_cast<size_t>(i)] < c)
            ++i;
        axis.span.push_back(i);
    }
    return axis;
}

// Index i of a row of n values mirrored at both ends, the edge values repeated
// (... 1, 0 | 0, 1, ... n - 1 | n - 1, n - 2 ...), for any i.
int32_t mirrored(int32_t i, int32_t n) {
    const int32_t period = 2 * n;
    i %= period;
    if (i < 0) i += period;
    return i < n ? i : period - 1 - i;
}

// The taps of a Gaussian of sigma (in cells), reach of them each way, summing to 1.
std::vector<double> gaussian(double sigma, int32_t& reach) {
    reach = static_cast<int32_t>(std::ceil(4.0 * sigma));
    std::vector<double> taps(2 * static_cast<size_t>(reach) + 1);
    double total = 0.0;
    for (int32_t k = -reach; k <= reach; ++k) {
        const double w = sigma > 0.0 ? std::exp(-0.5 * k * k / (sigma * sigma)) : 1.0;
        taps[static_cast<size_t>(k + reach)] = w;
        total += w;
    }
    for (double& w : taps)
        w /= total;
    return taps;
}

// Runs work(band, first row, end row) for count bands of rows.
template <typename Work>
void in_bands(int32_t rows, int32_t count, Work work) {
    run_bands(count, [&](int32_t b) {
        work(b, band_start(rows, b, count), band_start(rows, b + 1, count));
    });
}

struct Grid {
    GridAxis columns, rows;
    size_t at(int32_t r, int32_t c) const {
        return static_cast<size_t>(r) * static_cast<size_t>(columns.cells()) +
               static_cast<size_t>(c);
    }
    size_t cells() const { return at(rows.cells(), 0); }
};

// Adds the luminance of picture rows [from, to) into sums, per cell. weights holds each sample's
// share of the luminance along a row (0 for alpha), so that a cell's part of a row is one flat
// loop over C samples a pixel of type T.
template <typename T, int C>
[[gnu::always_inline]] inline void sum_cells_of(const Grid& grid,
                                                const std::vector<uint32_t>& weights,
                                                const uint8_t* s, ptrdiff_t s_step, int32_t from,
                                                int32_t to, uint64_t* sums) {
    // Parts of a row summed in 32 bits: 255 * 150 * kChunk stays below 2^32, and so does
    // 65535 * 150 * kChunk for 16-bit samples.
    constexpr int32_t kChunk = sizeof(T) == 1 ? 1 << 16 : 1 << 8;
    const auto& edges = grid.columns.edges;
    int32_t r = 0;
    for (int32_t y = from; y < to; ++y) {
        while (grid.rows.edges[static_cast<size_t>(r) + 1] <= y)
            ++r;
        const T* p = reinterpret_cast<const T*>(s + static_cast<ptrdiff_t>(y) * s_step);
        for (int32_t c = 0; c < grid.columns.cells(); ++c) {
            uint64_t sum = 0;
            const int32_t end = C * edges[static_cast<size_t>(c) + 1];
            for (int32_t i = C * edges[static_cast<size_t>(c)]; i < end;) {
                const int32_t stop = std::min(end, i + kChunk);
                uint32_t part = 0;
                for (; i < stop; ++i)
                    part += weights[static_cast<size_t>(i)] * p[i];
                sum += part;
            }
            sums[grid.at(r, c)] += sum;
        }
    }
}

__attribute__((target_clones("avx2", "default"))) void sum_cells(
    const Grid& grid, const std::vector<uint32_t>& weights, const uint8_t* s, ptrdiff_t s_step,
    int32_t from, int32_t to, uint64_t* sums) {
    sum_cells_of<uint8_t, 3>(grid, weights, s, s_step, from, to, sums);
}

std::vector<double> cell_means(const Grid& grid, const std::vector<uint64_t>& sums) {
    std::vector<double> means(grid.cells());
    for (int32_t r = 0; r < grid.rows.cells(); ++r) {
        const auto rows = static_cast<double>(grid.rows.edges[static_cast<size_t>(r) + 1] -
                                              grid.rows.edges[static_cast<size_t>(r)]);
        for (int32_t c = 0; c < grid.columns.cells(); ++c) {
            const auto columns =
                static_cast<double>(grid.columns.edges[static_cast<size_t>(c) + 1] -
                                    grid.columns.edges[static_cast<size_t>(c)]);
            means[grid.at(r, c)] = static_cast<double>(sums[grid.at(r, c)]) / (columns * rows);
        }
    }
    return means;
}

// The light's broad trend: the exponential of a polynomial surface of degree kTrendDegree,
// fitted by least squares to the log of the cell means, each cell weighted by its pixels. Light
// falling from one side, a lamp's fall-off and a lens's vignette are close to such a surface
// (quadratic alone misses the vignette's steeper corners); taken out before the blur, they leave
// it little slope to meet at the mirrored edges, where a slope would turn into a false rim of
// light a radius wide, and little curvature, which the blur would flatten.
std::vector<double> broad_trend(const Grid& grid, const std::vector<double>& means) {
    const int32_t nc = grid.columns.cells(), nr = grid.rows.cells();
    // The terms u^i v^j of the surface, as far as the cells along each axis tell them apart.
    std::vector<std::pair<int32_t, int32_t>> powers;
    for (int32_t i = 0; i <= kTrendDegree; ++i) {
        for (int32_t j = 0; i + j <= kTrendDegree; ++j) {
            if (i < nc && j < nr) powers.emplace_back(i, j);
        }
    }
    const size_t n = powers.size();
    // The powers 0 to kTrendDegree of each cell centre's place along an axis, -1 to 1.
    const auto centre_powers = [](const GridAxis& axis) {
        std::vector<double> out;
        for (int32_t k = 0; k < axis.cells(); ++k) {
            const auto at = static_cast<size_t>(k);
            const double place = static_cast<double>(axis.edges[at] + axis.edges[at + 1]) /
                                     static_cast<double>(axis.edges.back()) -
                                 1.0;
            double power = 1.0;
            for (int32_t i = 0; i <= kTrendDegree; ++i, power *= place)
                out.push_back(power);
        }
        return out;
    };
    const std::vector<double> across = centre_powers(grid.columns), down = centre_powers(grid.rows);
    const auto basis = [&](int32_t r, int32_t c, std::vector<double>& f) {
        const double* u = across.data() + static_cast<size_t>(c) * (kTrendDegree + 1);
        const double* v = down.data() + static_cast<size_t>(r) * (kTrendDegree + 1);
        for (size_t t = 0; t < n; ++t)
            f[t] = u[powers[t].first] * v[powers[t].second];
    };
    // The normal equations, solved by elimination.
    std::vector<std::vector<double>> a(n, std::vector<double>(n + 1));
    std::vector<double> f(n);
    for (int32_t r = 0; r < nr; ++r) {
        for (int32_t c = 0; c < nc; ++c) {
            basis(r, c, f);
            const auto weight = static_cast<double>(grid.columns.edges[static_cast<size_t>(c) + 1] -
                                                    grid.columns.edges[static_cast<size_t>(c)]) *
                                static_cast<double>(grid.rows.edges[static_cast<size_t>(r) + 1] -
                                                    grid.rows.edges[static_cast<size_t>(r)]);
            const double value = std::log(std::max(means[grid.at(r, c)], kDarkest));
            for (size_t i = 0; i < n; ++i) {
                for (size_t j = 0; j < n; ++j)
                    a[i][j] += weight * f[i] * f[j];
                a[i][n] += weight * f[i] * value;
            }
        }
    }
    for (size_t i = 0; i < n; ++i) {
        for (size_t k = i + 1; k < n; ++k) {
            const double factor = a[k][i] / a[i][i];
            for (size_t j = i; j <= n; ++j)
                a[k][j] -= factor * a[i][j];
        }
    }
    std::vector<double> coefficient(n);
    for (size_t i = n; i-- > 0;) {
        double rest = a[i][n];
        for (size_t j = i + 1; j < n; ++j)
            rest -= a[i][j] * coefficient[j];
        coefficient[i] = rest / a[i][i];
    }
    std::vector<double> trend(grid.cells());
    for (int32_t r = 0; r < nr; ++r) {
        for (int32_t c = 0; c < nc; ++c) {
            basis(r, c, f);
            double exponent = 0.0;
            for (size_t i = 0; i < n; ++i)
                exponent += coefficient[i] * f[i];
            trend[grid.at(r, c)] = std::exp(exponent);
        }
    }
    return trend;
}

// The cell values blurred along the rows and then the columns, the grid mirrored at its edges.
std::vector<double> blur_cells(const Grid& grid, const std::vector<double>& values, double sigma) {
    const int32_t nc = grid.columns.cells(), nr = grid.rows.cells();
    int32_t reach = 0;
    const std::vector<double> taps = gaussian(sigma, reach);
    std::vector<double> across(grid.cells()), blurred(grid.cells());
    const int32_t count = band_count(nc, nr);
    in_bands(nr, count, [&](int32_t, int32_t from, int32_t to) {
        for (int32_t r = from; r < to; ++r) {
            const double* in = values.data() + grid.at(r, 0);
            for (int32_t c = 0; c < nc; ++c) {
                double v = 0.0;
                for (int32_t k = -reach; k <= reach; ++k)
                    v += taps[static_cast<size_t>(k + reach)] * in[mirrored(c + k, nc)];
                across[grid.at(r, c)] = v;
            }
        }
    });
    in_bands(nr, count, [&](int32_t, int32_t from, int32_t to) {
        for (int32_t r = from; r < to; ++r) {
            double* out = blurred.data() + grid.at(r, 0);
            for (int32_t k = -reach; k <= reach; ++k) {
                const double w = taps[static_cast<size_t>(k + reach)];
                const double* in = across.data() + grid.at(mirrored(r + k, nr), 0);
                for (int32_t c = 0; c < nc; ++c)
                    out[c] += w * in[c];
            }
        }
    });
    return blurred;
}

// The light of each cell: its broad trend times the blurred rest, and that again times the
// blurred rest of what it leaves. The second pass takes out what the first one's blur flattened
// of the light (its error falls from 1 - g to (1 - g)^2 at a frequency the Gaussian keeps g of),
// while detail far finer than the radius stays as it was.
std::vector<double> cell_light(const Grid& grid, const std::vector<uint64_t>& sums, double sigma) {
    const std::vector<double> means = cell_means(grid, sums);
    std::vector<double> light = broad_trend(grid, means);
    std::vector<double> rest(means.size());
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < rest.size(); ++i)
            rest[i] = means[i] / light[i];
        const std::vector<double> blurred = blur_cells(grid, rest, sigma);
        for (size_t i = 0; i < light.size(); ++i)
            light[i] *= blurred[i];
    }
    return light;
}

// The gain of each cell's centre: the picture's mean luminance over the light there, scaled so
// that the evened picture keeps the mean (its luminance over the light averages near 1, not 1).
std::vector<float> cell_gains(const Grid& grid, const std::vector<uint64_t>& sums,
                              const std::vector<double>& light) {
    double total = 0.0, evened = 0.0;
    for (size_t i = 0; i < sums.size(); ++i) {
        total += static_cast<double>(sums[i]);
        evened += static_cast<double>(sums[i]) / std::max(light[i], kDarkest);
    }
    const double scale = evened > 0.0 ? total / evened : 1.0;
    std::vector<float> gains(grid.cells());
    for (size_t i = 0; i < gains.size(); ++i)
        gains[i] = static_cast<float>(scale / std::max(light[i], kDarkest));
    return gains;
}

// Gains are applied in 16.16 fixed point, below 256 so that a byte times a gain fits 32 bits.
constexpr float kOne = 65536.0f;
constexpr float kMostGain = 16777215.0f;  // 2^24 - 1, just below 256 in 16.16

// Multiplies picture rows [from, to) by their gains, interpolated between the cells' centres:
// row takes the gains of one row at the centres; between two centres along it, each sample's gain
// is a + (b - a) * upper, upper being its pixel's weight (upper holds it per sample). Of C
// samples a pixel, the colour ones (Colours) are evened and any other (alpha) is copied.
template <typename T, int C, int Colours>
[[gnu::always_inline]] inline void apply_gains_of(const Grid& grid, const std::vector<float>& gains,
                                                  const std::vector<float>& upper3,
                                                  const uint8_t* s, ptrdiff_t s_step, uint8_t* d,
                                                  ptrdiff_t d_step, int32_t from, int32_t to,
                                                  std::vector<float>& row) {
    // A 16-bit sample times a gain needs 64 bits.
    using Product = std::conditional_t<sizeof(T) == 1, uint32_t, uint64_t>;
    constexpr Product kMost = sizeof(T) == 1 ? 255 : 65535;
    const GridAxis& columns = grid.columns;
    const int32_t nc = columns.cells();
    for (int32_t y = from; y < to; ++y) {
        const int32_t r = grid.rows.low[static_cast<size_t>(y)];
        const float t = grid.rows.upper[static_cast<size_t>(y)];
        const float* lower = gains.data() + grid.at(r, 0);
        const float* upper = gains.data() + grid.at(grid.rows.next(r), 0);
        for (int32_t c = 0; c < nc; ++c)
            row[static_cast<size_t>(c)] = lower[c] + t * (upper[c] - lower[c]);
        // Distinct buffers: told so, the compiler runs the loop below on whole vectors.
        const T* __restrict in = reinterpret_cast<const T*>(s + static_cast<ptrdiff_t>(y) * s_step);
        T* __restrict out = reinterpret_cast<T*>(d + static_cast<ptrdiff_t>(y) * d_step);
        const float* __restrict weight = upper3.data();
        for (int32_t c = 0; c < nc; ++c) {
            const float a = row[static_cast<size_t>(c)] * kOne + 0.5f;
            const float b = row[static_cast<size_t>(columns.next(c))] * kOne + 0.5f;
            const int32_t end = C * columns.span[static_cast<size_t>(c) + 1];
            for (int32_t i = C * columns.span[static_cast<size_t>(c)]; i < end; ++i) {
                if (C != Colours && i % C >= Colours) {
                    out[i] = in[i];
                    continue;
                }
                const float gain = std::min(a + weight[i] * (b - a), kMostGain);
                const auto fixed = static_cast<uint32_t>(static_cast<int32_t>(gain));
                const Product v = (Product{in[i]} * fixed + (1u << 15)) >> 16;
                out[i] = static_cast<T>(v > kMost ? kMost : v);
            }
        }
    }
}

__attribute__((target_clones("avx2", "default"))) void apply_gains(
    const Grid& grid, const std::vector<float>& gains, const std::vector<float>& upper3,
    const uint8_t* s, ptrdiff_t s_step, uint8_t* d, ptrdiff_t d_step, int32_t from, int32_t to,
    std::vector<float>& row) {
    apply_gains_of<uint8_t, 3, 3>(grid, gains, upper3, s, s_step, d, d_step, from, to, row);
}

// Evens rows of C samples a pixel of type T, of which the first Colours carry the luminance
// weights given (their order in the pixel); sum and apply are the passes over the pixels.
template <typename T, int C, int Colours, typename Sum, typename Apply>
void even_rows_of(uint8_t* d, ptrdiff_t d_step, const uint8_t* s, ptrdiff_t s_step, Size size,
                  int32_t radius, const uint32_t (&luminance)[Colours], Sum sum, Apply apply) {
    const auto pixels = static_cast<double>(size.width) * size.height;
    const int32_t cell =
        std::max({1, radius / 4, static_cast<int32_t>(std::ceil(std::sqrt(pixels / kMostCells)))});
    const int32_t count = band_count(size.width, size.height);
    Grid grid;
    std::vector<uint64_t> sums;
    std::vector<std::vector<float>> row(static_cast<size_t>(count));
    std::vector<uint32_t> weights;
    std::vector<float> upper3;
    try {
        grid = {plan_axis(size.width, cell), plan_axis(size.height, cell)};
        sums.resize(grid.cells());
        for (auto& gains : row)
            gains.resize(static_cast<size_t>(grid.columns.cells()));
        for (int32_t x = 0; x < size.width; ++x) {
            weights.insert(weights.end(), luminance, luminance + Colours);
            weights.insert(weights.end(), C - Colours, 0);
            upper3.insert(upper3.end(), C, grid.columns.upper[static_cast<size_t>(x)]);
        }
    } catch (const std::bad_alloc&) {
        throw_system_code(ENOMEM);
    }
    // Each band sums whole rows of cells, so no two bands add into one cell.
    const auto& edges = grid.rows.edges;
    in_bands(grid.rows.cells(), count, [&](int32_t, int32_t from, int32_t to) {
        sum(grid, weights, s, s_step, edges[static_cast<size_t>(from)],
            edges[static_cast<size_t>(to)], sums.data());
    });
    // The light is told in levels of 8-bit samples, whatever the depth.
    if constexpr (sizeof(T) == 2) {
        for (uint64_t& cell_sum : sums)
            cell_sum = (cell_sum + 128) / 257;
    }
    // The cells' box and the linear interpolation between their centres widen the blur by
    // cell^2 / 12 and cell^2 / 6 in variance; the grid's own Gaussian makes up the rest.
    const double sigma =
        std::sqrt(std::max(0.0, static_cast<double>(radius) * radius - 0.25 * cell * cell)) / cell;
    const std::vector<float> gains = cell_gains(grid, sums, cell_light(grid, sums, sigma));
    in_bands(size.height, count, [&](int32_t b, int32_t from, int32_t to) {
        apply(grid, gains, upper3, s, s_step, d, d_step, from, to, row[static_cast<size_t>(b)]);
    });
}

void even_rows(uint8_t* d, int32_t d_step, const uint8_t* s, int32_t s_step, Size size,
               int32_t radius) {
    static constexpr uint32_t kBgr[3] = {kBlue, kGreen, kRed};
    even_rows_of<uint8_t, 3, 3>(d, d_step, s, s_step, size, radius, kBgr, sum_cells, apply_gains);
}

// A deep picture's colour, its samples red, green, blue, then alpha where it has it.
template <typename T, int C>
void even_deep(DeepPicture& to, const DeepPicture& from, int32_t radius) {
    static constexpr uint32_t kRgb[3] = {kRed, kGreen, kBlue};
    const auto step = static_cast<ptrdiff_t>(from.row_bytes());
    even_rows_of<T, C, 3>(
        to.row(0), step, from.row(0), step, from.size(), radius, kRgb,
        [](const Grid& grid, const std::vector<uint32_t>& weights, const uint8_t* s,
           ptrdiff_t s_step, int32_t first, int32_t end,
           uint64_t* sums) { sum_cells_of<T, C>(grid, weights, s, s_step, first, end, sums); },
        [](const Grid& grid, const std::vector<float>& gains, const std::vector<float>& upper3,
           const uint8_t* s, ptrdiff_t s_step, uint8_t* d, ptrdiff_t d_step, int32_t first,
           int32_t end, std::vector<float>& row) {
            apply_gains_of<T, C, 3>(grid, gains, upper3, s, s_step, d, d_step, first, end, row);
        });
}

}  // namespace

int32_t default_light_radius(int32_t width, int32_t height) {
    return std::max(1, std::min(width, height) / 8);
}

void even_light(Surface& to, Surface& from, int32_t radius) {
    if (to.get_format() != PixelFormat::Rgb24 || from.get_format() != PixelFormat::Rgb24) {
        throw_error(Text::ru("COPY: неподдерживаемый тип изображения"), "SURF");
    }
    const Size size = from.get_size();
    if (radius <= 0) radius = default_light_radius(size.width, size.height);
    with_locked_pixels(to, {0, 0, size.width, size.height}, from, {0, 0, size.width, size.height},
                       [&](uint8_t* d, int32_t d_step, const uint8_t* s, int32_t s_step) {
                           even_rows(d, d_step, s, s_step, size, radius);
                       });
}

DeepPicture even_light(const DeepPicture& from, int32_t radius) {
    const DeepFormat format = from.format();
    DeepPicture to(format, from.size());
    if (radius <= 0) radius = default_light_radius(from.size().width, from.size().height);
    with_sample_type(format, [&]<typename T>(const T*) {
        if (format.channels == 4) {
            even_deep<T, 4>(to, from, radius);
        } else {
            even_deep<T, 3>(to, from, radius);
        }
    });
    return to;
}

}  // namespace tilomat
