// Measures what a blend mode does to the texture in the overlap bands, on the tile laid 2 x 2:
// double image, contrast kept, new lines and the seam at the borders, for every texture of
// textures.h at overlaps of 10, 20 and 30 % of each side. Prints each case, then the median
// and the worst of each measure per mode. Beside the modes, "none" is the source merely cut to
// the tile's size: the texture's own contrast and edges where the bands would be, and the seam
// there is without a blend.
//
//   blend_quality [SIZE]                  the table (default SIZE 512: SIZE x SIZE sources)
//   blend_quality --write NAME SIZE FILE  writes a texture as a picture file (BMP, or PNG)

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "textures.h"
#include "tile/tile_file.h"
#include "tile/tile_blend.h"

namespace tilomat {
namespace {

// Three float channels per pixel, rows in the picture's order.
struct Planes {
    int32_t w = 0, h = 0;
    std::vector<float> v;
    float& at(int32_t x, int32_t y, int32_t k) {
        return v[static_cast<size_t>((y * w + x) * 3 + k)];
    }
    float at(int32_t x, int32_t y, int32_t k) const {
        return v[static_cast<size_t>((y * w + x) * 3 + k)];
    }
};

Planes planes(const uint8_t* bytes, int32_t stride, int32_t w, int32_t h) {
    Planes p{w, h, std::vector<float>(static_cast<size_t>(w * h * 3))};
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            for (int32_t k = 0; k < 3; ++k)
                p.at(x, y, k) = bytes[static_cast<size_t>(y * stride + 3 * x + k)];
        }
    }
    return p;
}

// The picture minus its Gaussian of sigma 8: periodic for a tile, edges repeated for a source.
Planes detail(const Planes& in, bool periodic) {
    constexpr int32_t kReach = 24;
    std::vector<float> kernel(2 * kReach + 1);
    float total = 0;
    for (int32_t i = -kReach; i <= kReach; ++i)
        total += kernel[static_cast<size_t>(i + kReach)] =
            std::exp(-0.5f * static_cast<float>(i * i) / 64.0f);
    for (float& k : kernel)
        k /= total;
    const auto index = [periodic](int32_t i, int32_t n) {
        return periodic ? ((i % n) + n) % n : std::clamp(i, 0, n - 1);
    };
    Planes across = in, out = in;
    for (int32_t y = 0; y < in.h; ++y) {
        for (int32_t x = 0; x < in.w; ++x) {
            for (int32_t k = 0; k < 3; ++k) {
                float s = 0;
                for (int32_t i = -kReach; i <= kReach; ++i)
                    s += kernel[static_cast<size_t>(i + kReach)] * in.at(index(x + i, in.w), y, k);
                across.at(x, y, k) = s;
            }
        }
    }
    for (int32_t y = 0; y < in.h; ++y) {
        for (int32_t x = 0; x < in.w; ++x) {
            for (int32_t k = 0; k < 3; ++k) {
                float s = 0;
                for (int32_t i = -kReach; i <= kReach; ++i)
                    s += kernel[static_cast<size_t>(i + kReach)] *
                         across.at(x, index(y + i, in.h), k);
                out.at(x, y, k) = in.at(x, y, k) - s;
            }
        }
    }
    return out;
}

struct Measures {
    double ghost, contrast, new_line, seam;
};

struct Case {
    const Planes& source;  // the source's detail
    const Planes& tile;    // the tile's pixels
    const Planes& tile_detail;
    TileParameters p;
    int32_t ow() const { return p.W - p.X; }
    int32_t oh() const { return p.H - p.Y; }
    bool in_band(int32_t x, int32_t y) const { return x < p.X - 1 || y < p.Y - 1; }
};

