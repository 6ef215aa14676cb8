/*
 * Drives real dialogs with synthesised keys and clicks and checks both the state of their controls
 * and the events their handlers see. The fixture creates one hidden dialog from a shared template
 * before each test; tests that type or click show and activate it first. A Probe added to a window
 * records events from that moment on, so where it is added decides which writes and clicks are
 * counted. Parameterised fixtures built on the same dialog cover check states, conditional writes
 * and the cutting of long texts.
 */
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <string>

#include "foundation/errors.h"
#include "raster/memory_surface.h"
#include "window/dialog.h"
#include "window/dialog_registry.h"
#include "window/paint_context.h"
#include "window/styles.h"
#include "window/window.h"
#include "window_test_support.h"

namespace tilomat::testing {
namespace {

using E = WindowEvent;
using ::testing::ElementsAre;

constexpr int32_t kName = 10;
constexpr int32_t kNumber = 11;
constexpr int32_t kQuiet = 12;
constexpr int32_t kButton = 20;
constexpr int32_t kAutoBox = 30;
constexpr int32_t kManualBox = 31;
constexpr int32_t kLabel = 40;

// Every kind of control, tab stops and not, in the order Tab should visit the tab stops.
constexpr DialogItem kItems[] = {
    {-1, ControlKind::GroupBox, "Группа", 0, {2, 2, 196, 90}},
    {kName, ControlKind::Edit, "", kWsTabStop, {8, 12, 120, 12}},
    {kQuiet, ControlKind::Edit, "", 0, {8, 28, 120, 12}},
    {kNumber, ControlKind::Edit, "", kWsTabStop | kDigitsOnly, {8, 44, 60, 12}},
    {kAutoBox, ControlKind::CheckBox, "сам", kWsTabStop | kAutoCheck, {8, 60, 60, 10}},
    {kManualBox, ControlKind::CheckBox, "вручную", kWsTabStop, {80, 60, 60, 10}},
    {kButton, ControlKind::Button, "Нажать", kWsTabStop, {140, 12, 50, 14}},
    {kLabel, ControlKind::Static, "Метка", kCentredText, {8, 76, 100, 10}},
};
// The size and the item rectangles are in dialog units, not pixels. The size is that of the client
// area, without the caption.
constexpr DialogTemplate kDialog{kWsPopup | kWsCaption | kWsSysMenu, {200, 120}, kItems};

class Dialog : public GuiTest {
  protected:
    void SetUp() override { dialog.create_dialog(nullptr, kDialog); }

    // Key events need a focused control in an active window, and activation arrives later from the
    // window system, hence the wait. The function returns void because ASSERT_TRUE leaves it with
    // a bare return.
    void show_active() {
        dialog.show(true);
        dialog.widget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.widget()));
    }

    // Cyrillic goes one character at a time: keyClicks cannot type it.
    static void type(QWidget* widget, const QString& text) {
        for (const QChar ch : text) {
            // The edit inserts the text carried by the event, so the key code may stay unknown.
            QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(ch),
                                Qt::NoModifier);
        }
    }

    // Items with id -1 are skipped, which leaves -1 free to mean that no listed control has the
    // focus.
    int32_t focused_item() {
        for (const DialogItem& item : kItems) {
            if (item.id != -1 && dialog.get_item(item.id)->hasFocus()) return item.id;
        }
        return -1;
    }

    std::string text_of(int32_t id) {
        // Holds 255 bytes of text and the closing zero; a longer text would come back cut.
        char buffer[256];
        dialog.get_item_text(id, buffer, sizeof buffer);
        return buffer;
    }

    // A check box takes clicks on its box, not on the empty rest of its rectangle.
    void click_box(int32_t id) {
        QTest::mouseClick(dialog.get_item(id), Qt::LeftButton, {}, QPoint(6, 6));
    }

    Window dialog;
};

TEST_F(Dialog, ControlsSitWhereTheirDialogUnitsSay) {
    const Size base = dialog_base_units(QApplication::font());
    ASSERT_GT(base.width, 0);
    const Rect expected = dialog_units_to_pixels({140, 12, 50, 14}, base);
    const QRect actual = dialog.get_item(kButton)->geometry();

    EXPECT_EQ((Rect{actual.x(), actual.y(), actual.width(), actual.height()}), expected);
    // A horizontal unit is a quarter of the base width, a vertical one an eighth of the base
    // height. Half the divisor is added to round to the nearest pixel: with a base width of 7,
    // (980 + 2) / 4 = 245.
    EXPECT_EQ(expected.x, (140 * base.width + 2) / 4);
    EXPECT_EQ(dialog.get_client_size(),
              (Size{(200 * base.width + 2) / 4, (120 * base.height + 4) / 8}));
    // Creating a dialog does not show it.
    EXPECT_FALSE(dialog.is_visible());
}

