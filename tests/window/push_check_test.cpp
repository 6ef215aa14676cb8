/*
 * Checks the native button controls as a parent window sees them: their check state, their icons
 * and their font. The fixture creates a push-check button, a plain push button and a label in one
 * visible parent, each with an id of its own. The state can be set through the parent with that id
 * or on the button's own window object, and both ways have to lead to the same Qt widget. Clicks
 * are reported to the parent as Command events.
 */
#include <QAbstractButton>
#include <QTest>

#include "window/font.h"
#include "window/styles.h"
#include "window/window.h"
#include "window_test_support.h"

namespace tilomat::testing {
namespace {

using E = WindowEvent;

// The parent finds a child by these ids in get_check and set_check, so they must differ within one
// parent.
constexpr int32_t kPushCheck = 1;
constexpr int32_t kPush = 2;
constexpr int32_t kLabel = 3;

class PushCheck : public GuiTest {
  protected:
    void SetUp() override {
        parent.create(nullptr, "кнопки", 0, 0, 200, 100, kWsPopup | kWsVisible, 0);
        push_check.create_native(&parent, ControlKind::PushCheck, "п", kWsChild | kWsVisible, 0, 0,
                                 0, 22, 22, kPushCheck);
        push.create_native(&parent, ControlKind::Button, "к", kWsChild | kWsVisible, 0, 30, 0, 22,
                           22, kPush);
        label.create_native(&parent, ControlKind::Static, "т", kWsChild | kWsVisible, 0, 60, 0, 22,
                            22, kLabel);
    }

    Window parent;
    Window push_check;
    Window push;
    Window label;
};

TEST_F(PushCheck, HoldsTheStateTheProgramSetsAndAClickOnlyReports) {
    Probe& probe = add_probe(parent);
    // The value set, the value read back and whether the button is then drawn pressed.
    struct Case {
        int32_t set;
        int32_t read;
        bool down;
    };
    // State 2 is neither on nor off: it reads back as -1 and leaves the button up.
    for (const Case& c : {Case{1, 1, true}, Case{0, 0, false}, Case{2, -1, false}}) {
        parent.set_check(kPushCheck, c.set);
        EXPECT_EQ(parent.get_check(kPushCheck), c.read) << c.set;
        EXPECT_EQ(static_cast<QAbstractButton*>(push_check.widget())->isChecked(), c.down);
    }

    push_check.set_button_check(1);
    // Qt would toggle a checkable button on a click. Here the state must stay 1, and the program
    // decides what to do about the Command it receives.
    QTest::mouseClick(push_check.widget(), Qt::LeftButton);

    EXPECT_EQ(parent.get_check(kPushCheck), 1);
    EXPECT_THAT(probe.seen, ::testing::Contains(::testing::Field(&Probe::Seen::event, E::Command)));
}

TEST_F(PushCheck, APlainPushButtonReadsUncheckedAndRefusesAState) {
    const Thrown refused = error("Ошибка при вызове функции окна", "WIN");
    // Reading a plain push button is allowed and gives 0, while setting it is refused; the label
    // refuses even the reading.
    EXPECT_EQ(parent.get_check(kPush), 0);
    EXPECT_EQ(thrown_by([&] { parent.set_check(kPush, 1); }), refused);
    EXPECT_EQ(thrown_by([&] { push.set_button_check(1); }), refused);
    EXPECT_EQ(thrown_by([&] { parent.get_check(kLabel); }), refused);
    EXPECT_EQ(thrown_by([&] { label.set_button_icon(ButtonIcon::MediaPlay); }), refused);
    // A window object that was never created gets the misuse error and not the one for a wrong
    // kind of control.
    Window none;
    EXPECT_EQ(thrown_by([&] { none.set_button_check(0); }),
              error("Некорректная работа с объектом окна", "WIN"));
}

TEST_F(PushCheck, ButtonsShowTheStylesMediaPictures) {
    for (ButtonIcon icon : {ButtonIcon::MediaPlay, ButtonIcon::MediaPause,
                            ButtonIcon::MediaSkipBackward, ButtonIcon::MediaSkipForward,
                            ButtonIcon::MediaSeekBackward, ButtonIcon::MediaSeekForward}) {
        push.set_button_icon(icon);
        EXPECT_FALSE(static_cast<QAbstractButton*>(push.widget())->icon().isNull());
    }
    // The loop has left a picture on the button, so this shows that None takes it away again.
    push.set_button_icon(ButtonIcon::None);
    EXPECT_TRUE(static_cast<QAbstractButton*>(push.widget())->icon().isNull());
}

// The shipped font is registered from the program itself and has the loop arrow.
TEST_F(PushCheck, TheShippedSymbolFontHasTheLoopArrow) {
    Font font;
    font.create(shipped_symbol_font(), 20, 0, 0);
    push_check.set_font(font);
    // QFontInfo describes the font really in use, while QFont only repeats the request. A
    // substitute for an unregistered font would show up here.
    const QFontInfo info(push_check.widget()->font());
    EXPECT_EQ(info.family(), QString::fromUtf8(shipped_symbol_font()));
    EXPECT_TRUE(QFontMetrics(push_check.widget()->font()).inFontUcs4(0x21BB));
}

}  // namespace
}  // namespace tilomat::testing
