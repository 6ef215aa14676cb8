/*
 * Runs the program with its preview window open and compares what the window draws with the pixels
 * held in app->tiles.tile_surface. A test starts the program from a settings record, acts through
 * keys, mouse, menu or the dialog's check box, then renders the client area to an image. The
 * expected colours come from reading the tile directly, either by simple wrapping of coordinates
 * or through app->preview_view, which maps a screen pixel to the tile pixels under it. The helpers
 * share the fixture's copy of the tile size, so the program must be started and that size set
 * before they are used.
 */
#include <QAction>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QWheelEvent>
#include <functional>
#include <set>

#include "app/main_dialog_template.h"
#include "app_test_support.h"
#include "support/deep_pictures.h"
#include "window/system_menu.h"

namespace tilomat::testing {
namespace {

// Holds two independent ways to the same colours: rendering the window, and reading the tile's
// memory. A test that compares them depends on the surface, the fixture's size and the view
// describing the same tile.
class PreviewWindow : public AppTest {
  protected:
    // The colour of the tile's pixel at (x, y), y counted from the top.
    QColor tile_pixel(int32_t x, int32_t y) {
        // Takes the size from the surface itself, not from the fixture's copy, so it also works in
        // tests that start the program without open_preview().
        MemorySurface& tile = app->tiles.tile_surface;
        const Size size = tile.get_size();
        const uint8_t* rows = tile.lock();
        // Rows are stored bottom up: in a tile 28 high, y = 0 reads stored row 27. Going through
        // stride() rather than 3 * width takes account of any padding at the end of a row.
        const uint8_t* p =
            rows + (size.height - 1 - y) * stride(PixelFormat::Rgb24, size.width) + 3 * x;
        // Bytes lie in the order blue, green, red, hence the reversed indices. The colour is
        // copied out before unlock(), after which p must not be read.
        const QColor colour(p[2], p[1], p[0]);
        tile.unlock();
        return colour;
    }

    QImage grab_preview() {
        Window& preview = app->preview_window;
        const Size client = preview.get_client_size();
        return render(preview, QRect(0, 0, client.width, client.height), Qt::magenta);
    }

    // The preview open at 250 x 170 on the 44 x 28 tile of the 64 x 48 source.
    void open_preview() {
        // The assertion below returns from this helper alone, not from the test that called it.
        // Callers that must stop on failure wrap the call in ASSERT_NO_FATAL_FAILURE. The tile
        // size is read last because the surface gets its tile during start_app().
        SettingsRecord record = with_source();
        record.show_preview = 1;
        record.preview_width = 250;
        record.preview_height = 170;
        start_app(record);
        ASSERT_NE(app->preview_window.widget(), nullptr);
        tile = app->tiles.tile_surface.get_size();
    }

    // Paints the tile anew, as a new tile would be: pixel (x, y) becomes colour(x, y).
    void paint_tile(const std::function<QColor(int, int)>& colour) {
        // The surface is written in place, without the program making a tile, so the repaint has
        // to be asked for by hand, once the surface is unlocked. The loops run to the fixture's
        // size: if that were larger than the surface, they would write past its rows.
        MemorySurface& surface = app->tiles.tile_surface;
        uint8_t* rows = surface.lock();
        for (int y = 0; y < tile.height; ++y) {
            for (int x = 0; x < tile.width; ++x) {
                uint8_t* p =
                    rows + (tile.height - 1 - y) * stride(PixelFormat::Rgb24, tile.width) + 3 * x;
                const QColor c = colour(x, y);
                p[0] = static_cast<uint8_t>(c.blue());
                p[1] = static_cast<uint8_t>(c.green());
                p[2] = static_cast<uint8_t>(c.red());
            }
        }
        surface.unlock();
        app->tiles.repaint_preview();
    }

