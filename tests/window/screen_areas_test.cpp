/*
 * Checks how a stored window rectangle is brought back onto the screens that exist now. The code
 * under test works in two steps, joined here by placed: area_to_reach picks the area to move to,
 * or nothing if the rectangle can stay, and moved_inside shifts it there with its size kept.
 */
#include <gtest/gtest.h>

#include "window/screen_areas.h"

namespace tilomat {

// Stands in the namespace of Rect, where GoogleTest looks it up, so that failures print
// coordinates and not raw bytes.
void PrintTo(const Rect& r, std::ostream* out) {
    *out << "{" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "}";
}

namespace testing {
namespace {

struct ReachCase {
    const char* what;
    Rect stored;
    Rect expected;
};

// Two screens side by side, the right one lower and with a panel along its top.
const std::vector<Rect> kAreas{{0, 0, 1280, 1024}, {1280, 130, 1024, 638}};

class WithinReach : public ::testing::TestWithParam<ReachCase> {};

// Where the rectangle comes back: unchanged, or moved inside the area to reach.
Rect placed(const Rect& stored, const std::vector<Rect>& areas) {
    // No area means that enough of the rectangle can be seen already, or that there is no screen
    // to move it to.
    const std::optional<Rect> area = area_to_reach(stored, areas);
    return area ? moved_inside(stored, *area) : stored;
}

TEST_P(WithinReach, StoredRectanglesComeBackOnAScreenWithTheirSize) {
    EXPECT_EQ(placed(GetParam().stored, kAreas), GetParam().expected) << GetParam().what;
}

// The right area ends at x = 2304 and y = 768, so a 300 x 200 rectangle from far beyond comes to
// rest at (2004, 568). A rectangle larger than its area starts at the area's corner, which keeps
// its caption in view.
INSTANTIATE_TEST_SUITE_P(
    Cases, WithinReach,
    ::testing::Values(
        ReachCase{"whole on a screen", {40, 50, 570, 322}, {40, 50, 570, 322}},
        ReachCase{"across both screens", {1000, 200, 570, 322}, {1000, 200, 570, 322}},
        ReachCase{"on the edge, a useful part shown", {1180, 970, 300, 200}, {1180, 970, 300, 200}},
        ReachCase{"caption above the screen", {2000, -900, 570, 322}, {1734, 130, 570, 322}},
        ReachCase{"far below and to the right", {5000, 3000, 300, 200}, {2004, 568, 300, 200}},
        ReachCase{"only 34 rows shown", {1180, 990, 300, 200}, {980, 824, 300, 200}},
        ReachCase{"only a sliver shown", {1250, 1000, 300, 200}, {980, 824, 300, 200}},
        ReachCase{"caption under the panel", {1500, 100, 300, 200}, {1500, 130, 300, 200}},
        ReachCase{"left of every screen", {-400, 300, 300, 200}, {0, 300, 300, 200}},
        ReachCase{"larger than the nearest screen", {3000, 50, 1100, 700}, {1280, 130, 1100, 700}},
        ReachCase{"a small window wholly shown", {1270, 1014, 8, 8}, {1270, 1014, 8, 8}}),
    [](const ::testing::TestParamInfo<ReachCase>& info) {
        // Test names may hold only letters, digits and underscores, so the index is used and the
        // description goes into the failure message.
        return "case" + std::to_string(info.index);
    });

TEST(WithinReachNoScreen, WithoutAnyAreaTheRectangleStays) {
    EXPECT_EQ(area_to_reach({5000, 3000, 300, 200}, {}), std::nullopt);
}

}  // namespace
}  // namespace testing
}  // namespace tilomat
