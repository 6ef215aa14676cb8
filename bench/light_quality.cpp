// How well evening out the light keeps a tile from repeating its light, measured on textures made
// here: each is lit unevenly (a light falling from one corner, times a vignette), tiled at its
// own size with 15 % overlaps without and with the light evened, and measured on the luminance:
//
// - Repeat: the tile laid edge to edge (taken periodically), blurred with a Gaussian of a sixth
//   of its shorter side: standard deviation over mean. The light's pattern repeating with the
//   tile. Aims: at most 1.5 x the evenly lit texture's tile, under half the tile made without.
// - Detail: the standard deviation of the fine detail (the luminance minus its Gaussian of
//   sigma 2) over the local mean (its Gaussian of sigma 24), the evened tile's over the evenly lit
//   texture's. Aim: 0.85 to 1.15.
//
// light_quality [SHARE...]: with shares, the light radius is the shorter side over each share in
// turn; without, the program's default. Prints one line per texture and light, and the worst
// figures; exits 1 when an aim is missed.
// light_quality --lit FILE: writes the first texture under the second light to FILE (a BMP, or a
// PNG when the name ends in .png), for the README's example.

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "raster/memory_surface.h"
#include "tile/even_light.h"
#include "tile/tile_file.h"
#include "tile/tile_surfaces.h"