// Fits the tile's detail in each 9 x 9 window of a band as a A + b B, A and B the two source
// patches meeting there, and weighs 2 min(eA, eB) / (eA + eB) by the window's energy.
double ghost(const Case& c) {
    double weighted = 0, energy = 0;
    const auto window = [&](int32_t cx, int32_t cy, int32_t bx, int32_t by) {
        double aa = 0, bb = 0, ab = 0, ta = 0, tb = 0;
        for (int32_t y = cy - 4; y <= cy + 4; ++y) {
            for (int32_t x = cx - 4; x <= cx + 4; ++x) {
                for (int32_t k = 0; k < 3; ++k) {
                    const double a = c.source.at(x, y, k), b = c.source.at(x + bx, y + by, k);
                    const double t = c.tile_detail.at(x, y, k);
                    aa += a * a, bb += b * b, ab += a * b, ta += t * a, tb += t * b;
                }
            }
        }
        const double det = aa * bb - ab * ab;
        if (det <= 1e-9 * aa * bb || aa <= 0 || bb <= 0) return;
        const double alpha = (ta * bb - tb * ab) / det, beta = (tb * aa - ta * ab) / det;
        const double ea = alpha * alpha * aa, eb = beta * beta * bb;
        if (ea + eb <= 0) return;
        weighted += 2 * std::min(ea, eb);
        energy += ea + eb;
    };
    // The side band beyond the corner, its partner OW columns right; the foot band likewise.
    for (int32_t y = std::max(c.p.Y - 1, 4); y + 4 < c.oh(); y += 2) {
        for (int32_t x = 4; x + 4 < std::min(c.p.X - 1, c.ow()); x += 2)
            window(x, y, c.ow(), 0);
    }
    for (int32_t y = 4; y + 4 < std::min(c.p.Y - 1, c.oh()); y += 2) {
        for (int32_t x = std::max(c.p.X - 1, 4); x + 4 < c.ow(); x += 2)
            window(x, y, 0, c.oh());
    }
    return energy > 0 ? weighted / energy : 0;
}

double contrast(const Case& c) {
    double ratio = 0;
    for (int32_t k = 0; k < 3; ++k) {
        double s[2] = {}, ss[2] = {}, n[2] = {};
        for (int32_t y = 0; y < c.oh(); ++y) {
            for (int32_t x = 0; x < c.ow(); ++x) {
                const int b = c.in_band(x, y);
                const double v = c.tile_detail.at(x, y, k);
                s[b] += v, ss[b] += v * v, n[b] += 1;
            }
        }
        const auto deviation = [&](int b) {
            return std::sqrt(ss[b] / n[b] - (s[b] / n[b]) * (s[b] / n[b]));
        };
        ratio += deviation(1) / deviation(0) / 3;
    }
    return ratio;
}

double gray(const Planes& t, int32_t x, int32_t y) {
    x = (x + t.w) % t.w, y = (y + t.h) % t.h;
    return (t.at(x, y, 0) + t.at(x, y, 1) + t.at(x, y, 2)) / 3;
}

// Strong edges in the bands beyond the rate outside them, per pixel of band length.
double new_line(const Case& c) {
    std::vector<double> outside;
    std::vector<double> band;
    for (int32_t y = 0; y < c.oh(); ++y) {
        for (int32_t x = 0; x < c.ow(); ++x) {
            const double gx = gray(c.tile, x + 1, y) - gray(c.tile, x - 1, y);
            const double gy = gray(c.tile, x, y + 1) - gray(c.tile, x, y - 1);
            (c.in_band(x, y) ? band : outside).push_back(std::hypot(gx, gy));
        }
    }
    const auto nth =
        outside.begin() + static_cast<ptrdiff_t>(0.995 * static_cast<double>(outside.size()));
    std::nth_element(outside.begin(), nth, outside.end());
    const double strong = *nth;
    const auto count =
        std::count_if(band.begin(), band.end(), [&](double g) { return g > strong; });
    const double natural = 0.005 * static_cast<double>(band.size());
    const double length = (c.p.X > 1 ? c.oh() : 0) + (c.p.Y > 1 ? c.ow() : 0);
    return (static_cast<double>(count) - natural) / length;
}

// The mean step across the tile's borders against the mean step between neighbours inside.
double seam(const Case& c) {
    double across = 0, inside = 0;
    int64_t n_across = 0, n_inside = 0;
    for (int32_t y = 0; y < c.oh(); ++y) {
        for (int32_t x = 0; x < c.ow(); ++x) {
            for (int32_t k = 0; k < 3; ++k) {
                const double v = c.tile.at(x, y, k);
                const double right = std::abs(c.tile.at((x + 1) % c.ow(), y, k) - v);
                const double up = std::abs(c.tile.at(x, (y + 1) % c.oh(), k) - v);
                if (x + 1 == c.ow()) {
                    across += right, ++n_across;
                } else {
                    inside += right, ++n_inside;
                }
                if (y + 1 == c.oh()) {
                    across += up, ++n_across;
                } else {
                    inside += up, ++n_inside;
                }
            }
        }
    }
    return (across / static_cast<double>(n_across)) / (inside / static_cast<double>(n_inside));
}

