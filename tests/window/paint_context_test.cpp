/*
 * Checks what a PaintContext puts on the screen by rendering a window into an image and comparing
 * single pixels. Test pictures are memory surfaces filled from a colour function or on each lock.
 * Painting::paint installs a temporary Paint handler that opens a context, hands it to the test's
 * drawing code and returns the rendered image. The ground is blue, so a pixel that nothing drew on
 * can be told from the picture. Errors thrown while painting do not reach the caller of paint;
 * they turn up as message boxes.
 */
#include <QWidget>
#include <functional>
#include <set>

#include "foundation/errors.h"
#include "raster/memory_surface.h"
#include "window/paint_context.h"
#include "window/styles.h"
#include "window/window.h"
#include "window_test_support.h"

namespace tilomat::testing {
namespace {

using E = WindowEvent;

// A picture whose pixel at (x, y), y counted from the top, is colour(x, y) (0xRRGGBB).
void paint_picture(MemorySurface& surface, const std::function<uint32_t(int, int)>& colour) {
    const Size size = surface.get_size();
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            int32_t step = 0;
            const Point at{x, y};
            // Each pixel is locked by its own position, which leaves the row order and the
            // distance between rows to the surface.
            uint8_t* pixel = surface.lock_pixels(&at, step);
            // The colour function speaks Rgb24, so its value is converted to the surface's format
            // first. The bytes are then stored lowest first: 0xFF0000 becomes 00 00 FF in Rgb24,
            // with blue in front.
            const uint32_t value =
                convert_pixel(colour(x, y), surface.get_format(), PixelFormat::Rgb24);
            if (surface.get_format() == PixelFormat::Rgb24) {
                pixel[0] = static_cast<uint8_t>(value);
                pixel[1] = static_cast<uint8_t>(value >> 8);
                pixel[2] = static_cast<uint8_t>(value >> 16);
            } else {
                pixel[0] = static_cast<uint8_t>(value);
                pixel[1] = static_cast<uint8_t>(value >> 8);
            }
            surface.unlock_pixels({x, y, 1, 1});
        }
    }
}

// The value must fit in 24 bits, as red is taken without a mask.
QColor rgb(uint32_t value) {
    return QColor(static_cast<int>(value >> 16), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>(value & 0xFF));
}

// A 40 x 30 picture filled anew with colour number k + 1 each time it is locked for the k-th
// time, so that each copy a tile lays shows when it was drawn.
class CountingPicture : public MemorySurface {
  public:
    CountingPicture() : MemorySurface(PixelFormat::Rgb24, 40, 30) {}

    uint8_t* lock() override {
        uint8_t* bits = MemorySurface::lock();
        ++locks;
        // The fill covers the whole buffer, so each of the three channels gets the same grey: 30
        // on the third lock. The level is a byte and would wrap from the 26th lock on.
        std::fill_n(bits, size(), static_cast<uint8_t>(locks * 10));
        return bits;
    }

    int locks = 0;
};

// A still picture whose frames are stored by a codec.
class CompressedPicture : public MemorySurface {
  public:
    explicit CompressedPicture(uint8_t compression)
        : MemorySurface(PixelFormat::Rgb24, 4, 4), compression_(compression) {}
    // Only the reported compression differs from a plain surface; the pixels are stored as usual.
    // The refusal therefore has to come from this value alone.
    uint8_t compression() const override { return compression_; }

  private:
    uint8_t compression_;
};

class Painting : public GuiTest {
  protected:
    void SetUp() override { window.create(nullptr, nullptr, 0, 0, 100, 50, kWsPopup, 0); }

    // Renders region with paint as the window's Paint handler.
    QImage paint(const std::function<void(PaintContext&)>& paint_with,
                 const QRect& region = QRect(0, 0, 100, 50)) {
        Probe& probe = add_probe(window);
        probe.answer = [&paint_with](Window& w, WindowEvent event, intptr_t) {
            // A non-zero answer says the background is dealt with, so the blue ground stays where
            // nothing is drawn.
            if (event == E::EraseBackground) return -1;
            if (event != E::Paint) return 0;
            // The context lives only for this call, so its pass is over before the handler
            // returns.
            PaintContext context;
            context.begin(w);
            paint_with(context);
            return 1;
        };
        QImage shown = render(window, region, Qt::blue);
        // The handler refers to paint_with and to locals of this call, so it must not stay
        // installed. Removing it also lets one test call paint several times.
        window.remove_handler(probe_handler, &probe);
        return shown;
    }