namespace tilomat {
namespace {

// ---- textures ---------------------------------------------------------------------------------

struct Rgb {
    double r, g, b;
};

uint32_t hash(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(y) * 0xd8163841u ^
                 seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return h ^ (h >> 15);
}

double unit(uint32_t h) {
    return (h & 0xFFFFFF) / double{0x1000000};
}

// Smooth value noise in 0..1 with cells of the given size.
double value_noise(double x, double y, double cell, uint32_t seed) {
    x /= cell;
    y /= cell;
    const auto ix = static_cast<int32_t>(std::floor(x)), iy = static_cast<int32_t>(std::floor(y));
    const double fx = x - ix, fy = y - iy;
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double a = unit(hash(ix, iy, seed)), b = unit(hash(ix + 1, iy, seed));
    const double c = unit(hash(ix, iy + 1, seed)), d = unit(hash(ix + 1, iy + 1, seed));
    return a + (b - a) * sx + (c - a) * sy + (a - b - c + d) * sx * sy;
}

// Octaves of value noise from cells of `coarse` pixels down to 2: detail at every scale.
double fbm(double x, double y, double coarse, uint32_t seed) {
    double sum = 0, weight = 0, amplitude = 1;
    for (double cell = coarse; cell >= 2; cell /= 2, amplitude *= 0.6) {
        sum += amplitude * value_noise(x, y, cell, seed++);
        weight += amplitude;
    }
    return sum / weight;
}

// The nearest and second nearest of jittered points on a grid of the given spacing.
void voronoi(double x, double y, double spacing, uint32_t seed, double& d1, double& d2,
             uint32_t& id) {
    const auto cx = static_cast<int32_t>(std::floor(x / spacing));
    const auto cy = static_cast<int32_t>(std::floor(y / spacing));
    d1 = d2 = 1e9;
    for (int32_t j = cy - 1; j <= cy + 1; ++j) {
        for (int32_t i = cx - 1; i <= cx + 1; ++i) {
            const double px = (i + unit(hash(i, j, seed))) * spacing;
            const double py = (j + unit(hash(i, j, seed + 1))) * spacing;
            const double d = std::hypot(x - px, y - py);
            if (d < d1) {
                d2 = d1;
                d1 = d;
                id = hash(i, j, seed + 2);
            } else if (d < d2) {
                d2 = d;
            }
        }
    }
}

Rgb stones(double x, double y) {
    double d1 = 0, d2 = 0;
    uint32_t id = 0;
    voronoi(x, y, 46, 7, d1, d2, id);
    const double grain = fbm(x, y, 16, 11);
    const double tone = 0.55 + 0.35 * unit(id) + 0.3 * (grain - 0.5);
    const double mortar = std::clamp((d2 - d1) / 5.0, 0.0, 1.0);
    const double m = 0.35 + 0.65 * mortar;
    return {tone * m * 0.95, tone * m * 0.85, tone * m * 0.7};
}

Rgb wood(double x, double y) {
    const double warp = 30 * fbm(x, y, 64, 21);
    const double rings = 0.5 + 0.5 * std::sin((x * 0.9 + warp + 8 * fbm(x, y, 8, 31)) * 0.35);
    const double fibre = fbm(x * 0.2, y * 3, 8, 41);
    const double v = 0.45 + 0.3 * rings + 0.25 * (fibre - 0.5);
    return {v * 0.9, v * 0.62, v * 0.38};
}

Rgb grass(double x, double y) {
    // Blades: thin vertical streaks of noise squeezed across, in greens and yellows.
    const double blade = fbm(x * 3, y * 0.25, 16, 51);
    const double tint = fbm(x, y, 32, 61);
    const double shade = std::pow(blade, 1.6);
    return {0.15 + 0.5 * shade * tint, 0.25 + 0.65 * shade, 0.08 + 0.2 * shade * (1 - tint)};
}

Rgb bricks(double x, double y) {
    const double row = std::floor(y / 32);
    const double bx = x + (std::fmod(row, 2.0) != 0 ? 36 : 0);
    const double col = std::floor(bx / 72);
    const double u = bx - col * 72, v = y - row * 32;
    const bool joint = u < 5 || v < 5;
    const double speck = fbm(x, y, 8, 71);
    const uint32_t id = hash(static_cast<int32_t>(col), static_cast<int32_t>(row), 81);
    if (joint) return {0.62 + 0.2 * speck, 0.6 + 0.2 * speck, 0.55 + 0.2 * speck};
    const double tone = 0.5 + 0.25 * unit(id) + 0.3 * (speck - 0.5);
    return {tone * 0.8, tone * 0.36, tone * 0.25};
}

Rgb fabric(double x, double y) {
    const double warp = 0.5 + 0.5 * std::sin(x * 1.3), weft = 0.5 + 0.5 * std::sin(y * 1.3);
    const bool over = (static_cast<int32_t>(x / 4.8) + static_cast<int32_t>(y / 4.8)) % 2 == 0;
    const double thread = over ? warp : weft;
    const double fuzz = fbm(x, y, 8, 91);
    const double v = 0.35 + 0.45 * thread + 0.2 * (fuzz - 0.5);
    return {v * 0.35, v * 0.45, v * 0.85};
}

Rgb sand(double x, double y) {
    const double dune = fbm(x, y, 128, 101);
    const double grain = unit(hash(static_cast<int32_t>(x), static_cast<int32_t>(y), 111));
    const double v = 0.55 + 0.25 * (dune - 0.5) + 0.25 * (grain - 0.5);
    return {v * 0.95, v * 0.82, v * 0.6};
}

struct Texture {
    const char* name;
    Rgb (*colour)(double, double);
    int32_t width, height;
};

const Texture kTextures[] = {
    {"stones", stones, 512, 512}, {"wood", wood, 640, 480},     {"grass", grass, 512, 512},
    {"bricks", bricks, 576, 448}, {"fabric", fabric, 480, 480}, {"sand", sand, 640, 400},
};

// ---- light ------------------------------------------------------------------------------------

// A light falling from one corner (0 to 3), times a vignette. The corner's light dims linearly
// by `fall` towards the far corner, or, for a lamp at `lamp` diagonals above the corner, by the
// inverse square and the angle of incidence. The vignette darkens the corners by `vignette`
// (a quadratic fall), or by the cos^4 law of a lens of focal length `focal` half-diagonals.
struct Light {
    const char* name;
    int32_t corner;
    double fall, lamp, vignette, focal;

