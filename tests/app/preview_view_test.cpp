#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/preview_view.h"
#include "app/user_language.h"

namespace tilomat::testing {
namespace {

// Whether the tile pixels inner lie within outer, both within one copy of a tile.
bool within(const Rect& inner, const Rect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

TEST(PreviewView, StartsPlainAndZoomsFromAnEighthToSixteenTimes) {
    PreviewView view;
    const Size tile{40, 30};
    EXPECT_TRUE(view.plain(tile));
    EXPECT_EQ(view.percent(), "100 %");

    std::vector<std::string> shown;
    while (view.zoom_about({0, 0}, 1, tile))
        shown.push_back(view.percent());
    EXPECT_THAT(shown, ::testing::ElementsAre("200 %", "400 %", "800 %", "1600 %"));
    EXPECT_EQ(view.block(), 16);
    EXPECT_FALSE(view.plain(tile));

    shown.clear();
    while (view.zoom_about({0, 0}, -1, tile))
        shown.push_back(view.percent());
    EXPECT_THAT(shown, ::testing::ElementsAre("800 %", "400 %", "200 %", "100 %", "50 %", "25 %",
                                              "12,5 %"));
    EXPECT_EQ(view.reduction(), 8);
    EXPECT_EQ(view.block(), 1);
    // The decimal sign is the language's.
    use_language(Language::English);
    EXPECT_EQ(view.percent(), "12.5 %");
    use_language(Language::Russian);

    // Several notches at once stop at the bound too.
    EXPECT_TRUE(view.zoom_about({0, 0}, 100, tile));
    EXPECT_EQ(view.level, PreviewView::kMaxLevel);
    view.reset();
    EXPECT_TRUE(view.plain(tile));
}

struct AboutCase {
    Size tile;
    Point origin;
    Point pointer;
};

class ZoomAbout : public ::testing::TestWithParam<AboutCase> {};

// Zooming in, the tile pixels under the pointer are among those it was over before; zooming out,
// they hold them: at every level, the pixel the pointer was on stays under it.
TEST_P(ZoomAbout, KeepsTheTilePixelUnderThePointer) {
    const auto [tile, origin, pointer] = GetParam();
    for (int32_t from = PreviewView::kMinLevel; from <= PreviewView::kMaxLevel; ++from) {
        for (int32_t step : {1, -1}) {
            PreviewView view;
            view.level = from;
            view.origin = origin;
            const Rect before = view.tile_pixels_at(pointer, tile);
            if (!view.zoom_about(pointer, step, tile)) continue;
            const Rect after = view.tile_pixels_at(pointer, tile);
            if (step > 0) {
                EXPECT_TRUE(within(after, before)) << from << " in";
            } else {
                EXPECT_TRUE(within(before, after)) << from << " out";
            }
            // The origin stays within the picture's repeat, whatever the zoom.
            EXPECT_GE(view.origin.x, 0);
            EXPECT_LT(view.origin.x, view.period(tile).width);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pointers, ZoomAbout,
                         ::testing::Values(AboutCase{{64, 48}, {0, 0}, {100, 70}},
                                           AboutCase{{64, 48}, {13, 7}, {3, 2}},
                                           AboutCase{{64, 48}, {0, 0}, {957, 541}},
                                           AboutCase{{3000, 2000}, {0, 0}, {1919, 1079}},
                                           AboutCase{{3000, 2000}, {1234, 567}, {960, 540}},
                                           AboutCase{{40, 24}, {5, 5}, {0, 0}}));

TEST(PreviewView, PanningMovesTheCopiesAndWrapsRoundTheirRepeat) {
    PreviewView view;
    const Size tile{40, 30};
    view.pan(15, 7, tile);
    EXPECT_EQ(view.tile_pixels_at({15, 7}, tile), (Rect{0, 0, 1, 1}));
    EXPECT_EQ(view.tile_pixels_at({14, 6}, tile), (Rect{39, 29, 1, 1}));
    view.pan(-30, -10, tile);
    EXPECT_EQ(view.origin, (Point{25, 27}));
    view.pan(15, 3, tile);
    EXPECT_TRUE(view.plain(tile));
}

TEST(PreviewView, CentringASeamPutsACopysCornerAtTheMiddle) {
    PreviewView view;
    view.level = 2;
    const Size tile{40, 30};
    view.centre_seam({801, 600}, tile);
    EXPECT_EQ(view.tile_pixels_at({400, 300}, tile), (Rect{0, 0, 1, 1}));
    EXPECT_EQ(view.tile_pixels_at({399, 299}, tile), (Rect{39, 29, 1, 1}));
}

TEST(PreviewView, BelowOneToOneEachScreenPixelShowsABlockOfTilePixels) {
    PreviewView view;
    view.level = -2;
    // 4 tile pixels a screen pixel: a 42-pixel copy repeats after 21 screen pixels (two copies).
    const Size tile{42, 40};
    EXPECT_EQ(view.period(tile), (Size{21, 10}));
    EXPECT_EQ(view.tile_pixels_at({10, 0}, tile), (Rect{40, 0, 4, 4}));
    EXPECT_EQ(view.tile_pixels_at({11, 1}, tile), (Rect{2, 4, 4, 4}));
}

}  // namespace
}  // namespace tilomat::testing