Measures measure(const Picture& source, const Planes& source_detail, const TileParameters& p,
                 bool blend) {
    const int32_t ow = p.W - p.X, oh = p.H - p.Y;
    std::vector<uint8_t> tile(static_cast<size_t>(3 * ow * oh));
    if (blend) {
        blend_tile(source.bytes.data(), source.stride(), p, tile.data(), 3 * ow);
    } else {
        for (int32_t r = 0; r < oh; ++r)
            std::memcpy(tile.data() + static_cast<size_t>(3 * ow * r),
                        source.bytes.data() + static_cast<size_t>(r * source.stride()),
                        static_cast<size_t>(3 * ow));
    }
    const Planes t = planes(tile.data(), 3 * ow, ow, oh);
    const Planes td = detail(t, true);
    const Case c{source_detail, t, td, p};
    return {ghost(c), contrast(c), new_line(c), seam(c)};
}

int write_texture(const std::string& name, int32_t size, const std::string& file) {
    const Picture p = make_texture(name, size, size);
    write_tile_bands(file, {size, size}, [&](int32_t first, int32_t end, uint8_t* rows, int32_t stride) {
        for (int32_t r = first; r < end; ++r)
            std::memcpy(rows + static_cast<ptrdiff_t>(r - first) * stride,
                        p.bytes.data() + static_cast<size_t>(r * p.stride()),
                        static_cast<size_t>(p.stride()));
    });
    return 0;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 == 1 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

int run(int32_t size) {
    const char* const kModes[] = {"linear", "cut", "none"};
    std::vector<Measures> results[3];
    std::printf("%-8s %4s %-6s %7s %9s %9s %6s\n", "texture", "ovl", "blend", "double", "contrast",
                "new line", "seam");
    for (const std::string& name : texture_names()) {
        const Picture source = make_texture(name, size, size);
        const Planes source_detail =
            detail(planes(source.bytes.data(), source.stride(), size, size), false);
        for (int32_t percent : {10, 20, 30}) {
            for (int mode = 0; mode < 3; ++mode) {
                TileParameters p{size, size, size * percent / 100, size * percent / 100};
                p.blend = mode == 1 ? BlendMode::Cut : BlendMode::Linear;
                const Measures m = measure(source, source_detail, p, mode < 2);
                results[mode].push_back(m);
                std::printf("%-8s %3d%% %-6s %7.3f %9.3f %9.3f %6.3f\n", name.c_str(), percent,
                            kModes[mode], m.ghost, m.contrast, m.new_line, m.seam);
            }
        }
    }
    std::printf(
        "\n| Blend | Double image | Contrast kept | New line | Seam at the borders |\n"
        "|---|---|---|---|---|\n");
    for (int mode = 0; mode < 3; ++mode) {
        const auto column = [&](double Measures::*field) {
            std::vector<double> v;
            for (const Measures& m : results[mode])
                v.push_back(m.*field);
            return v;
        };
        const auto ghosts = column(&Measures::ghost), contrasts = column(&Measures::contrast);
        const auto lines = column(&Measures::new_line), seams = column(&Measures::seam);
        std::printf(
            "| %s | %.3f (worst %.3f) | %.3f (worst %.3f) | %.3f (worst %.3f) | %.3f (worst %.3f) "
            "|\n",
            kModes[mode], median(ghosts), *std::max_element(ghosts.begin(), ghosts.end()),
            median(contrasts), *std::min_element(contrasts.begin(), contrasts.end()), median(lines),
            *std::max_element(lines.begin(), lines.end()), median(seams),
            *std::max_element(seams.begin(), seams.end()));
    }
    return 0;
}

}  // namespace
}  // namespace tilomat

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--write") == 0)
        return tilomat::write_texture(argv[2], std::atoi(argv[3]), argv[4]);
    return tilomat::run(argc == 2 ? std::atoi(argv[1]) : 512);
}