    // A colour of its own for every tile pixel.
    void paint_distinct_tile() {
        // On the 44 x 28 tile the largest values are 43 * 5 = 215 and 27 * 9 = 243, so both stay
        // within a colour channel. A tile wider than 52 or higher than 29 would go beyond 255.
        paint_tile([](int x, int y) { return QColor(x * 5, y * 9, 77); });
    }

    // Fetched anew at each call, since the widget is null while the preview is closed and a kept
    // pointer would not survive reopening.
    QWidget* preview_widget() { return app->preview_window.widget(); }
    QString title() { return preview_widget()->windowTitle(); }

    // One wheel notch is a delta of 120, positive to zoom in. The event is sent straight to the
    // widget, so it is handled before this returns and the caller can check the result at once.
    void ctrl_wheel(Point at, int delta) {
        QWheelEvent wheel(QPointF(at.x, at.y), preview_widget()->mapToGlobal(QPointF(at.x, at.y)),
                          QPoint(), QPoint(0, delta), Qt::NoButton, Qt::ControlModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(preview_widget(), &wheel);
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(preview_widget(), key, modifiers);
    }

    // The rounded mean of the tile pixels in r, taken round the tile's edges.
    QColor tile_mean(const Rect& r) {
        // Wrapping with % lets a block cross the tile's edge, as it does where two copies meet.
        // Adding half the area before dividing rounds to nearest: two white and two black pixels
        // give (510 + 2) / 4 = 128, not 127.
        int sum[3] = {0, 0, 0};
        for (int y = r.y; y < r.y + r.height; ++y) {
            for (int x = r.x; x < r.x + r.width; ++x) {
                const QColor c = tile_pixel(x % tile.width, y % tile.height);
                sum[0] += c.red();
                sum[1] += c.green();
                sum[2] += c.blue();
            }
        }
        const int area = r.width * r.height;
        return QColor((sum[0] + area / 2) / area, (sum[1] + area / 2) / area,
                      (sum[2] + area / 2) / area);
    }

    // Checks every pixel shown against the tile pixels the view puts under it.
    void expect_view_shown() {
        // Rendered once for the whole check, as a render for each pixel would be far slower. At
        // 100 % and above the rectangle under a pixel is 1 x 1, so the mean is that tile pixel
        // itself. The assertion ends this helper at the first mismatch, not the calling test.
        const QImage shown = grab_preview();
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const Rect under = app->preview_view.tile_pixels_at({x, y}, tile);
                ASSERT_EQ(shown.pixelColor(x, y), tile_mean(under)) << x << ", " << y;
            }
        }
    }

    // Makes the tile one of that size, as a new tile would be; its pixels are left as they are.
    void reshape_tile(Size size) {
        // The fixture's size must change together with the surface, since paint_tile(),
        // tile_mean() and expect_view_shown() rely on it. Call this before paint_tile(), never
        // after, or the pixels painted would be laid out for the old stride.
        app->tiles.tile_surface.reshape(PixelFormat::Rgb24, size.width, size.height);
        tile = size;
        app->tiles.repaint_preview();
    }

    // Renders the whole client area for one pixel, so loops should take one image from
    // grab_preview() instead.
    QColor shown_at(Point at) { return grab_preview().pixelColor(at.x, at.y); }

