/*
 * Checks the services the program takes from the platform: real message boxes for errors, and the
 * pixel format that fits the screen. A message box blocks its caller until it is closed, so a
 * callback that finds the box among the top-level widgets, notes what it shows and presses Ok is
 * scheduled first. The screen formats are checked by plain calls without a window.
 */
#include <QApplication>
#include <QMessageBox>

#include "foundation/error_collector.h"
#include "window/platform_services.h"
#include "window_test_support.h"

namespace tilomat::testing {
namespace {

class PlatformServices : public GuiTest {};

struct ShownBox {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::WindowModality modality = Qt::NonModal;
};

// Reads the message box once it is up and closes it, also when nothing was found.
void when_box_up(std::vector<ShownBox>& seen) {
    when_running([&seen] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            // Other top-level widgets may exist, and a box that is not visible is not the one
            // being shown.
            if (box == nullptr || !box->isVisible()) continue;
            seen.push_back({box->windowTitle(), box->text(), box->icon(), box->windowModality()});
            // The click ends the box's loop and lets the blocked caller go on, so everything of
            // interest has to be read before it.
            box->button(QMessageBox::Ok)->click();
        }
    });
}

TEST_F(PlatformServices, ErrorsReachTheUserAsModalCriticalBoxes) {
    // Puts the real box in place of whatever presenter was set before, so that report opens one on
    // the screen.
    set_error_presenter(show_message_box);
    std::vector<ShownBox> seen;
    when_box_up(seen);

    error_collector().collect("Неверный формат", "BMP");
    // The same error collected twice gives one box whose caption carries the count, not two boxes.
    error_collector().collect("Неверный формат", "BMP");
    error_collector().report();

    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, "Ошибка (BMP) ... 2 шт");
    EXPECT_EQ(seen[0].text, "Неверный формат");
    EXPECT_EQ(seen[0].icon, QMessageBox::Critical);
    EXPECT_EQ(seen[0].modality, Qt::ApplicationModal);
}

// The box's text is short, its caption long: the box is wide enough for the caption, drawn in
// bold as title bars draw it, beside the title bar's icon and buttons.
TEST_F(PlatformServices, TheBoxIsWideEnoughForItsWholeCaption) {
    const QString caption = QString::fromUtf8("Системная ошибка");
    int width = 0;
    when_running([&width] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box == nullptr || !box->isVisible()) continue;
            width = box->width();
            box->button(QMessageBox::Ok)->click();
        }
    });

    show_message_box(caption.toStdString(), "Cannot allocate memory");

    QFont bold = QApplication::font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // The allowance of seven line heights stands for the icon and buttons beside the caption, and
    // grows with the font.
    EXPECT_GE(width, metrics.horizontalAdvance(caption) + 7 * metrics.height());
}

struct DepthCase {
    int depth;
    PixelFormat format;
};

class ScreenDepth : public ::testing::TestWithParam<DepthCase> {};

// Depths other than 16 and 15 fall to Rgb24, including 8, which is smaller than either.
TEST_P(ScreenDepth, OnlySixteenAndFifteenBitScreensAreSixteenBitFormats) {
    EXPECT_EQ(format_of_depth(GetParam().depth), GetParam().format);
}

INSTANTIATE_TEST_SUITE_P(Depths, ScreenDepth,
                         ::testing::Values(DepthCase{16, PixelFormat::Rgb565},
                                           DepthCase{15, PixelFormat::Rgb555},
                                           DepthCase{24, PixelFormat::Rgb24},
                                           DepthCase{32, PixelFormat::Rgb24},
                                           DepthCase{8, PixelFormat::Rgb24}));

TEST_F(PlatformServices, TheOffscreenScreenIsTwentyFourBit) {
    EXPECT_EQ(probe_screen_format(), PixelFormat::Rgb24);
}

}  // namespace
}  // namespace tilomat::testing