    Window window;
};

class DrawFormats : public Painting, public ::testing::WithParamInterface<PixelFormat> {};

TEST_P(DrawFormats, DrawsTheFrameUprightInItsColours) {
    // Colours every format keeps exactly: each channel all on or all off.
    const uint32_t colours[2][3] = {{0xFF0000, 0x00FF00, 0x0000FF}, {0xFFFFFF, 0x000000, 0xFFFF00}};
    MemorySurface picture(GetParam(), 3, 2);
    paint_picture(picture, [&](int x, int y) { return colours[y][x]; });

    const QImage shown = paint([&](PaintContext& context) {
        // A size of -1 means as much as the picture has, here 3 x 2 pixels, drawn unscaled.
        context.draw(10, 20, -1, -1, picture, 0, 0, -1, -1, kSrcCopy);
    });

    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(shown.pixelColor(10 + x, 20 + y), rgb(colours[y][x])) << x << "," << y;
        }
    }
    // The first pixels to the right of and below the 3 x 2 picture are untouched, so the size was
    // neither rounded up nor scaled.
    EXPECT_EQ(shown.pixelColor(13, 20), QColor(Qt::blue));
    EXPECT_EQ(shown.pixelColor(10, 22), QColor(Qt::blue));
}

INSTANTIATE_TEST_SUITE_P(Formats, DrawFormats,
                         ::testing::Values(PixelFormat::Rgb24, PixelFormat::Rgb565,
                                           PixelFormat::Rgb555));

// Encodes the position in the colour, x in red and y in green, so that a pixel on the screen tells
// which source pixel it came from: (99, 79) gives 0x634F00. Both must stay below 256.
uint32_t coordinates(int x, int y) {
    return (static_cast<uint32_t>(x) << 16) | (static_cast<uint32_t>(y) << 8);
}

TEST_F(Painting, DrawsTheRestOfTheFrameFromASourceCorner) {
    MemorySurface picture(PixelFormat::Rgb24, 100, 80);
    paint_picture(picture, coordinates);
    // The fixture's window is only 50 pixels high, while this test looks at rows down to 60.
    window.set_client_size(100, 80);

    const QImage shown = paint(
        [&](PaintContext& context) {
            // With the source corner at (10, 20), a size of -1 takes what is left of the 100 x 80
            // picture, 90 x 60. Its last pixel, (99, 79), lands on (89, 59).
            context.draw(0, 0, -1, -1, picture, 10, 20, -1, -1, kSrcCopy);
        },
        QRect(0, 0, 100, 80));

    EXPECT_EQ(shown.pixelColor(0, 0), rgb(coordinates(10, 20)));
    EXPECT_EQ(shown.pixelColor(89, 59), rgb(coordinates(99, 79)));
    EXPECT_EQ(shown.pixelColor(45, 30), rgb(coordinates(55, 50)));
    EXPECT_EQ(shown.pixelColor(90, 0), QColor(Qt::blue));
    EXPECT_EQ(shown.pixelColor(0, 60), QColor(Qt::blue));
}

TEST_F(Painting, ScalesTheSourceToTheDestination) {
    MemorySurface picture(PixelFormat::Rgb24, 2, 2);
    paint_picture(picture, [](int x, int y) {
        return x == 0 ? (y == 0 ? 0xFF0000u : 0x00FF00u) : 0x0000FFu;
    });

    const QImage shown = paint(
        [&](PaintContext& context) { context.draw(0, 0, 8, 8, picture, 0, 0, 2, 2, kSrcCopy); });

    // Each source pixel covers 4 x 4 on the screen, so (3, 6) comes from column 3 / 4 = 0 and row
    // 6 / 4 = 1, the green one.
    EXPECT_EQ(shown.pixelColor(1, 1), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(3, 6), QColor(Qt::green));
    EXPECT_EQ(shown.pixelColor(6, 6), QColor(Qt::blue));
    EXPECT_EQ(shown.pixelColor(9, 1), QColor(Qt::blue));
}

