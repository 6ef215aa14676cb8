#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include "app/main_dialog_template.h"
#include "app_test_support.h"
#include "window/dialog.h"

namespace tilomat::testing {
namespace {

QRect screen() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// What the window manager's frame adds, once it has framed the window.
Size frame_of(Window& window) {
    const Rect outer = window.get_window_rect();
    const Size client = window.get_client_size();
    return {outer.width - client.width, outer.height - client.height};
}

// Waits for the frame of a shown window, where the platform gives one, and for what the window
// does once it knows it.
void settle(Window& window) {
    eventually([&] { return frame_of(window) != Size{}; });
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

bool inside_the_screen(const Rect& r) {
    return screen().contains(QRect(r.x, r.y, r.width, r.height));
}

class WindowPlaces : public AppTest {};

// Where the stored dialog was: nowhere (centred), on the screen, or off every screen.
class DialogPlace : public WindowPlaces, public ::testing::WithParamInterface<int> {};

TEST_P(DialogPlace, TheClientAreaIsTheTemplatesWhereverTheDialogStarts) {
    SettingsRecord record;
    if (GetParam() == 1) record.dialog_x = 40, record.dialog_y = 50;
    if (GetParam() == 2) record.dialog_x = screen().right() + 720, record.dialog_y = -900;
    start_app(record);
    settle(dialog());

    const Rect expected = dialog_units_to_pixels(
        {0, 0, kMainDialogTemplate.size.width, kMainDialogTemplate.size.height},
        dialog_base_units(QApplication::font()));
    EXPECT_EQ(dialog().get_client_size(), (Size{expected.width, expected.height}));
}

INSTANTIATE_TEST_SUITE_P(CentredStoredAndOffTheScreen, DialogPlace, ::testing::Values(0, 1, 2));

// Its caption above the screen, its left edge beyond it: it comes back into the screen's
// top right corner.
TEST_F(WindowPlaces, ADialogStoredOffTheScreenComesBackWithItsCaptionOnIt) {
    SettingsRecord record;
    record.dialog_x = screen().right() + 720;
    record.dialog_y = -900;
    start_app(record);
    settle(dialog());
    eventually([&] { return inside_the_screen(dialog().get_window_rect()); });

    const Rect placed = dialog().get_window_rect();
    EXPECT_EQ(placed.y, screen().top());
    EXPECT_EQ(placed.x + placed.width, screen().right() + 1);
    EXPECT_TRUE(inside_the_screen(placed));
}

TEST_F(WindowPlaces, APreviewStoredOffTheScreenComesBackWithItsSize) {
    SettingsRecord record = with_source();
    record.show_preview = 1;
    record.preview_x = 5000;
    record.preview_y = 3000;
    record.preview_width = 300;
    record.preview_height = 200;
    start_app(record);
    settle(app->preview_window);
    eventually([&] { return inside_the_screen(app->preview_window.get_window_rect()); });

    const Rect placed = app->preview_window.get_window_rect();
    EXPECT_EQ(placed, (Rect{screen().right() + 1 - 300, screen().bottom() + 1 - 200, 300, 200}));
}

}  // namespace
}  // namespace tilomat::testing
