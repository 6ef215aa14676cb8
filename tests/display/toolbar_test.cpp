/*
 * Drives the toolbar with simulated Qt clicks and keys and checks that its buttons and the image
 * window it controls agree. The fixture builds a parent window with an image window and a toolbar
 * inside it, then ties the two together; a test that needs an image sets one from a local Source.
 * Input goes in through a button's Qt widget, and results are read on both sides: check marks from
 * the toolbar, and frame, loop and playing state from the image window.
 */
#include <QCoreApplication>
#include <QTest>
#include <QWidget>

#include "display/image_window.h"
#include "display/toolbar.h"
#include "display_test_support.h"
#include "window/font.h"
#include "window/styles.h"
#include "window_test_support.h"

namespace tilomat::testing {
namespace {

using B = Toolbar::Button;

class ToolbarTest : public GuiTest {
  protected:
    // The parent comes first because the other two are created as its children; the toolbar is
    // tied to the image window once both exist.
    void SetUp() override {
        parent.create(nullptr, "панель", 0, 0, 200, 100, kWsPopup | kWsVisible, 0);
        image_window.create(parent, 0, 0, 40, 40, kWsChild | kWsVisible, 0);
        toolbar.create(parent, 0, 60, kWsChild | kWsVisible, 0);
        toolbar.set_image_window(&image_window);
    }

    // The click passes through Qt's event delivery, so a disabled button would ignore it, and it
    // is delivered before the call returns, so presses can follow one another directly.
    void press(B id) { QTest::mouseClick(toolbar.button(id).widget(), Qt::LeftButton); }
    int32_t check(B id) { return toolbar.get_check(id); }

    Window parent;
    ImageWindow image_window;
    Toolbar toolbar;
};

// One row: the presses made in order from start_frame, and the state expected after the last.
// Frames count from 0, so the five-frame source ends at 4. play_down and playing are separate
// because Play can be down while playback is held by Pause.
struct PressCase {
    int32_t start_frame;
    std::vector<B> presses;
    int32_t frame;  // -1: playing, not looked at
    bool play_down;
    bool pause_down;
    bool playing;
};

// WithParamInterface adds only the parameter; the gtest base class already comes with ToolbarTest.
class ToolbarPresses : public ToolbarTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(ToolbarPresses, ButtonsStepAndPlayAsTheStateTableSays) {
    const PressCase& c = GetParam();
    Source source(8, 8, 5, 10);
    image_window.set_image(&source.image());
    image_window.go_to_frame(c.start_frame);

    for (B id : c.presses)
        press(id);

