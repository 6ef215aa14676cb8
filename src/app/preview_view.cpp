#include "app/preview_view.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "foundation/translation.h"

namespace tilomat {

namespace {

double zoom_of(int32_t level) {
    return std::ldexp(1.0, level);
}

// The screen distance after which copies of extent tile pixels repeat exactly.
int32_t period_of(int32_t extent, int32_t level) {
    if (level >= 0) return extent << level;
    const int32_t reduction = 1 << -level;
    return extent / std::gcd(extent, reduction);
}

int32_t wrapped(int64_t value, int32_t period) {
    if (period <= 0) return static_cast<int32_t>(value);
    const int64_t rest = value % period;
    return static_cast<int32_t>(rest < 0 ? rest + period : rest);
}

// The origin on one axis at the new level that keeps the tile point under the centre of the
// screen pixel at where it was. The point is taken inside one copy first, so that numbers stay
// small; below 1:1 the screen pixel's block then holds it, and with it the tile pixel it was in.
int32_t origin_about(int32_t at, int32_t origin, int32_t extent, int32_t level, int32_t new_level) {
    double u = (at - origin + 0.5) / zoom_of(level);
    if (extent > 0) {
        u = std::fmod(u, extent);
        if (u < 0) u += extent;
    }
    return at - static_cast<int32_t>(std::floor(u * zoom_of(new_level)));
}

// The first tile pixel, and how many, that the screen pixel at shows on one axis.
std::pair<int32_t, int32_t> pixels_at(int32_t at, int32_t origin, int32_t extent, int32_t level) {
    const int64_t offset = static_cast<int64_t>(at) - origin;
    if (level >= 0) {
        const int64_t block = int64_t{1} << level;
        const int64_t pixel = offset >= 0 ? offset / block : -((-offset + block - 1) / block);
        return {wrapped(pixel, extent), 1};
    }
    const int32_t reduction = 1 << -level;
    return {wrapped(offset * reduction, extent), reduction};
}

}  // namespace

bool PreviewView::plain(Size tile) const {
    return level == 0 && !marks && wrapped(origin.x, tile.width) == 0 &&
           wrapped(origin.y, tile.height) == 0;
}

Size PreviewView::period(Size tile) const {
    return {period_of(tile.width, level), period_of(tile.height, level)};
}

bool PreviewView::zoom_about(Point at, int32_t steps, Size tile) {
    const int32_t new_level = std::clamp(level + steps, kMinLevel, kMaxLevel);
    if (new_level == level) return false;
    origin = {origin_about(at.x, origin.x, tile.width, level, new_level),
              origin_about(at.y, origin.y, tile.height, level, new_level)};
    level = new_level;
    wrap_origin(tile);
    return true;
}

void PreviewView::reset() {
    level = 0;
    origin = {};
}

void PreviewView::pan(int32_t dx, int32_t dy, Size tile) {
    origin = {origin.x + dx, origin.y + dy};
    wrap_origin(tile);
}

void PreviewView::centre_seam(Size client, Size tile) {
    origin = {client.width / 2, client.height / 2};
    wrap_origin(tile);
}

Rect PreviewView::tile_pixels_at(Point at, Size tile) const {
    const auto [x, width] = pixels_at(at.x, origin.x, tile.width, level);
    const auto [y, height] = pixels_at(at.y, origin.y, tile.height, level);
    return {x, y, width, height};
}

std::string PreviewView::percent() const {
    // 12.5 % is the only zoom that is not a whole percentage; its decimal sign is the language's.
    if (level == kMinLevel) return Text::tr("12,5 %");
    return std::to_string(static_cast<int32_t>(100 * zoom_of(level))) + " %";
}

void PreviewView::wrap_origin(Size tile) {
    const Size repeat = period(tile);
    origin = {wrapped(origin.x, repeat.width), wrapped(origin.y, repeat.height)};
}

}  // namespace tilomat