TEST_F(Dialog, TypingRaisesEditUpdateForEveryCharacter) {
    show_active();
    Probe& probe = add_probe(dialog);
    std::vector<CommandMessage> raw;
    probe.answer = [&raw](Window&, WindowEvent event, intptr_t arg) {
        // The message is copied, so the checks after typing do not depend on how long the pointer
        // stays valid.
        if (event == E::CommandRaw) raw.push_back(*reinterpret_cast<CommandMessage*>(arg));
        return 0;
    };

    type(dialog.get_item(kName), QStringLiteral("Ёж 1"));

    EXPECT_EQ(text_of(kName), "Ёж 1");
    // Updates follow characters, not bytes: this text has 4 characters but takes 6 bytes in UTF-8.
    EXPECT_EQ(probe.count(E::EditUpdate), 4);
    // Every change comes as two command messages: update, then change.
    ASSERT_EQ(raw.size(), 8u);
    // The notification code sits in the high word and the control's id in the low one, so the
    // first value is 0x0400000A and the second 0x0300000A. The other parameter carries the
    // control's widget pointer.
    EXPECT_EQ(raw[0].wparam, (0x0400u << 16) | kName);
    EXPECT_EQ(raw[1].wparam, (0x0300u << 16) | kName);
    EXPECT_EQ(raw[0].lparam, reinterpret_cast<uintptr_t>(dialog.get_item(kName)));
}

TEST_F(Dialog, DigitsOnlyEditTakesNoLettersFromTheKeyboard) {
    show_active();
    // Letters are dropped one at a time, and the digits around them still get in.
    QTest::keyClicks(dialog.get_item(kNumber), "1a2b3");
    EXPECT_EQ(text_of(kNumber), "123");
    // The program may still write anything.
    dialog.set_item_text(kNumber, "x");
    EXPECT_EQ(text_of(kNumber), "x");
}

TEST_F(Dialog, ADisabledItemTakesNoClicks) {
    show_active();
    Probe& probe = add_probe(dialog);

    dialog.enable_item(kButton, false);
    QTest::mouseClick(dialog.get_item(kButton), Qt::LeftButton);
    dialog.enable_item(kButton, true);
    QTest::mouseClick(dialog.get_item(kButton), Qt::LeftButton);

    // Two clicks were made, but only the one after enabling counts.
    EXPECT_EQ(probe.count(E::Command), 1);
}

TEST_F(Dialog, ClicksRaiseCommandsAndOnlyAutomaticBoxesFlipThemselves) {
    Probe& probe = add_probe(dialog);
    show_active();

    QTest::mouseClick(dialog.get_item(kButton), Qt::LeftButton);
    click_box(kAutoBox);
    click_box(kManualBox);

    std::vector<intptr_t> commands;
    for (const auto& seen : probe.seen) {
        // The argument of Command is the control's id, while that of CommandRaw is a pointer to a
        // message, so only the former is collected here.
        if (seen.event == E::Command) commands.push_back(seen.arg);
    }
    EXPECT_THAT(commands, ElementsAre(kButton, kAutoBox, kManualBox));
    EXPECT_THAT(probe.events({E::CommandRaw, E::Command}),
                ElementsAre(E::CommandRaw, E::Command, E::CommandRaw, E::Command, E::CommandRaw,
                            E::Command));
    EXPECT_EQ(dialog.get_check(kAutoBox), 1);
    // The click was reported like the others, but flipping a manual box is left to the handler,
    // and this one does nothing.
    EXPECT_EQ(dialog.get_check(kManualBox), 0);
}

// A drop-down list: its text's lines are its items; a choice of the user's raises
// ComboSelectionOk with its id, one the program makes raises nothing.
TEST_F(Dialog, ADropDownListOffersItsLinesAndReportsTheUsersChoice) {
    constexpr int32_t kList = 50;
    constexpr DialogItem kListItems[] = {
        {kList, ControlKind::ComboBox, "первый\nвторой\nтретий", kWsTabStop, {8, 8, 80, 14}}};
    Window window;
    window.create_dialog(nullptr, {kWsPopup | kWsCaption, {100, 40}, kListItems});
    Probe& probe = add_probe(window);
    auto* combo = qobject_cast<QComboBox*>(window.get_item(kList));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 3);
    // The first line is selected from the start.
    EXPECT_EQ(window.get_selection(kList), 0);

    window.set_selection(kList, 2);
    EXPECT_EQ(window.get_selection(kList), 2);
    EXPECT_EQ(combo->currentText(), QStringLiteral("третий"));
    EXPECT_EQ(probe.count(E::ComboSelectionOk), 0);
    // Three lines allow the indices 0 to 2; the next one is refused with an exception.
    EXPECT_THROW(window.set_selection(kList, 3), c_err_s);

    // Qt emits activated only for a choice made by the user. Changing the index in code does not
    // count as one, so the signal is emitted by hand.
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    EXPECT_EQ(probe.count(E::ComboSelectionOk), 1);
    ASSERT_FALSE(probe.seen.empty());
    EXPECT_EQ(probe.seen.back().arg, kList);
    EXPECT_EQ(window.get_selection(kList), 1);
    window.destroy();
}