// The copies are laid row by row from the top, left to right, at multiples of the picture's
// size from the client origin.
TEST_F(Painting, TileLaysCopiesOnTheGridRowByRow) {
    CountingPicture picture;

    const QImage shown = paint([&](PaintContext& context) {
        context.tile({0, 0, 100, 50}, picture);
    });

    // Copies of 40 x 30 need three columns to cover a width of 100 and two rows to cover a height
    // of 50, each copy locking the picture once.
    EXPECT_EQ(picture.locks, 6);
    const QPoint origins[] = {{0, 0}, {40, 0}, {80, 0}, {0, 30}, {40, 30}, {80, 30}};
    for (int k = 0; k < 6; ++k) {
        const int level = (k + 1) * 10;
        // The grey level at each origin gives the order of drawing: the k-th copy counted from 0
        // was filled at (k + 1) * 10.
        EXPECT_EQ(shown.pixelColor(origins[k]), QColor(level, level, level)) << k;
    }
    EXPECT_EQ(shown.pixelColor(99, 49), QColor(60, 60, 60));
}

TEST_F(Painting, TileOfASmallAreaDrawsTheOneCopyThatMeetsIt) {
    CountingPicture picture;
    const QRect dirty(45, 35, 10, 10);

    const QImage shown =
        paint([&](PaintContext& context) { context.tile(context.paint_rect(), picture); }, dirty);

    // The dirty area runs from (45, 35) to (54, 44), which is inside the grid cell at (40, 30), so
    // the other five copies are not even locked.
    EXPECT_EQ(picture.locks, 1);
    EXPECT_EQ(shown.pixelColor(45, 35), QColor(10, 10, 10));
    EXPECT_EQ(shown.pixelColor(54, 44), QColor(10, 10, 10));
    // The pass is clipped to the dirty area although the copy reaches from (40, 30) to (79, 59).
    EXPECT_EQ(shown.pixelColor(44, 35), QColor(Qt::blue));
    EXPECT_EQ(shown.pixelColor(55, 44), QColor(Qt::blue));
}

TEST_F(Painting, TileOfAnEmptyPictureLaysNothing) {
    // A picture without size would give a grid with a period of zero, so tile has to leave before
    // it steps along one.
    MemorySurface empty;
    const QImage shown = paint([&](PaintContext& context) {
        context.tile({0, 0, 100, 50}, empty);
    });
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(Qt::blue));
}

TEST_F(Painting, FramesStoredByACodecAreRefusedAndShownAfterThePaint) {
    for (const uint8_t compression : {Image::kSystemCodec, Image::kOwnCoding}) {
        CompressedPicture picture(compression);
        paint([&](PaintContext& context) {
            context.draw(0, 0, -1, -1, picture, 0, 0, -1, -1, kSrcCopy);
        });
        EXPECT_THAT(boxes.shown(), ::testing::ElementsAre(Box{"Ошибка (IMG)", "Неверный формат"}));
        boxes.report();
    }
}

// One grid to check: a grid line crossing passes through origin, each picture pixel becomes scale
// x scale, and region is both the dirty area and the area tiled.
struct ScaledCase {
    Point origin;
    int32_t scale;
    QRect region;
};

class TileScaled : public Painting, public ::testing::WithParamInterface<ScaledCase> {};

// Each screen pixel shows the picture's pixel at its distance from the grid through the origin,
// divided by the scale: blocks of scale x scale, nothing blurred, copies joined exactly.
TEST_P(TileScaled, LaysBlocksOfEachPixelOnAGridThroughTheOrigin) {
    const auto [origin, scale, region] = GetParam();
    MemorySurface picture(PixelFormat::Rgb24, 7, 5);
    paint_picture(picture, coordinates);
    // C++ keeps the sign of the dividend in %, which would mirror the grid left of the origin.
    // With origin 5, scale 4 and a picture 7 wide, x = 0 gives -5, which becomes 23 in the period
    // of 28 and so picture column 23 / 4 = 5.
    const auto floor_mod = [](int value, int period) { return (value % period + period) % period; };

    const QImage shown = paint(
        [&](PaintContext& context) {
            const QRect r = region;
            context.tile_scaled({r.x(), r.y(), r.width(), r.height()}, picture, origin, scale);
        },
        region);

    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 100; ++x) {
            const QColor expected =
                region.contains(x, y) ? rgb(coordinates(floor_mod(x - origin.x, 7 * scale) / scale,
                                                        floor_mod(y - origin.y, 5 * scale) / scale))
                                      : QColor(Qt::blue);
            // Stops at the first wrong pixel, as one shifted grid would otherwise report
            // thousands.
            ASSERT_EQ(shown.pixelColor(x, y), expected) << x << ", " << y;
        }
    }
}