    if (c.frame >= 0) {
        EXPECT_EQ(image_window.frame_number(), c.frame);
    }
    EXPECT_EQ(check(B::Play), c.play_down ? 1 : 0);
    EXPECT_EQ(check(B::Pause), c.pause_down ? 1 : 0);
    // Loop has no column in the table: its button is compared with the window's own flag, and the
    // wrapping cases show that the flag takes effect.
    EXPECT_EQ(check(B::Loop), image_window.loop() ? 1 : 0);
    EXPECT_EQ(image_window.playing(), c.playing);
    // The source is local to this body while the window belongs to the fixture, so cases left
    // playing are paused before the source goes away.
    image_window.pause();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToolbarPresses,
    ::testing::Values(
        // Past the last frame only with loop on, and before the first likewise.
        PressCase{4, {B::Next}, 4, false, false, false},
        PressCase{4, {B::Loop, B::Next}, 0, false, false, false},
        PressCase{0, {B::Previous}, 0, false, false, false},
        PressCase{0, {B::Loop, B::Previous}, 4, false, false, false},
        PressCase{1, {B::First}, 0, false, false, false},
        PressCase{1, {B::Last}, 4, false, false, false},
        // Play starts; a second press stops and shows the first frame.
        PressCase{2, {B::Play}, -1, true, false, true},
        PressCase{2, {B::Play, B::Play}, 0, false, false, false},
        // Pause pressed while stopped, then play: down, but still paused until pause again.
        PressCase{2, {B::Pause, B::Play}, 2, true, true, false},
        PressCase{2, {B::Pause, B::Play, B::Pause}, -1, true, false, true}));

TEST_F(ToolbarTest, WithoutAnImageSixButtonsAreDisabledAndNothingIsChecked) {
    Source source(8, 8, 5);
    image_window.set_image(&source.image());
    press(B::Loop);
    press(B::Play);
    // Without this the zero checks below would also pass if the presses had done nothing.
    ASSERT_EQ(check(B::Loop), 1);

    image_window.set_image(nullptr);

    for (B id : {B::Play, B::Pause, B::First, B::Last, B::Previous, B::Next})
        EXPECT_FALSE(toolbar.button(id).is_enabled()) << id;
    // Loop alone stays usable without an image, though its check is cleared like the others.
    EXPECT_TRUE(toolbar.button(B::Loop).is_enabled());
    for (B id : {B::Play, B::Pause, B::Loop})
        EXPECT_EQ(check(id), 0) << id;
}

// Made again, the toolbar lets go of the image window it drove: that window's later events,
// its destruction among them, reach the toolbar no more.
TEST_F(ToolbarTest, CreatingAgainDetachesTheImageWindowItDrove) {
    ImageWindow other;
    other.create(parent, 50, 0, 40, 40, kWsChild | kWsVisible, 0);
    Source source(8, 8, 5);
    other.set_image(&source.image());

    toolbar.create(parent, 0, 60, kWsChild | kWsVisible, 0);
    toolbar.set_image_window(&other);
    image_window.destroy();

    // First is enabled because the new window has an image; a toolbar still following the
    // destroyed one could fall back to the state without an image, where First is disabled.
    EXPECT_TRUE(toolbar.button(B::First).is_enabled());
}

TEST_F(ToolbarTest, TabMovesForwardAlongTheStripSkippingDisabledButtons) {
    // An image is needed here: without one, Play and Next would be disabled and Tab could not
    // reach them.
    Source source(8, 8, 5);
    image_window.set_image(&source.image());
    parent.set_focus();
    // Qt reports focus only for a widget in the active window, so activation is awaited before any
    // focus is checked.
    ASSERT_TRUE(QTest::qWaitForWindowActive(parent.widget()));
    // Places the focus before the key, so each step tests a single move wherever the previous one
    // ended.
    const auto tab_from = [&](B id) {
        toolbar.button(id).set_focus();
        QTest::keyClick(toolbar.button(id).widget(), Qt::Key_Tab);
    };

    tab_from(B::Next);
    EXPECT_TRUE(toolbar.button(B::Loop).has_focus());
    tab_from(B::Loop);
    EXPECT_TRUE(toolbar.button(B::Play).has_focus());
    toolbar.button(B::Last).enable(false);
    toolbar.button(B::Previous).enable(false);
    tab_from(B::First);
    EXPECT_TRUE(toolbar.button(B::Next).has_focus());
}

TEST_F(ToolbarTest, TheFocusGivenToTheStripGoesToThePlayButton) {
    Source source(8, 8, 5);
    image_window.set_image(&source.image());
    parent.set_focus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(parent.widget()));

    toolbar.set_focus();

    // Polled, not read once, because the focus may pass on to Play only after set_focus has
    // returned.
    EXPECT_TRUE(eventually([&] { return toolbar.button(B::Play).has_focus(); }));
}

TEST_F(ToolbarTest, EveryButtonShowsAPictureOrTheShippedLoopSymbol) {
    for (B id : {B::Play, B::Pause, B::First, B::Last, B::Previous, B::Next}) {
        const QWidget* button = toolbar.button(id).widget();
        // Read as a Qt property by name, so the test needn't know the button's concrete class.
        EXPECT_FALSE(button->property("icon").value<QIcon>().isNull()) << id;
    }
    const QWidget* loop = toolbar.button(B::Loop).widget();
    const QString symbol = loop->property("text").toString();
    // Must stop the test on failure: front() below needs a character to read.
    ASSERT_EQ(symbol.size(), 1);
    EXPECT_TRUE(QFontMetrics(loop->font()).inFont(symbol.front()));
    EXPECT_EQ(loop->font().family(), QString::fromUtf8(shipped_symbol_font()));
}

}  // namespace
}  // namespace tilomat::testing
