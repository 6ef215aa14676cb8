#include <QIcon>
#include <QImage>

#include "app/main_dialog_template.h"
#include "app_test_support.h"

namespace tilomat::testing {
namespace {

class PreviewWindow : public AppTest {
  protected:
    // The colour of the tile's pixel at (x, y), y counted from the top.
    QColor tile_pixel(int32_t x, int32_t y) {
        MemorySurface& tile = app->tiles.tile_surface;
        const Size size = tile.get_size();
        const uint8_t* rows = tile.lock();
        const uint8_t* p =
            rows + (size.height - 1 - y) * stride(PixelFormat::Rgb24, size.width) + 3 * x;
        const QColor colour(p[2], p[1], p[0]);
        tile.unlock();
        return colour;
    }

    QImage grab_preview() {
        Window& preview = app->preview_window;
        const Size client = preview.get_client_size();
        return render(preview, QRect(0, 0, client.width, client.height), Qt::magenta);
    }
};

TEST_F(PreviewWindow, LaysTheTileFromTheClientOriginAndTurnsGreyWithoutOne) {
    SettingsRecord record = with_source();
    record.show_preview = 1;
    record.preview_width = 250;
    record.preview_height = 170;
    start_app(record);
    ASSERT_NE(app->preview_window.widget(), nullptr);
    const Size tile = app->tiles.tile_surface.get_size();

    const QImage shown = grab_preview();

    ASSERT_GT(shown.width(), 2 * tile.width);
    ASSERT_GT(shown.height(), 2 * tile.height);
    for (int y = 0; y < shown.height(); y += 7) {
        for (int x = 0; x < shown.width(); x += 5) {
            ASSERT_EQ(shown.pixelColor(x, y), tile_pixel(x % tile.width, y % tile.height))
                << x << ", " << y;
        }
    }
    EXPECT_TRUE(app->preview_painted);

    set_edit(kOverlapXEdit, "64");

    const QImage grey = grab_preview();
    EXPECT_EQ(grey.pixelColor(0, 0), QColor(192, 192, 192));
    EXPECT_EQ(grey.pixelColor(grey.width() - 1, grey.height() - 1), QColor(192, 192, 192));
    EXPECT_FALSE(app->preview_painted);
}

TEST_F(PreviewWindow, FollowsItsCheckBoxWithoutRemakingTheTile) {
    start_app(with_source());
    ASSERT_EQ(app->preview_window.widget(), nullptr);
    const uint8_t* tile = app->tiles.tile_surface.lock();
    app->tiles.tile_surface.unlock();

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
    app->preview_window.set_normal_rect({120, 130, 260, 180});

    app->preview_window.widget()->close();

    EXPECT_EQ(app->preview_window.widget(), nullptr);
    EXPECT_EQ(dialog().get_check(kPreviewCheck), 0);
    EXPECT_EQ(app->preview_rect, (Rect{120, 130, 260, 180}));

    dialog().set_check(kPreviewCheck, 1);
    dialog().send_command(kPreviewCheck, 0, 0);
    EXPECT_EQ(app->preview_window.get_normal_rect(), (Rect{120, 130, 260, 180}));
}

}  // namespace
}  // namespace tilomat::testing