    // Set by open_preview() and reshape_tile(). Tests that call start_app() themselves leave it
    // unset and must not use the helpers that read it.
    Size tile;
};

TEST_F(PreviewWindow, LaysTheTileFromTheClientOriginAndTurnsGreyWithoutOne) {
    ASSERT_NO_FATAL_FAILURE(open_preview());

    const QImage shown = grab_preview();

    // More than two copies must fit each way, over 88 x 56 pixels here, or the wrapped comparison
    // below would not test the repeat.
    ASSERT_GT(shown.width(), 2 * tile.width);
    ASSERT_GT(shown.height(), 2 * tile.height);
    for (int y = 0; y < shown.height(); y += 7) {
        for (int x = 0; x < shown.width(); x += 5) {
            ASSERT_EQ(shown.pixelColor(x, y), tile_pixel(x % tile.width, y % tile.height))
                << x << ", " << y;
        }
    }
    EXPECT_TRUE(app->preview_painted);

    // An overlap as wide as the 64-pixel source leaves no width for a tile, so the preview has
    // nothing to lay.
    set_edit(kOverlapXEdit, "64");

    const QImage grey = grab_preview();
    EXPECT_EQ(grey.pixelColor(0, 0), QColor(192, 192, 192));
    EXPECT_EQ(grey.pixelColor(grey.width() - 1, grey.height() - 1), QColor(192, 192, 192));
    EXPECT_FALSE(app->preview_painted);
}

TEST_F(PreviewWindow, FollowsItsCheckBoxWithoutRemakingTheTile) {
    start_app(with_source());
    ASSERT_EQ(app->preview_window.widget(), nullptr);
    // This local pointer hides the fixture's size of the same name. It is kept past unlock() to
    // compare addresses at the end, not to read pixels: the same address shows that the surface
    // still has its buffer.
    const uint8_t* tile = app->tiles.tile_surface.lock();
    app->tiles.tile_surface.unlock();

    // Setting the check and sending the command are two steps that together stand for a user's
    // click; the command is what makes the dialog act on the new state.
    dialog().set_check(kPreviewCheck, 1);
    dialog().send_command(kPreviewCheck, 0, 0);
    ASSERT_NE(app->preview_window.widget(), nullptr);
    EXPECT_EQ(app->preview_window.widget()->windowTitle(), "Tilomat: Просмотр");
    // Our own icons, one for each window, at the sizes the window system asks for.
    const QIcon preview_icon = app->preview_window.widget()->windowIcon();
    const QIcon dialog_icon = dialog().widget()->windowIcon();
    EXPECT_EQ(preview_icon.availableSizes().size(), 7);
    EXPECT_EQ(dialog_icon.availableSizes().size(), 7);
    EXPECT_NE(preview_icon.pixmap(32).toImage(), dialog_icon.pixmap(32).toImage());

    dialog().set_check(kPreviewCheck, 0);
    dialog().send_command(kPreviewCheck, 0, 0);
    EXPECT_EQ(app->preview_window.widget(), nullptr);
    EXPECT_EQ(app->tiles.tile_surface.lock(), tile);
    app->tiles.tile_surface.unlock();
}

TEST_F(PreviewWindow, ClosingItUnchecksTheBoxAndItReopensWhereItWas) {
    SettingsRecord record = with_source();
    record.show_preview = 1;
    start_app(record);
    // Moved after the start, so the rectangle checked below can have come from the window at
    // closing and not from the settings record.
    app->preview_window.set_normal_rect({120, 130, 260, 180});

    app->preview_window.widget()->close();

    EXPECT_EQ(app->preview_window.widget(), nullptr);
    EXPECT_EQ(dialog().get_check(kPreviewCheck), 0);
    EXPECT_EQ(app->preview_rect, (Rect{120, 130, 260, 180}));

    dialog().set_check(kPreviewCheck, 1);
    dialog().send_command(kPreviewCheck, 0, 0);
    EXPECT_EQ(app->preview_window.get_normal_rect(), (Rect{120, 130, 260, 180}));
}

// A hand-edited file may hold a rectangle too small to see: the preview comes back at the
// default size, and is stored so.
TEST_F(PreviewWindow, AStoredRectangleTooSmallComesBackAtTheDefaultSize) {
    // The cases cover both sides too small, negative sides, a single zero side, and a width of 10
    // beside an acceptable height. One bad side is enough to replace both, while the position 40,
    // 50 is kept.
    for (const Rect stored :
         {Rect{40, 50, 1, 1}, Rect{40, 50, -5, -5}, Rect{40, 50, 300, 0}, Rect{40, 50, 10, 200}}) {
        SettingsRecord record = with_source();
        record.show_preview = 1;
        record.preview_x = stored.x;
        record.preview_y = stored.y;
        record.preview_width = stored.width;
        record.preview_height = stored.height;
        start_app(record);
        ASSERT_TRUE(app->preview_window.is_visible());
        EXPECT_EQ(app->preview_window.get_normal_rect(), (Rect{40, 50, 300, 200}))
            << stored.width << " x " << stored.height;

        // The settings are read back after closing, and the program must be closed anyway before
        // the next case starts it again.
        close_app();
        ASSERT_TRUE(stored_settings().has_value());
        EXPECT_EQ(stored_settings()->preview_width, 300);
        EXPECT_EQ(stored_settings()->preview_height, 200);
    }
}

// A preview minimised when the program ended comes back so; checking its box shows it.
TEST_F(PreviewWindow, CheckingTheBoxShowsAPreviewThatWasMinimised) {
    SettingsRecord record = with_source();
    record.show_preview = 1;
    record.preview_state =
        WindowState::Exists | WindowState::Minimized | WindowState::Enabled | WindowState::Visible;
    start_app(record);
    EXPECT_TRUE(app->preview_window.is_minimized());

    // The first click closes the preview, the second opens it again. The state saved in between
    // must still carry the Minimized bit, or the second click would have nothing to clear and the
    // test would prove nothing.
    click(kPreviewCheck);
    ASSERT_EQ(app->preview_window.widget(), nullptr);
    EXPECT_NE(app->preview_state & WindowState::Minimized, 0u);
    click(kPreviewCheck);

    EXPECT_FALSE(app->preview_window.is_minimized());
    EXPECT_TRUE(app->preview_window.is_visible());
    close_app();
    ASSERT_TRUE(stored_settings().has_value());
    EXPECT_EQ(stored_settings()->preview_state & WindowState::Minimized, 0u);
}

TEST_F(PreviewWindow, CtrlWheelZoomsAboutThePointerInSquareBlocks) {
    open_preview();
    paint_distinct_tile();
    const Point pointer{101, 57};
    const QColor under = shown_at(pointer);
    // At 100 % from the client origin, the pointer is over tile pixel 101 % 44 = 13, 57 % 28 = 1.
    // This colour is the reference for the zooms that follow.
    ASSERT_EQ(under, tile_pixel(101 % tile.width, 57 % tile.height));

    ctrl_wheel(pointer, 120);
    // Half a notch changes nothing yet: the title stays at 200 % until the second 60 completes
    // 120. The remainder is therefore carried from one event to the next.
    ctrl_wheel(pointer, 60);
    EXPECT_EQ(title(), "Tilomat: Просмотр — 200 %");
    ctrl_wheel(pointer, 60);

    EXPECT_EQ(title(), "Tilomat: Просмотр — 400 %");
    EXPECT_EQ(shown_at(pointer), under);
    expect_view_shown();
    // Each tile pixel is a 4 x 4 block: a block's pixels agree, neighbouring blocks differ.
    const QImage shown = grab_preview();
    // Blocks are aligned to the view's origin, not to the client corner, so the first whole block
    // starts at the origin modulo 4. The loops stop 4 pixels short because the corner of the next
    // block is read too. That neighbour lies diagonally, so both its column and its row differ.
    const Point o = app->preview_view.origin;
    for (int y = o.y % 4; y + 4 < shown.height(); y += 4) {
        for (int x = o.x % 4; x + 4 < shown.width(); x += 4) {
            const QColor corner = shown.pixelColor(x, y);
            ASSERT_EQ(shown.pixelColor(x + 3, y + 3), corner) << x << ", " << y;
            ASSERT_NE(shown.pixelColor(x + 4, y + 4), corner) << x << ", " << y;
        }
    }

    // Back out, about the same pointer: the same picture as at first.
    ctrl_wheel(pointer, -240);
    EXPECT_EQ(title(), "Tilomat: Просмотр");
    EXPECT_EQ(shown_at(pointer), under);
    expect_view_shown();
}

TEST_F(PreviewWindow, BelowOneToOneACheckerboardIsAveragedToGrey) {
    open_preview();
    // Both sides of the tile, 44 and 28, are even, so the pattern runs on unbroken across the
    // seams. Any 2 x 2 block then holds two black and two white pixels, whose mean of 127.5 rounds
    // to 128.
    paint_tile([](int x, int y) { return (x + y) % 2 == 0 ? Qt::black : Qt::white; });

    press(Qt::Key_Minus, Qt::ControlModifier);

    EXPECT_EQ(title(), "Tilomat: Просмотр — 50 %");
    const QImage shown = grab_preview();
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            ASSERT_EQ(shown.pixelColor(x, y), QColor(128, 128, 128)) << x << ", " << y;
        }
    }
}

