/*
 * Computes test pictures pixel by pixel from arithmetic. make_texture hands the size to the
 * painter of the given name; the painter passes shade a function that turns a pixel's position
 * into a colour, and shade packs the results into bytes. Irregularity comes from lattice, a hash
 * that value_noise and fbm build on, and in leaves and gravel also from a generator with a
 * constant seed. Each painter ends by multiplying with light.
 */
#include "textures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <stdexcept>

namespace tilomat {

namespace {

// Channels run from 0 to 255 but may overshoot while a painter works; shade limits them at the
// end. Blue comes first, as in the picture's bytes.
struct Colour {
    float b, g, r;
};

Colour mix(Colour a, Colour b, float t) {
    return {a.b + (b.b - a.b) * t, a.g + (b.g - a.g) * t, a.r + (b.r - a.r) * t};
}

Colour scale(Colour c, float s) {
    return {c.b * s, c.g * s, c.r * s};
}

// Smooth value noise on a lattice of one unit, from a hash of the lattice points.
float lattice(int32_t x, int32_t y, uint32_t seed) {
    // Unsigned arithmetic lets negative coordinates and large products wrap instead of overflowing
    // a signed type.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

float value_noise(float x, float y, uint32_t seed) {
    // floor rather than a plain cast keeps the fractions in 0 to 1 left of zero too: x = -0.25
    // falls in cell -1 with tx 0.75.
    const float fx = std::floor(x), fy = std::floor(y);
    const auto ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
    const float tx = x - fx, ty = y - fy;
    // The weights flatten out at the lattice points, so neighbouring cells join without a crease:
    // t = 0.25 becomes 0.0625 * 2.5 = 0.156.
    const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    const float a = lattice(ix, iy, seed), b = lattice(ix + 1, iy, seed);
    const float c = lattice(ix, iy + 1, seed), d = lattice(ix + 1, iy + 1, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Fractal noise in 0..1: octaves of value noise, each twice as fine and half as strong.
float fbm(float x, float y, uint32_t seed, int32_t octaves) {
    float sum = 0, weight = 0.5f, total = 0;
    for (int32_t o = 0; o < octaves; ++o) {
        // Octaves read different seeds, and the step of 2.03 rather than 2 keeps their lattices
        // from lining up, which could show as a grid.
        sum += weight * value_noise(x, y, seed + static_cast<uint32_t>(o));
        total += weight;
        x *= 2.03f;
        y *= 2.03f;
        weight *= 0.5f;
    }
    // Dividing by the weights handed out keeps the result in 0 to 1: three octaves add up to
    // 0.875. At least one octave is needed, or this is 0 / 0.
    return sum / total;
}

// Light falling across the picture from one corner, so that tone changes over the whole of it.
float light(float x, float y, int32_t w, int32_t h, float strength) {
    // Brightest at the top right and darkest at the bottom left, y counting from the top: with
    // strength 0.7 the factor goes from about 1.35 down to 0.65.
    return 1.0f + strength * (0.6f * (x / static_cast<float>(w) - 0.5f) -
                              0.4f * (y / static_cast<float>(h) - 0.5f));
}

using Shader = std::function<Colour(float x, float y)>;

Picture shade(int32_t w, int32_t h, const Shader& shader) {
    Picture p{w, h, std::vector<uint8_t>(static_cast<size_t>(3 * w * h))};
    for (int32_t y = 0; y < h; ++y) {
        // Shaders count y from the top while the picture stores its bottom row first: with h = 3,
        // y = 0 lands in the last stored row, 2.
        uint8_t* row = p.bytes.data() + static_cast<size_t>(3 * w * (h - 1 - y));
        for (int32_t x = 0; x < w; ++x) {
            const Colour c = shader(static_cast<float>(x), static_cast<float>(y));
            row[3 * x] = static_cast<uint8_t>(std::clamp(c.b, 0.0f, 255.0f));
            row[3 * x + 1] = static_cast<uint8_t>(std::clamp(c.g, 0.0f, 255.0f));
            row[3 * x + 2] = static_cast<uint8_t>(std::clamp(c.r, 0.0f, 255.0f));
        }
    }
    return p;
}

// Irregular stones in mortar: the two nearest of jittered points give the stone and the joint.
Picture stones(int32_t w, int32_t h) {
    constexpr float kCell = 46;
    return shade(w, h, [=](float x, float y) {
        const float wx = x + 9 * fbm(x / 60, y / 60, 11, 3),
                    wy = y + 9 * fbm(x / 60, y / 60, 12, 3);
        const auto cx = static_cast<int32_t>(std::floor(wx / kCell));
        const auto cy = static_cast<int32_t>(std::floor(wy / kCell));
        float d1 = 1e9f, d2 = 1e9f;
        int32_t id_x = 0, id_y = 0;
        for (int32_t j = -1; j <= 1; ++j) {
            for (int32_t i = -1; i <= 1; ++i) {
                const float px =
                    (static_cast<float>(cx + i) + 0.15f + 0.7f * lattice(cx + i, cy + j, 1)) *
                    kCell;
                const float py =
                    (static_cast<float>(cy + j) + 0.15f + 0.7f * lattice(cx + i, cy + j, 2)) *
                    kCell;
                const float d = std::hypot(wx - px, wy - py);
                if (d < d1) {
                    d2 = d1;
                    d1 = d;
                    id_x = cx + i;
                    id_y = cy + j;
                } else if (d < d2) {
                    d2 = d;
                }
            }
        }
        // Zero where two points are equally near, growing towards the stone's middle. On the line
        // between points 40 apart, a pixel 15 from one and 25 from the other gets 5, its distance
        // from the border, and so a bevel of 5 / 6.
        const float edge = (d2 - d1) / 2;
        const float tint = lattice(id_x, id_y, 3);
        Colour stone = mix({120, 135, 150}, {70, 95, 130}, tint);
        stone = scale(stone, 0.75f + 0.5f * fbm(x / 9, y / 9, 4, 4));
        const float bevel = std::min(edge / 6, 1.0f);
        Colour c = scale(stone, 0.55f + 0.45f * bevel);
        if (edge < 2.5f) c = scale(Colour{95, 100, 105}, 0.6f + 0.5f * fbm(x / 3, y / 3, 5, 2));
        return scale(c, light(x, y, w, h, 0.7f));
    });
}

// Fallen leaves, one over another: each an ellipse with a vein, turned every way.
Picture leaves(int32_t w, int32_t h) {
    struct Leaf {
        float x, y, cos_a, sin_a, length, width;
        Colour colour;
    };
    std::mt19937 random(21);
    std::uniform_real_distribution<float> unit(0, 1);
    std::vector<Leaf> all;
    const int32_t count = w * h / 500;
    for (int32_t i = 0; i < count; ++i) {
        const float angle = unit(random) * 6.2832f;
        const Colour palette[] = {
            {40, 120, 90}, {30, 150, 170}, {25, 80, 140}, {50, 110, 60}, {20, 60, 110}};
        all.push_back({unit(random) * static_cast<float>(w), unit(random) * static_cast<float>(h),
                       std::cos(angle), std::sin(angle), 14 + 16 * unit(random),
                       6 + 6 * unit(random),
                       mix(palette[random() % 5], palette[random() % 5], unit(random))});
    }
    return shade(w, h, [=, all = std::move(all)](float x, float y) {
        Colour c = scale(Colour{30, 45, 60}, 0.6f + 0.6f * fbm(x / 5, y / 5, 7, 3));
        for (const Leaf& l : all) {
            const float dx = x - l.x, dy = y - l.y;
            if (std::abs(dx) > l.length || std::abs(dy) > l.length) continue;
            // The offset is turned into the leaf's own axes and divided by its half-axes, which
            // makes the outline the unit circle.
            const float u = (dx * l.cos_a + dy * l.sin_a) / l.length;
            const float v = (-dx * l.sin_a + dy * l.cos_a) / l.width;
            const float r = u * u + v * v;
            if (r > 1) continue;
            float s = 0.65f + 0.35f * (1 - r) + 0.15f * u;
            if (std::abs(v) < 0.08f) s *= 0.6f;
            if (std::abs(std::fmod(u * 5 + std::abs(v) * 3, 1.0f)) < 0.1f && std::abs(v) < 0.8f)
                s *= 0.8f;
            // No early exit: a later leaf replaces the colour, so the last one in the list lies on
            // top.
            c = scale(l.colour, s);
        }
        return scale(c, light(x, y, w, h, 0.5f));
    });
}

// Wood planks: grain lines bent by noise, knots, dark joints and a tone per plank.
Picture wood(int32_t w, int32_t h) {
    constexpr float kPlank = 70;
    return shade(w, h, [=](float x, float y) {
        const auto plank = static_cast<int32_t>(std::floor(y / kPlank));
        const float within = y - static_cast<float>(plank) * kPlank;
        // Slides each plank's noise along by up to 500 pixels, so neighbours do not continue each
        // other's grain.
        const float shift = lattice(plank, 0, 8) * 500;
        const float bend = 25 * fbm((x + shift) / 140, y / 60, 9, 4);
        const float ring =
            std::sin((within + bend) * 0.9f + 2 * fbm((x + shift) / 40, y / 8, 10, 3));
        const float grain = 0.5f + 0.5f * ring;
        Colour c = mix({40, 80, 130}, {70, 120, 175}, grain * (0.7f + 0.3f * lattice(plank, 1, 8)));
        c = scale(c, 0.85f + 0.3f * fbm(x / 2, y / 30, 13, 2));
        if (within < 2) c = scale(c, 0.35f);
        return scale(c, light(x, y, w, h, 0.8f));
    });
}

// Gravel: pebbles of every colour, lit from one side, packed on dark ground.
Picture gravel(int32_t w, int32_t h) {
    struct Pebble {
        float x, y, r;
        Colour colour;
    };
    std::mt19937 random(33);
    std::uniform_real_distribution<float> unit(0, 1);
    std::vector<Pebble> all;
    const int32_t count = w * h / 90;
    for (int32_t i = 0; i < count; ++i) {
        const float grey = 60 + 150 * unit(random);
        all.push_back({unit(random) * static_cast<float>(w),
                       unit(random) * static_cast<float>(h),
                       3 + 7 * unit(random),
                       {grey * (0.8f + 0.3f * unit(random)), grey * (0.8f + 0.3f * unit(random)),
                        grey * (0.8f + 0.4f * unit(random))}});
    }
    // One list per 16-pixel tile, the extra column and row taking the remainder: w = 100 needs
    // tiles 0 to 6. Pointers are taken only now that the vector has stopped growing, as a
    // reallocation would leave them dangling.
    std::vector<std::vector<const Pebble*>> grid(static_cast<size_t>((w / 16 + 1) * (h / 16 + 1)));
    for (const Pebble& p : all) {
        // A pebble is entered in each tile its bounding square touches, so a pixel needs just its
        // own tile's list. With x = 20 and r = 8 it spans 12 to 28, tiles 0 and 1.
        for (int32_t gy = std::max(0, static_cast<int32_t>((p.y - p.r) / 16));
             gy <= std::min(h / 16, static_cast<int32_t>((p.y + p.r) / 16)); ++gy) {
            for (int32_t gx = std::max(0, static_cast<int32_t>((p.x - p.r) / 16));
                 gx <= std::min(w / 16, static_cast<int32_t>((p.x + p.r) / 16)); ++gx)
                grid[static_cast<size_t>(gy * (w / 16 + 1) + gx)].push_back(&p);
        }
    }
    // The grid points into the storage of all, so all must travel along though the body never
    // reads it. Moving keeps that storage in place; a copy would leave the pointers at the old
    // one.
    return shade(w, h, [=, all = std::move(all), grid = std::move(grid)](float x, float y) {
        Colour c = scale(Colour{35, 40, 45}, 0.7f + 0.6f * fbm(x / 3, y / 3, 14, 2));
        for (const Pebble* p : grid[static_cast<size_t>(
                 static_cast<int32_t>(y) / 16 * (w / 16 + 1) + static_cast<int32_t>(x) / 16)]) {
            const float dx = (x - p->x) / p->r, dy = (y - p->y) / p->r;
            const float r = dx * dx + dy * dy;
            if (r > 1) continue;
            const float lit = 0.55f + 0.45f * std::sqrt(1 - r) - 0.25f * dx + 0.2f * dy;
            c = scale(p->colour, lit * (0.9f + 0.2f * value_noise(x / 1.5f, y / 1.5f, 15)));
        }
        return scale(c, light(x, y, w, h, 0.6f));
    });
}

// Weathered rock: ridged fractal noise in layers of colour, with cracks.
Picture rock(int32_t w, int32_t h) {
    return shade(w, h, [=](float x, float y) {
        const float n = fbm(x / 90, y / 90, 16, 6);
        // Peaks at 1 where the noise passes 0.5, so the test for 0.93 below picks a thin band,
        // noise of 0.465 to 0.535, as cracks.
        const float ridge = 1 - std::abs(2 * fbm(x / 35, y / 35, 17, 5) - 1);
        const float strata = 0.5f + 0.5f * std::sin((y + 40 * n) / 9);
        Colour c = mix({70, 90, 110}, {150, 165, 180}, 0.5f * n + 0.3f * strata + 0.2f * ridge);
        c = scale(c, 0.8f + 0.35f * fbm(x / 2.5f, y / 2.5f, 18, 3));
        if (ridge > 0.93f) c = scale(c, 0.45f);
        return scale(c, light(x, y, w, h, 0.9f));
    });
}

// Vertical stripes of wood grain, sharp-edged and bent a little, with fine streaks along them:
// edges that run the length of a side band, where a cut could follow one.
Picture stripes(int32_t w, int32_t h) {
    return shade(w, h, [=](float x, float y) {
        const float bend = 14 * fbm(x / 80, y / 160, 20, 3);
        const float wave = std::sin((x + bend) * 0.3f);
        // The steep ramp takes the wave from 0.1 to 0.35, about one pixel of its 21-pixel period,
        // which makes the edges sharp.
        const float dark = std::clamp((wave - 0.1f) * 4, 0.0f, 1.0f);
        Colour c = mix({75, 125, 180}, {35, 65, 110}, dark);
        c = scale(c, 0.8f + 0.35f * fbm(x / 1.5f, y / 40, 21, 3));
        return scale(c, light(x, y, w, h, 0.7f));
    });
}

// Bricks in running bond, each of its own tone, in light mortar joints: straight edges both
// along and across the bands.
Picture bricks(int32_t w, int32_t h) {
    constexpr float kLong = 64, kHigh = 26, kJoint = 4;
    return shade(w, h, [=](float x, float y) {
        const auto course = static_cast<int32_t>(std::floor(y / kHigh));
        // Odd courses move by half a brick, 32 pixels: x = 10, y = 30 is course 1 with along 42,
        // so u = 42 and v = 4, the first row below the joint.
        const float along = x + (course % 2 != 0 ? kLong / 2 : 0);
        const auto brick = static_cast<int32_t>(std::floor(along / kLong));
        const float u = along - static_cast<float>(brick) * kLong;
        const float v = y - static_cast<float>(course) * kHigh;
        const float grit = 0.8f + 0.35f * fbm(x / 2, y / 2, 22, 3);
        Colour c = u < kJoint || v < kJoint
                       ? Colour{170, 175, 180}
                       : mix({40, 60, 140}, {70, 90, 170}, lattice(brick, course, 23));
        c = scale(c, grit);
        return scale(c, light(x, y, w, h, 0.8f));
    });
}

}  // namespace

const std::vector<std::string>& texture_names() {
    // Built at the first call and kept, so the reference stays valid. A name added here needs its
    // line in make_texture, which throws for others.
    static const std::vector<std::string> names{"stones", "leaves",  "wood",  "gravel",
                                                "rock",   "stripes", "bricks"};
    return names;
}

Picture make_texture(const std::string& name, int32_t width, int32_t height) {
    if (name == "stones") return stones(width, height);
    if (name == "leaves") return leaves(width, height);
    if (name == "wood") return wood(width, height);
    if (name == "gravel") return gravel(width, height);
    if (name == "rock") return rock(width, height);
    if (name == "stripes") return stripes(width, height);
    if (name == "bricks") return bricks(width, height);
    throw std::invalid_argument("no texture named " + name);
}

}  // namespace tilomat
