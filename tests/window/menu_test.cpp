/*
 * Checks what a program can do to a window's system menu, using a real window and the QMenu behind
 * it. The fixture creates the window first and then attaches the menu object, so each test starts
 * from three entries: minimise, separator, close. Items go in through the menu object and are
 * mostly read back from the QMenu's actions, so both have to agree on positions. A triggered
 * action comes back to the window's handlers as a SystemCommand event, which a Probe records or
 * answers.
 */
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QWidget>

#include "window/menu.h"
#include "window/styles.h"
#include "window/system_menu.h"
#include "window/window.h"
#include "window_test_support.h"

namespace tilomat::testing {
namespace {

using E = WindowEvent;
using ::testing::ElementsAre;

class SystemMenu : public GuiTest {
  protected:
    void SetUp() override {
        // The window has to exist with its system menu before the attach: a bare popup or a
        // destroyed window makes attach_system_menu throw.
        window.create(nullptr, "окно", 0, 0, 200, 100, kWsPopup | kWsCaption | kWsSysMenu, 0);
        menu.attach_system_menu(window);
    }

    // Positions count separators too, so the usual close command is at 2. The position must exist,
    // as at() only asserts its range.
    QAction* item(int32_t position) { return system_menu(window)->actions().at(position); }

    // A separator's action has an empty text, so it is written as "-" to stand out in the expected
    // lists.
    std::vector<QString> texts() {
        std::vector<QString> result;
        for (QAction* action : system_menu(window)->actions()) {
            result.push_back(action->isSeparator() ? QStringLiteral("-") : action->text());
        }
        return result;
    }

