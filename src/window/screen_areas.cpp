/*
 * Reads the screens' usable areas from Qt and works out whether and where a window rectangle has
 * to move. area_to_reach only picks the area; the move is a separate step, moved_inside, which
 * works on each axis by itself. Right and bottom edges are exclusive and computed in 64 bits, so
 * that extreme stored coordinates do not overflow.
 */
#include "window/screen_areas.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace tilomat {

namespace {

constexpr int32_t kUsefulWidth = 100;
constexpr int32_t kUsefulHeight = 50;

int64_t right(const Rect& r) {
    return int64_t{r.x} + r.width;
}
int64_t bottom(const Rect& r) {
    return int64_t{r.y} + r.height;
}

bool reachable_on(const Rect& outer, const Rect& area) {
    // Negative when the two do not overlap. On an area 1920 wide from 0, a window at x 1850 and
    // 300 wide shows 70, less than the 100 needed.
    const int64_t shown_width = std::min(right(outer), right(area)) - std::max(outer.x, area.x);
    const int64_t shown_height = std::min(bottom(outer), bottom(area)) - std::max(outer.y, area.y);
    return outer.y >= area.y && shown_width >= std::min(outer.width, kUsefulWidth) &&
           shown_height >= std::min(outer.height, kUsefulHeight);
}

// How far a point lies from an area, squared; 0 inside it.
double distance_squared(const Rect& area, int64_t x, int64_t y) {
    const auto dx =
        static_cast<double>(x < area.x ? area.x - x : std::max<int64_t>(x - right(area), 0));
    const auto dy =
        static_cast<double>(y < area.y ? area.y - y : std::max<int64_t>(y - bottom(area), 0));
    return dx * dx + dy * dy;
}

// The start of an extent moved into an area's, the start kept inside when it cannot all fit.
int32_t moved_into(int32_t start, int32_t extent, int32_t area_start, int32_t area_extent) {
    // The area's start is applied last, so it wins when the extent is too large. In an area of
    // 1920 from 0, an extent of 300 at 1800 moves to 1620; one of 2500 gives -580 and ends at 0.
    const int64_t last = int64_t{area_start} + area_extent - extent;
    return static_cast<int32_t>(std::max<int64_t>(std::min<int64_t>(start, last), area_start));
}

Rect to_rect(const QRect& r) {
    return {r.x(), r.y(), r.width(), r.height()};
}

}  // namespace

std::vector<Rect> available_areas() {
    std::vector<Rect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.push_back(to_rect(screen->availableGeometry()));
    return areas;
}

Rect primary_available_area() {
    return to_rect(QGuiApplication::primaryScreen()->availableGeometry());
}

Rect moved_inside(const Rect& outer, const Rect& area) {
    return {moved_into(outer.x, outer.width, area.x, area.width),
            moved_into(outer.y, outer.height, area.y, area.height), outer.width, outer.height};
}

std::optional<Rect> area_to_reach(const Rect& outer, const std::vector<Rect>& areas) {
    // Without areas there is nothing to choose from, and min_element below would return an end
    // iterator that must not be dereferenced.
    if (areas.empty()) return std::nullopt;
    for (const Rect& area : areas) {
        if (reachable_on(outer, area)) return std::nullopt;
    }
    const int64_t centre_x = outer.x + int64_t{outer.width} / 2;
    const int64_t centre_y = outer.y + int64_t{outer.height} / 2;
    // Of equally near areas the first in the list is taken.
    return *std::min_element(areas.begin(), areas.end(), [&](const Rect& a, const Rect& b) {
        return distance_squared(a, centre_x, centre_y) < distance_squared(b, centre_x, centre_y);
    });
}

}  // namespace tilomat