TEST_F(PreviewWindow, KeysZoomAboutTheCentreWithinTheBoundsAndCtrlZeroGoesBack) {
    open_preview();
    paint_distinct_tile();
    const Size client = app->preview_window.get_client_size();
    const Point centre{client.width / 2, client.height / 2};
    const QColor under = shown_at(centre);

    // Four presses reach 1600 % from 100 %, and seven lead from there down to 12,5 %. The extra
    // presses check that the zoom stops at its bounds, and that presses beyond a bound are not
    // saved up: a single Ctrl+= then gives 25 %.
    for (int i = 0; i < 6; ++i)
        press(Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(title(), "Tilomat: Просмотр — 1600 %");
    EXPECT_EQ(shown_at(centre), under);
    for (int i = 0; i < 10; ++i)
        press(Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(title(), "Tilomat: Просмотр — 12,5 %");
    // The plus key of a keyboard without Shift: Ctrl with =.
    press(Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(title(), "Tilomat: Просмотр — 25 %");
    expect_view_shown();

    press(Qt::Key_0, Qt::ControlModifier);

    EXPECT_EQ(title(), "Tilomat: Просмотр");
    // The level alone is not enough: zooming about the centre moves the origin, and the plain
    // comparison below holds only with the origin back at the client corner.
    EXPECT_TRUE(app->preview_view.plain(tile));
    const QImage shown = grab_preview();
    for (int y = 0; y < shown.height(); y += 3) {
        for (int x = 0; x < shown.width(); x += 2) {
            ASSERT_EQ(shown.pixelColor(x, y), tile_pixel(x % tile.width, y % tile.height));
        }
    }
    // Without Ctrl the same keys do nothing.
    press(Qt::Key_Plus);
    EXPECT_EQ(title(), "Tilomat: Просмотр");
}

TEST_F(PreviewWindow, DraggingWithTheLeftButtonMovesTheGrid) {
    open_preview();
    paint_distinct_tile();
    QTest::mousePress(preview_widget(), Qt::LeftButton, {}, QPoint(10, 10));
    // A move event names no button of its own; the button held down is given in the next argument,
    // the set of pressed buttons. The hover event further down leaves that set empty, which is the
    // difference under test.
    QMouseEvent move(QEvent::MouseMove, QPointF(25, 17),
                     preview_widget()->mapToGlobal(QPointF(25, 17)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(preview_widget(), &move);
    QTest::mouseRelease(preview_widget(), Qt::LeftButton, {}, QPoint(25, 17));
    // Moves with the button up leave the grid where it is.
    QMouseEvent hover(QEvent::MouseMove, QPointF(60, 60),
                      preview_widget()->mapToGlobal(QPointF(60, 60)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(preview_widget(), &hover);

    EXPECT_EQ(title(), "Tilomat: Просмотр");
    const QImage shown = grab_preview();
    for (int y = 0; y < shown.height(); y += 3) {
        for (int x = 0; x < shown.width(); x += 2) {
            // The drag goes 15 right and 7 down, so the client corner now shows tile pixel (29,
            // 21). Adding the tile's size before subtracting keeps the left operand of % from
            // going negative.
            ASSERT_EQ(shown.pixelColor(x, y), tile_pixel((x + tile.width - 15) % tile.width,
                                                         (y + tile.height - 7) % tile.height))
                << x << ", " << y;
        }
    }
}

TEST_F(PreviewWindow, SCentresASeamCrossingAndMMarksTheEdges) {
    open_preview();
    paint_distinct_tile();
    const Size client = app->preview_window.get_client_size();
    const int cx = client.width / 2, cy = client.height / 2;

    press(Qt::Key_S);

    // Tile pixel (0, 0) at the centre with the last pixel diagonally before it means that four
    // copies meet at that point.
    EXPECT_EQ(shown_at({cx, cy}), tile_pixel(0, 0));
    EXPECT_EQ(shown_at({cx - 1, cy - 1}), tile_pixel(tile.width - 1, tile.height - 1));

    press(Qt::Key_M);

    const QImage marked = grab_preview();
    // As sets, the lines reduce to their distinct colours. Equality with the two dash colours
    // shows that both occur and that no tile pixel shows through anywhere along the line.
    std::set<QRgb> column, row;
    for (int y = 0; y < marked.height(); ++y)
        column.insert(marked.pixel(cx, y));
    for (int x = 0; x < marked.width(); ++x)
        row.insert(marked.pixel(x, cy));
    const std::set<QRgb> dashes{QColor(Qt::black).rgb(), QColor(Qt::white).rgb()};
    EXPECT_EQ(column, dashes);
    EXPECT_EQ(row, dashes);
    // The marks are one pixel thick, so the pixel diagonally next to the crossing still shows the
    // tile. The two checks after it look one tile width to the left, where the neighbouring copy
    // has its own mark with the same dash colour at that height.
    EXPECT_EQ(marked.pixelColor(cx + 1, cy + 1), tile_pixel(1, 1));
    EXPECT_EQ(marked.pixelColor(cx - tile.width + 1, cy + 1), tile_pixel(1, 1));
    EXPECT_EQ(marked.pixelColor(cx - tile.width, cy + 1).rgb(), marked.pixel(cx, cy + 1));

    press(Qt::Key_M);
    EXPECT_EQ(shown_at({cx, cy + 1}), tile_pixel(0, 1));
}

TEST_F(PreviewWindow, ItsMenuListsEveryActionWithItsKey) {
    open_preview();
    QMenu* menu = system_menu(app->preview_window);
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << action->text();

    EXPECT_EQ(texts,
              (QStringList{"Увеличить\tCtrl++", "Уменьшить\tCtrl+-", "Масштаб 1:1\tCtrl+0",
                           "Шов в центре\tS", "Метки швов\tM", "", "Свернуть", "", "Закрыть"}));

    // Separators count as actions with empty text, so positions follow the list above: 0 zooms in,
    // 2 returns to 1:1, 4 switches the marks. Inserting an entry shifts these numbers.
    menu->actions().at(0)->trigger();
    EXPECT_EQ(title(), "Tilomat: Просмотр — 200 %");
    QAction* marks = menu->actions().at(4);
    EXPECT_FALSE(marks->isChecked());
    marks->trigger();
    EXPECT_TRUE(marks->isChecked());
    EXPECT_TRUE(app->preview_view.marks);
    // The key has to update the menu's check mark as well as the view, or the two ways of
    // switching the marks would drift apart.
    press(Qt::Key_M);
    EXPECT_FALSE(marks->isChecked());
    menu->actions().at(2)->trigger();
    EXPECT_EQ(title(), "Tilomat: Просмотр");
}

// The focus stays in the dialog after a wheel zoom over the preview: the zoom keys work there too.
TEST_F(PreviewWindow, TheZoomKeysActFromTheDialog) {
    ASSERT_NO_FATAL_FAILURE(open_preview());
    QWidget* edit = dialog().get_item(kWidthEdit);
    QApplication::setActiveWindow(dialog().widget());
    edit->setFocus();
    const std::string width = item(kWidthEdit);
    const auto key = [&](Qt::Key k) {
        QTest::keyClick(edit, k, Qt::ControlModifier);
        return title();
    };

    EXPECT_EQ(key(Qt::Key_Minus), "Tilomat: Просмотр — 50 %");
    EXPECT_EQ(key(Qt::Key_Equal), "Tilomat: Просмотр");
    EXPECT_EQ(key(Qt::Key_Equal), "Tilomat: Просмотр — 200 %");
    EXPECT_EQ(key(Qt::Key_Plus), "Tilomat: Просмотр — 400 %");
    EXPECT_EQ(key(Qt::Key_0), "Tilomat: Просмотр");
    // The edit had the focus throughout, so its unchanged text shows that the zoom keys did not
    // also reach it as input.
    EXPECT_EQ(item(kWidthEdit), width);

    click(kPreviewCheck);
    ASSERT_EQ(app->preview_window.widget(), nullptr);
    // With the preview closed the key must leave the view alone. Had it zoomed, the reopened
    // window would show 200 % in its title, as the view outlives the window.
    QTest::keyClick(edit, Qt::Key_Plus, Qt::ControlModifier);
    click(kPreviewCheck);
    EXPECT_EQ(title(), "Tilomat: Просмотр");
}

// Tiles one pixel thick and as long as a picture may be: every zoom level shows them.
TEST_F(PreviewWindow, ThinTilesAreShownAtEveryZoom) {
    ASSERT_NO_FATAL_FAILURE(open_preview());
    for (const Size shape : {Size{699999, 1}, Size{1, 699999}}) {
        // Reshaping comes first because the painting uses the new size. With a side of 1, a
        // reduced block wraps onto the same row or column again: at 12,5 % it covers that single
        // line eight times.
        reshape_tile(shape);
        paint_tile([](int x, int y) { return QColor(x * 7 % 256, y * 13 % 256, (x + y) % 256); });
        press(Qt::Key_0, Qt::ControlModifier);
        for (int i = 0; i < 3; ++i) {
            press(Qt::Key_Minus, Qt::ControlModifier);
            ASSERT_NO_FATAL_FAILURE(expect_view_shown())
                << shape.width << " at " << title().toStdString();
        }
        press(Qt::Key_0, Qt::ControlModifier);
        for (int i = 0; i < 4; ++i) {
            press(Qt::Key_Plus, Qt::ControlModifier);
            ASSERT_NO_FATAL_FAILURE(expect_view_shown())
                << shape.width << " at " << title().toStdString();
        }
    }
    EXPECT_THAT(boxes.shown(), ::testing::IsEmpty());
}

// A zoom whose reduced copy is refused is reported once however often the preview is
// repainted, the preview then grey; another zoom shows the tile again.
TEST_F(PreviewWindow, AFailedPaintIsReportedOnceAndLeavesThePreviewGrey) {
    ASSERT_NO_FATAL_FAILURE(open_preview());
    // Both sides are odd, so at 50 % the picture repeats only after two copies each way, which is
    // 16385 x 8193 screen pixels. Halving thus gives no smaller repeat than the tile itself.
    reshape_tile({16385, 8193});
    press(Qt::Key_Minus, Qt::ControlModifier);

    // Running the event loop after each render gives any further report the chance to appear, so
    // the count of one below is meaningful.
    for (int i = 0; i < 5; ++i) {
        grab_preview();
        QCoreApplication::processEvents();
    }

    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text,
              "Плитка слишком велика для такого уменьшения: выберите масштаб крупнее");
    const QImage grey = grab_preview();
    EXPECT_EQ(grey.pixelColor(0, 0), QColor(192, 192, 192));
    EXPECT_EQ(grey.pixelColor(grey.width() - 1, grey.height() - 1), QColor(192, 192, 192));
    EXPECT_FALSE(app->preview_painted);

    press(Qt::Key_0, Qt::ControlModifier);
    // Renders again until the tile shows instead of expecting it in the first image. The number of
    // messages must still be one afterwards.
    EXPECT_TRUE(eventually([&] { return grab_preview().pixelColor(0, 0) == tile_pixel(0, 0); }));
    EXPECT_TRUE(app->preview_painted);
    EXPECT_EQ(boxes.shown().size(), 1u);
}

TEST_F(PreviewWindow, TheViewIsKeptWhileTheProgramRunsButNotStored) {
    open_preview();
    press(Qt::Key_Plus, Qt::ControlModifier);
    press(Qt::Key_M);

    dialog().set_check(kPreviewCheck, 0);
    dialog().send_command(kPreviewCheck, 0, 0);
    dialog().set_check(kPreviewCheck, 1);
    dialog().send_command(kPreviewCheck, 0, 0);

    EXPECT_EQ(title(), "Tilomat: Просмотр — 200 %");
    // The menu is fetched again, because the preview was closed and reopened and an action kept
    // from before might no longer exist.
    EXPECT_TRUE(system_menu(app->preview_window)->actions().at(4)->isChecked());
    close_app();
    // No record is passed this time, so the level and marks checked next are those of a fresh
    // start after the earlier run has been closed.
    start_app(std::nullopt);
    EXPECT_EQ(app->preview_view.level, 0);
    EXPECT_FALSE(app->preview_view.marks);
    // Pins the size of the stored settings: a view field added to them would change it.
    EXPECT_EQ(settings_bytes().size(), 628u);
}

// A tile with alpha is shown over a checkerboard of 8-pixel squares laid from its corner: its
// transparent left half (beyond the 3 columns the overlap blends) shows the squares, its opaque
// right half its colour; a BMP saved of it is the tile laid over white, as before.
TEST_F(PreviewWindow, ATileWithAlphaShowsOverACheckerboard) {
    SettingsRecord record = with_source();
    // The source must be written and named in the record before start_app(), which makes the tile
    // from it.
    source_path = dir.file("decal.png");
    write_file(source_path,
               png_file_of(deep_picture({4, 8}, {64, 48}, [](int32_t x, int32_t, int32_t c) {
                   if (c == 3) return x < 32 ? 0u : 255u;
                   return c == 2 ? 200u : 40u;  // blue
               })));
    record.source_name = source_path;
    record.show_preview = 1;
    record.preview_width = 250;
    record.preview_height = 170;
    // An overlap of 4 on a 64-pixel source gives a tile 60 wide, which is why 60 + 5 below is
    // pixel 5 of the second copy.
    record.overlap_x = 4;
    start_app(record);
    ASSERT_NE(app->preview_window.widget(), nullptr);
    ASSERT_TRUE(app->shown_tile_valid);
    const QImage shown = grab_preview();
    // A square is white when x / 8 + y / 8 is even, in whole numbers: (5, 2) gives 0 and is white,
    // (10, 2) gives 1 and is grey, (10, 10) gives 2 and is white again. The point (40, 20) lies in
    // the opaque half.
    for (const auto& [at, expected] : {std::pair{Point{5, 2}, QColor(255, 255, 255)},
                                       {Point{10, 2}, QColor(0xCC, 0xCC, 0xCC)},
                                       {Point{10, 10}, QColor(255, 255, 255)},
                                       {Point{5, 10}, QColor(0xCC, 0xCC, 0xCC)},
                                       {Point{40, 20}, QColor(40, 40, 200)},
                                       {Point{60 + 5, 2}, QColor(255, 255, 255)}}) {
        EXPECT_EQ(shown.pixelColor(at.x, at.y), expected) << at.x << "," << at.y;
    }
    // The tile itself, which a BMP file holds, lays the transparent part over white.
    EXPECT_EQ(tile_pixel(10, 2), QColor(255, 255, 255));
}

}  // namespace
}  // namespace tilomat::testing