// A state to write and the state then read back. In the cases below 0 and 1 return unchanged,
// while 2, -1 and 0x7FFFFFFF all read as -1, the indeterminate state.
struct CheckCase {
    int32_t set;
    int32_t read;
};

class CheckStates : public Dialog, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CheckStates, SetCheckIsReadBackAndRaisesNoCommand) {
    Probe& probe = add_probe(dialog);
    dialog.set_check(kAutoBox, GetParam().set);
    EXPECT_EQ(dialog.get_check(kAutoBox), GetParam().read);
    EXPECT_EQ(probe.count(E::Command), 0);
    EXPECT_EQ(probe.count(E::CommandRaw), 0);
}

INSTANTIATE_TEST_SUITE_P(States, CheckStates,
                         ::testing::Values(CheckCase{1, 1}, CheckCase{0, 0}, CheckCase{2, -1},
                                           CheckCase{-1, -1}, CheckCase{0x7FFFFFFF, -1}));

// The first click leads from indeterminate to checked, the second to unchecked; neither goes back
// to the third state.
TEST_F(Dialog, AnIndeterminateAutomaticBoxBecomesCheckedWhenClicked) {
    show_active();
    dialog.set_check(kAutoBox, 2);
    click_box(kAutoBox);
    EXPECT_EQ(dialog.get_check(kAutoBox), 1);
    click_box(kAutoBox);
    EXPECT_EQ(dialog.get_check(kAutoBox), 0);
}

// The text written over "abc" and the number of EditUpdate events that this write alone should
// raise.
struct TextCase {
    const char* text;
    int updates;
};

class TextIfChanged : public Dialog, public ::testing::WithParamInterface<TextCase> {};