    double at(double u, double v) const {  // u, v in 0..1
        const double cu = corner & 1 ? 1 - u : u, cv = corner & 2 ? 1 - v : v;
        const double d = std::hypot(cu, cv) / std::sqrt(2.0);
        const double source =
            lamp > 0 ? std::pow(lamp * lamp / (lamp * lamp + d * d), 1.5) : 1 - fall * d;
        const double r2 = ((u - 0.5) * (u - 0.5) + (v - 0.5) * (v - 0.5)) * 2;
        const double lens = focal > 0 ? std::pow(1 + r2 / (focal * focal), -2) : 1 - vignette * r2;
        return source * lens;
    }
};

const Light kLights[] = {
    {"corner0 .5 vig .3", 0, 0.5, 0, 0.3, 0}, {"corner1 .7 vig .2", 1, 0.7, 0, 0.2, 0},
    {"corner2 .3 vig .5", 2, 0.3, 0, 0.5, 0}, {"corner3 .6 vig .4", 3, 0.6, 0, 0.4, 0},
    {"lamp0 1.2 cos4 1", 0, 0, 1.2, 0, 1.0},  {"lamp3 .8 vig .3", 3, 0, 0.8, 0.3, 0},
};

uint8_t byte(double v) {
    return static_cast<uint8_t>(std::clamp(std::lround(v * 255), 0L, 255L));
}

// The texture, lit by light (evenly without one), into s.
void paint(MemorySurface& s, const Texture& t, const Light* light) {
    s.reshape(PixelFormat::Rgb24, t.width, t.height);
    uint8_t* p = s.lock();
    const int32_t row = stride(PixelFormat::Rgb24, t.width);
    for (int32_t y = 0; y < t.height; ++y) {
        for (int32_t x = 0; x < t.width; ++x) {
            const Rgb c = t.colour(x, y);
            const double l = light ? light->at((x + 0.5) / t.width, (y + 0.5) / t.height) : 1.0;
            uint8_t* px = p + y * row + 3 * x;
            px[0] = byte(c.b * l);
            px[1] = byte(c.g * l);
            px[2] = byte(c.r * l);
        }
    }
    s.unlock();
}

// ---- measures ---------------------------------------------------------------------------------

struct Plane {
    int32_t w, h;
    std::vector<double> v;
    double& at(int32_t x, int32_t y) { return v[static_cast<size_t>(y) * w + x]; }
};

// The tile's luminance, from its 24-bit rows.
Plane luminance(MemorySurface& tile) {
    const Size size = tile.get_size();
    Plane out{size.width, size.height, std::vector<double>(size_t(size.width) * size.height)};
    const uint8_t* p = tile.lock();
    const int32_t row = stride(PixelFormat::Rgb24, size.width);
    for (int32_t y = 0; y < size.height; ++y) {
        for (int32_t x = 0; x < size.width; ++x) {
            const uint8_t* px = p + y * row + 3 * x;
            out.at(x, y) = 0.114 * px[0] + 0.587 * px[1] + 0.299 * px[2];
        }
    }
    tile.unlock();
    return out;
}

void in_parallel(int32_t n, const std::function<void(int32_t)>& work) {
    const int32_t threads = static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (int32_t t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            for (int32_t i = t; i < n; i += threads)
                work(i);
        });
    }
    for (auto& th : pool)
        th.join();
}

// The plane blurred with a Gaussian, taken periodically: the tile laid edge to edge.
Plane blur(const Plane& in, double sigma) {
    const auto reach = static_cast<int32_t>(std::ceil(3.5 * sigma));
    std::vector<double> taps;
    double total = 0;
    for (int32_t k = -reach; k <= reach; ++k)
        total += taps.emplace_back(std::exp(-0.5 * k * k / (sigma * sigma)));
    for (double& t : taps)
        t /= total;
    const auto wrap = [](int32_t i, int32_t n) { return ((i % n) + n) % n; };
    Plane across = in, out = in;
    in_parallel(in.h, [&](int32_t y) {
        for (int32_t x = 0; x < in.w; ++x) {
            double s = 0;
            for (int32_t k = -reach; k <= reach; ++k)
                s += taps[size_t(k + reach)] * in.v[size_t(y) * in.w + wrap(x + k, in.w)];
            across.at(x, y) = s;
        }
    });
    in_parallel(in.h, [&](int32_t y) {
        for (int32_t x = 0; x < in.w; ++x) {
            double s = 0;
            for (int32_t k = -reach; k <= reach; ++k)
                s += taps[size_t(k + reach)] * across.v[size_t(wrap(y + k, in.h)) * in.w + x];
            out.at(x, y) = s;
        }
    });
    return out;
}

// The periodic blur's standard deviation by Parseval: the blurred tile's Fourier coefficients are
// the tile's times the Gaussian's, which falls below 1e-4 past 4 cycles per tile, so a few low
// frequencies give it exactly.
double repeat(const Plane& tile) {
    constexpr int32_t kReach = 6;
    constexpr double kPi = 3.14159265358979323846;
    const double sigma = std::min(tile.w, tile.h) / 6.0;
    using Complex = std::complex<double>;
    const auto twiddle = [&](int32_t k, int32_t i, int32_t n) {
        return std::polar(1.0, -2 * kPi * k * i / n);
    };
    // Per row, the low horizontal frequencies; then per frequency the low vertical ones.
    std::vector<Complex> rows(size_t(tile.h) * (2 * kReach + 1));
    in_parallel(tile.h, [&](int32_t y) {
        for (int32_t kx = -kReach; kx <= kReach; ++kx) {
            Complex sum = 0;
            for (int32_t x = 0; x < tile.w; ++x)
                sum += tile.v[size_t(y) * size_t(tile.w) + size_t(x)] * twiddle(kx, x, tile.w);
            rows[size_t(y) * (2 * kReach + 1) + size_t(kx + kReach)] = sum;
        }
    });
    const double pixels = double(tile.w) * tile.h;
    double mean = 0, variance = 0;
    for (int32_t ky = -kReach; ky <= kReach; ++ky) {
        for (int32_t kx = -kReach; kx <= kReach; ++kx) {
            Complex c = 0;
            for (int32_t y = 0; y < tile.h; ++y)
                c += rows[size_t(y) * (2 * kReach + 1) + size_t(kx + kReach)] *
                     twiddle(ky, y, tile.h);
            c /= pixels;
            if (kx == 0 && ky == 0) {
                mean = c.real();
                continue;
            }
            const double fx = kx / double(tile.w), fy = ky / double(tile.h);
            const double g = std::exp(-2 * kPi * kPi * sigma * sigma * (fx * fx + fy * fy));
            variance += std::norm(c) * g * g;
        }
    }
    return std::sqrt(variance) / mean;
}