// The origins lie inside the window, before its edges and far outside it; one region is smaller
// than the window and starts in the middle of a block. For the last case, pixel (0, 0) is 8 into a
// period of 112 across and 40 into one of 80 down, which is picture pixel (0, 2).
INSTANTIATE_TEST_SUITE_P(Grids, TileScaled,
                         ::testing::Values(ScaledCase{{0, 0}, 1, QRect(0, 0, 100, 50)},
                                           ScaledCase{{-3, 12}, 1, QRect(0, 0, 100, 50)},
                                           ScaledCase{{5, -9}, 4, QRect(0, 0, 100, 50)},
                                           ScaledCase{{13, 2}, 3, QRect(17, 9, 30, 23)},
                                           ScaledCase{{1000, -1000}, 16, QRect(0, 0, 100, 50)}));

TEST_F(Painting, MarkLinesAreDashedInBlackAndWhiteOnTheirColumnOrRow) {
    const QImage shown = paint([&](PaintContext& context) {
        context.mark_line({30, 0}, {30, 50});
        context.mark_line({0, 20}, {100, 20});
    });

    std::set<QRgb> column, row;
    for (int y = 0; y < 50; ++y)
        column.insert(shown.pixel(30, y));
    for (int x = 0; x < 100; ++x)
        row.insert(shown.pixel(x, 20));
    // The sets must match exactly: a blue pixel would mean gaps that let the ground through, any
    // other colour a blurred line.
    const std::set<QRgb> dashes{QColor(Qt::black).rgb(), QColor(Qt::white).rgb()};
    EXPECT_EQ(column, dashes);
    EXPECT_EQ(row, dashes);
    // The neighbours on both sides stay blue, so the line is exactly one pixel wide.
    EXPECT_EQ(shown.pixelColor(29, 10), QColor(Qt::blue));
    EXPECT_EQ(shown.pixelColor(31, 10), QColor(Qt::blue));
    EXPECT_EQ(shown.pixelColor(60, 19), QColor(Qt::blue));
    EXPECT_EQ(shown.pixelColor(60, 21), QColor(Qt::blue));
}

TEST_F(Painting, AContextWithoutAPaintingPassIsRefused) {
    MemorySurface picture(PixelFormat::Rgb24, 4, 4);
    PaintContext context;
    // Ending a context that never began must pass quietly, and leaves it as unusable as before.
    context.end();
    const Thrown misuse = error("Неправильное использование контекста GDI", "DC");
    EXPECT_EQ(thrown_by([&] { context.paint_rect(); }), misuse);
    EXPECT_EQ(thrown_by([&] { context.draw(0, 0, -1, -1, picture, 0, 0, -1, -1, kSrcCopy); }),
              misuse);
    EXPECT_EQ(thrown_by([&] { context.tile({0, 0, 10, 10}, picture); }), misuse);
    EXPECT_EQ(thrown_by([&] { context.tile_scaled({0, 0, 10, 10}, picture, {}, 2); }), misuse);
    EXPECT_EQ(thrown_by([&] { context.mark_line({0, 0}, {0, 10}); }), misuse);
    // A pass opens only inside the window's own Paint event.
    EXPECT_EQ(thrown_by([&] { context.begin(window); }),
              error("Ошибка при вызове функции контекста GDI", "DC"));
}

TEST_F(Painting, AFrameShorterThanItsRowsIsRefused) {
    class Truncated : public MemorySurface {
      public:
        Truncated() : MemorySurface(PixelFormat::Rgb24, 4, 4) {}
        // Four rows of 4 pixels at 3 bytes need 48 bytes, and this surface reports only one row's
        // worth. The draw has to compare the two before it reads any pixels.
        int32_t size() const override { return 12; }
    } picture;
    paint([&](PaintContext& context) {
        context.draw(0, 0, -1, -1, picture, 0, 0, -1, -1, kSrcCopy);
    });
    EXPECT_THAT(boxes.shown(), ::testing::ElementsAre(Box{"Ошибка (IMG)", "Неверный формат"}));
}

}  // namespace
}  // namespace tilomat::testing