TEST_P(TextIfChanged, WritesOnlyADifferentText) {
    dialog.set_item_text(kName, "abc");
    // Added after the first write, so that the update raised by "abc" itself is not counted.
    Probe& probe = add_probe(dialog);

    dialog.set_item_text_if_changed(kName, GetParam().text);

    EXPECT_EQ(probe.count(E::EditUpdate), GetParam().updates);
    EXPECT_EQ(text_of(kName), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Texts, TextIfChanged,
                         ::testing::Values(TextCase{"abc", 0}, TextCase{"abd", 1},
                                           TextCase{"abcd", 1}, TextCase{"", 1},
                                           TextCase{"абв", 1}));

// The plain write makes no comparison, unlike set_item_text_if_changed, so handlers hear of it
// even when nothing differs.
TEST_F(Dialog, WritingTheSameTextStillRaisesEditUpdate) {
    dialog.set_item_text(kName, "abc");
    Probe& probe = add_probe(dialog);
    dialog.set_item_text(kName, "abc");
    EXPECT_EQ(probe.count(E::EditUpdate), 1);
}

// The size counts the closing zero, so at most size - 1 bytes of text fit. A character is never
// split: of 255 free bytes, two-byte letters fill 254, which makes 127 letters, and "xж" in 3
// bytes leaves only "x".
struct CutCase {
    std::string text;
    int32_t size;
    std::string expected;
};

class TextCut : public Dialog, public ::testing::WithParamInterface<CutCase> {};

TEST_P(TextCut, CopiesWhatFitsAndAZero) {
    dialog.set_item_text(kName, GetParam().text.c_str());
    // The filler shows where writing stopped: the byte just past the given size must still be '#'.
    // The buffer must therefore stay larger than the largest size, 256.
    std::vector<char> buffer(300, '#');

    const int32_t copied = dialog.get_item_text(kName, buffer.data(), GetParam().size);

    EXPECT_EQ(copied, static_cast<int32_t>(GetParam().expected.size()));
    EXPECT_EQ(std::string(buffer.data()), GetParam().expected);
    EXPECT_EQ(buffer[static_cast<size_t>(GetParam().size)], '#');
    // The length is that of the whole text in bytes, not of the cut copy: 200 two-byte letters
    // give 400.
    EXPECT_EQ(dialog.item_text_length(kName), static_cast<int32_t>(GetParam().text.size()));
}

// Repeats a string rather than a char, because a Cyrillic letter takes two bytes.
std::string repeat(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

INSTANTIATE_TEST_SUITE_P(Sizes, TextCut,
                         ::testing::Values(CutCase{repeat("x", 300), 256, repeat("x", 255)},
                                           CutCase{repeat("ж", 200), 256, repeat("ж", 127)},
                                           CutCase{"xж", 3, "x"}, CutCase{"abc", 1, ""},
                                           CutCase{"abc", 4, "abc"}));

TEST_F(Dialog, TabVisitsTheTabStopsInTemplateOrder) {
    show_active();
    dialog.get_item(kName)->setFocus();
    std::vector<int32_t> visited;
    // Six looks at five tab stops: the last shows that Tab wraps round to the first. The edit and
    // the label without the tab stop style are passed over.
    for (int i = 0; i < 6; ++i) {
        visited.push_back(focused_item());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_THAT(visited, ElementsAre(kName, kNumber, kAutoBox, kManualBox, kButton, kName));
}

TEST_F(Dialog, CreatingAgainReplacesTheDialogInTheRegistry) {
    Window other;
    other.create_dialog(nullptr, kDialog);
    // Weak: a freed widget's address may be handed out again, to the new dialog.
    const QPointer<QWidget> first = dialog.widget();

    dialog.create_dialog(nullptr, kDialog);

    std::vector<const void*> registered;
    // The list runs from the newest entry to the oldest. The dialog created again is therefore
    // first, although the fixture made its predecessor before the other one.
    for (HandlerNode* node = dialog_registry().newest(); node != nullptr; node = node->link) {
        registered.push_back(node->key);
    }
    EXPECT_THAT(registered, ElementsAre(dialog.widget(), other.widget()));
    EXPECT_TRUE(first.isNull());
    other.destroy();
    dialog.destroy();
    EXPECT_EQ(dialog_registry().newest(), nullptr);
}

TEST_F(Dialog, ItemsThatAreNotThereAreRefused) {
    const Thrown failed = error("Ошибка при вызове функции окна", "WIN");
    EXPECT_EQ(thrown_by([&] { dialog.get_item(99); }), failed);
    EXPECT_EQ(thrown_by([&] { dialog.set_item_text(99, "x"); }), failed);
    // A label has no check state and is refused, whereas a push button is accepted and reads as 0.
    EXPECT_EQ(thrown_by([&] { dialog.get_check(kLabel); }), failed);
    EXPECT_EQ(dialog.get_check(kButton), 0);
    dialog.destroy();
    // Once the window is gone the error is a different one: it names the window object, not a
    // failed call.
    EXPECT_EQ(thrown_by([&] { dialog.get_check(kAutoBox); }),
              error("Некорректная работа с объектом окна", "WIN"));
}

// A dialog from a template is typed into, clicked, drawn on and closed, with the events a
// program sees, and an error in one of its handlers reaches the user as a box.
TEST_F(Dialog, LivesThroughTypingClickingDrawingAndClosing) {
    MemorySurface picture(PixelFormat::Rgb24, 4, 4);
    // Every byte is 0x40, so the picture is a plain grey whatever the channel order.
    std::fill_n(picture.lock(), picture.size(), uint8_t{0x40});
    picture.unlock();
    Probe& probe = add_probe(dialog);
    probe.answer = [&picture](Window& window, WindowEvent event, intptr_t arg) -> int32_t {
        if (event == E::Paint) {
            PaintContext context;
            context.begin(window);
            context.draw(0, 0, 8, 8, picture, 0, 0, -1, -1, kSrcCopy);
            return 1;
        }
        // The exception must not escape through Qt's event handling into the test. It ends up as a
        // message box with the source in its title, and the dialog goes on working.
        if (event == E::Command && arg == kButton) throw_error("Нажата кнопка", "DLG");
        return 0;
    };
    show_active();

    type(dialog.get_item(kName), QStringLiteral("путь"));
    click_box(kAutoBox);
    QTest::mouseClick(dialog.get_item(kButton), Qt::LeftButton);
    // The blue background differs from the grey picture, so a paint handler that drew nothing
    // would be noticed.
    const QImage shown = render(dialog, dialog.widget()->rect(), Qt::blue);
    dialog.widget()->close();

    EXPECT_EQ(probe.count(E::EditUpdate), 4);
    EXPECT_EQ(shown.pixelColor(1, 1), QColor(0x40, 0x40, 0x40));
    EXPECT_THAT(boxes.shown(), ElementsAre(Box{"Ошибка (DLG)", "Нажата кнопка"}));
    // The handler answers 0 to CloseQuery and the closing goes ahead, through both destruction
    // events, until no widget is left.
    EXPECT_THAT(probe.events({E::CloseQuery, E::Destroying, E::Destroyed}),
                ElementsAre(E::CloseQuery, E::Destroying, E::Destroyed));
    EXPECT_EQ(dialog.widget(), nullptr);
}

}  // namespace
}  // namespace tilomat::testing