double detail(const Plane& tile) {
    const Plane fine = blur(tile, 2), local = blur(tile, 24);
    std::vector<double> relative(tile.v.size());
    for (size_t i = 0; i < relative.size(); ++i)
        relative[i] = (tile.v[i] - fine.v[i]) / std::max(local.v[i], 1.0);
    double sum = 0, squares = 0;
    for (double x : relative)
        sum += x;
    const double mean = sum / double(relative.size());
    for (double x : relative)
        squares += (x - mean) * (x - mean);
    return std::sqrt(squares / double(relative.size()));
}

Plane tile_of(MemorySurface& source, bool equalize, int32_t radius) {
    const Size size = source.get_size();
    TileParameters p{size.width, size.height, (size.width * 15 + 50) / 100,
                     (size.height * 15 + 50) / 100};
    p.equalize = equalize;
    p.equalize_radius = radius;
    TileSurfaces t;
    t.generate_tile(source, p);
    return luminance(t.tile_surface);
}

struct Worst {
    double repeat_over_even = 0, repeat_over_off = 0, detail_low = 9, detail_high = 0;
};

bool run(int32_t share) {
    std::printf("light radius: %s\n",
                share > 0 ? ("shorter side / " + std::to_string(share)).c_str() : "default");
    std::printf("%-7s %-18s %7s %7s %7s %9s %8s %7s\n", "texture", "light", "even", "without",
                "with", "with/even", "with/out", "detail");
    Worst worst;
    for (const Texture& t : kTextures) {
        const int32_t radius = share > 0 ? std::min(t.width, t.height) / share : 0;
        MemorySurface even, lit;
        paint(even, t, nullptr);
        const Plane even_tile = tile_of(even, false, 0);
        const double even_repeat = repeat(even_tile), even_detail = detail(even_tile);
        for (const Light& light : kLights) {
            paint(lit, t, &light);
            const double off = repeat(tile_of(lit, false, 0));
            const Plane on_tile = tile_of(lit, true, radius);
            const double on = repeat(on_tile), kept = detail(on_tile) / even_detail;
            std::printf("%-7s %-18s %7.4f %7.4f %7.4f %9.2f %8.2f %7.3f\n", t.name, light.name,
                        even_repeat, off, on, on / even_repeat, on / off, kept);
            worst.repeat_over_even = std::max(worst.repeat_over_even, on / even_repeat);
            worst.repeat_over_off = std::max(worst.repeat_over_off, on / off);
            worst.detail_low = std::min(worst.detail_low, kept);
            worst.detail_high = std::max(worst.detail_high, kept);
        }
    }
    std::printf(
        "worst: repeat %.2f x even (aim <= 1.5), %.2f x without (aim < 0.5), detail %.3f..%.3f "
        "(aim 0.85..1.15)\n\n",
        worst.repeat_over_even, worst.repeat_over_off, worst.detail_low, worst.detail_high);
    return worst.repeat_over_even <= 1.5 && worst.repeat_over_off < 0.5 &&
           worst.detail_low >= 0.85 && worst.detail_high <= 1.15;
}

}  // namespace
}  // namespace tilomat

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--lit") {
        tilomat::MemorySurface lit;
        tilomat::paint(lit, tilomat::kTextures[0], &tilomat::kLights[1]);
        tilomat::write_tile_file(argv[2], lit);
        return 0;
    }
    bool met = true;
    if (argc < 2) met = tilomat::run(0);
    for (int i = 1; i < argc; ++i)
        met = tilomat::run(std::atoi(argv[i])) && met;
    return met ? 0 : 1;
}