    Window window;
    Menu menu;
};

TEST_F(SystemMenu, StartsWithTheUsualWindowCommandsAndTakesItemsAtTheEnd) {
    menu.separator_pending = true;
    // The three usual entries hold positions 0 to 2, so the pending separator takes 3 and the item
    // 4. That uses up the flag, and the next item follows directly at 5.
    EXPECT_EQ(menu.insert_item("Сохранить настройки", 0, 0, -1), 4);
    EXPECT_EQ(menu.insert_item("Сохранять настройки при выходе", 1, kMenuChecked, -1), 5);
    menu.separator_pending = true;
    EXPECT_EQ(menu.insert_item("О программе...", 2, 0, -1), 7);

    EXPECT_THAT(texts(), ElementsAre("Свернуть", "-", "Закрыть", "-", "Сохранить настройки",
                                     "Сохранять настройки при выходе", "-", "О программе..."));
    EXPECT_EQ(menu.get_item_state(3), kMenuSeparator);
    EXPECT_TRUE(item(5)->isChecked());
    EXPECT_FALSE(item(4)->isChecked());
    EXPECT_FALSE(menu.separator_pending);
}

TEST_F(SystemMenu, APendingSeparatorBeforeAnEndInsertGoesToTheOldEnd) {
    menu.insert_item("четыре", 10, 0, -1);
    menu.insert_item("пять", 11, 0, -1);
    menu.insert_item("шесть", 12, 0, -1);
    menu.insert_item("семь", 13, 0, -1);
    ASSERT_EQ(menu.item_count(), 7);

    menu.separator_pending = true;
    // The item count of 7 is also the first free position: the separator goes there and the item
    // lands at 8.
    EXPECT_EQ(menu.insert_item("девять", 14, 0, -1), 8);

    EXPECT_TRUE(item(7)->isSeparator());
    EXPECT_EQ(item(8)->text(), QStringLiteral("девять"));
}

TEST_F(SystemMenu, APendingSeparatorBeforeAPositionMovesTheItemBehindIt) {
    menu.separator_pending = true;
    // The return value is where the item really ended up, not the position asked for: the
    // separator takes 0 and pushes the item to 1.
    EXPECT_EQ(menu.insert_item("первый", 5, 0, 0), 1);
    EXPECT_THAT(texts(), ElementsAre("-", "первый", "Свернуть", "-", "Закрыть"));
}

TEST_F(SystemMenu, AnEmptyMenuGetsNoSeparator) {
    system_menu(window)->clear();
    menu.separator_pending = true;

    // With nothing to separate from, the item goes to 0, yet the pending flag is still used up.
    EXPECT_EQ(menu.insert_item("один", 1, 0, -1), 0);

    EXPECT_EQ(menu.item_count(), 1);
    EXPECT_FALSE(menu.separator_pending);
}

TEST_F(SystemMenu, AnIdAboveSixteenBitsIsRefusedAndNothingChanges) {
    menu.separator_pending = true;
    // 0x10000 is the first id that needs a seventeenth bit. The refusal has to come before any
    // change, so the separator is still pending and the next insert yields 3 for it and 4 for the
    // item.
    EXPECT_EQ(thrown_by([&] { menu.insert_item("лишний", 0x10000, 0, -1); }),
              error("Некорректная работа с объектом меню", "MENU"));
    EXPECT_EQ(menu.item_count(), 3);
    EXPECT_TRUE(menu.separator_pending);
    EXPECT_EQ(menu.insert_item("крайний", 0xFFFF, 0, -1), 4);
}

TEST_F(SystemMenu, CheckMarksChangeOnlyTheirBit) {
    const int32_t at = menu.insert_item("флаг", 1, kMenuGrayed, -1);

    // Each call is made twice because it must set the state, not toggle it.
    menu.set_checked(at, true);
    menu.set_checked(at, true);
    EXPECT_EQ(menu.get_item_state(at), kMenuChecked | kMenuGrayed);
    EXPECT_TRUE(item(at)->isChecked());
    menu.set_checked(at, false);
    menu.set_checked(at, false);
    EXPECT_EQ(menu.get_item_state(at), kMenuGrayed);
    EXPECT_FALSE(item(at)->isChecked());
    EXPECT_FALSE(item(at)->isEnabled());
}

TEST_F(SystemMenu, ChoosingAnItemRaisesSystemCommandAndLeavesTheMarkToTheProgram) {
    const int32_t at = menu.insert_item("флаг", 1, kMenuChecked, -1);
    Probe& probe = add_probe(window);

    item(at)->trigger();

    ASSERT_EQ(probe.count(E::SystemCommand), 1);
    // The argument is the id given at the insert, 1, and not the item's position, which is 3.
    EXPECT_EQ(probe.seen.back().arg, 1);
    // Qt flips a checkable action when it is triggered, so an unchanged mark has to be ensured by
    // the menu code.
    EXPECT_TRUE(item(at)->isChecked());
    EXPECT_EQ(menu.get_item_state(at), kMenuChecked);
}

TEST_F(SystemMenu, TheUsualCommandsMinimiseAndCloseUnlessAHandlerTakesThem) {
    Probe& probe = add_probe(window);
    window.show(true);

    item(0)->trigger();
    EXPECT_TRUE(window.is_minimized());
    item(2)->trigger();

    // Both commands are offered to the handlers first. Left unanswered, the close command goes on
    // through CloseQuery to the destruction of the window.
    EXPECT_THAT(probe.events({E::SystemCommand, E::CloseQuery, E::Destroying, E::Destroyed}),
                ElementsAre(E::SystemCommand, E::SystemCommand, E::CloseQuery, E::Destroying,
                            E::Destroyed));
    EXPECT_EQ(window.widget(), nullptr);
}

TEST_F(SystemMenu, AHandlerTakingTheCloseCommandKeepsTheWindow) {
    Probe& probe = add_probe(window);
    // The true converts to a non-zero answer, which stops the default action before CloseQuery is
    // raised.
    probe.answer = [](Window&, WindowEvent event, intptr_t) { return event == E::SystemCommand; };

    item(2)->trigger();

    EXPECT_NE(window.widget(), nullptr);
    EXPECT_EQ(probe.count(E::CloseQuery), 0);
}

TEST_F(SystemMenu, ARightClickOpensItUnlessAHandlerAnswers) {
    menu.separator_pending = true;
    menu.insert_item("О программе...", 2, 0, -1);
    Probe& probe = add_probe(window);
    Point clicked{};
    probe.answer = [&clicked](Window&, WindowEvent event, intptr_t arg) {
        // The event's argument is the address of a Point, so the value is copied out while the
        // handler runs.
        if (event == E::ContextMenu) clicked = *reinterpret_cast<Point*>(arg);
        return 0;
    };
    window.show(true);
    std::vector<QString> shown;
    // The popup runs its own loop inside sendEvent, so the code that reads and closes it has to be
    // scheduled beforehand.
    when_running([&] {
        if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : popup->actions())
                shown.push_back(action->text());
            popup->close();
        }
    });

    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 10), QPoint(30, 40));
    QApplication::sendEvent(window.widget(), &click);

    EXPECT_THAT(shown, ElementsAre("Свернуть", "", "Закрыть", "", "О программе..."));
    EXPECT_THAT(probe.events({E::ContextMenu, E::MenuLoopEntered, E::MenuLoopLeft}),
                ElementsAre(E::ContextMenu, E::MenuLoopEntered, E::MenuLoopLeft));
    // Handlers get the global position of the click, (30, 40), not the one within the widget, (10,
    // 10).
    EXPECT_EQ(clicked, (Point{30, 40}));

    probe.answer = [](Window&, WindowEvent event, intptr_t) { return event == E::ContextMenu; };
    QApplication::sendEvent(window.widget(), &click);
    EXPECT_EQ(probe.count(E::MenuLoopEntered), 1);
}

TEST_F(SystemMenu, WithoutAMenuNothingWorks) {
    Menu empty;
    const Thrown misuse = error("Некорректная работа с объектом меню", "MENU");
    EXPECT_EQ(thrown_by([&] { empty.item_count(); }), misuse);
    EXPECT_EQ(thrown_by([&] { empty.insert_item("x", 1, 0, -1); }), misuse);
    EXPECT_EQ(thrown_by([&] { empty.set_checked(0, true); }), misuse);

    // This second error is for a call that fails on its target, while the first is for an object
    // that has no menu to work on.
    const Thrown failed = error("Ошибка при вызове функций меню", "MENU");
    Window plain;
    plain.create(nullptr, nullptr, 0, 0, 10, 10, kWsPopup, 0);
    EXPECT_EQ(thrown_by([&] { empty.attach_system_menu(plain); }), failed);
    plain.destroy();
    EXPECT_EQ(thrown_by([&] { empty.attach_system_menu(plain); }), failed);
    // Position 3 is one past the last of the three usual entries.
    EXPECT_EQ(thrown_by([&] { menu.get_item_state(3); }), failed);

    // Destroying the window takes its menu away, so the object then behaves like one that was
    // never attached.
    window.destroy();
    EXPECT_EQ(thrown_by([&] { menu.item_count(); }), misuse);
}

}  // namespace
}  // namespace tilomat::testing
