// Every text of every window, walked in each language: none of the other language may remain.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>
#include <set>

#include "app/main_dialog_template.h"
#include "app/user_language.h"
#include "app_test_support.h"
#include "window/platform_services.h"
#include "window/system_menu.h"

namespace tilomat::testing {
namespace {

void add_menu_texts(QMenu* menu, QStringList& texts) {
    if (menu == nullptr) return;
    for (const QAction* action : menu->actions())
        texts << action->text() << action->toolTip();
}

// What a window shows in words: its title and its widgets' texts, tool tips and headers. The
// contents of lists and edits are names of files and numbers, not the program's texts.
QStringList texts_of(QWidget* window) {
    QStringList texts{window->windowTitle()};
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* widget : widgets) {
        if (!widget->isVisibleTo(window) && widget != window) continue;
        texts << widget->toolTip();
        if (auto* label = qobject_cast<QLabel*>(widget)) texts << label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) texts << button->text();
        if (auto* group = qobject_cast<QGroupBox*>(widget)) texts << group->title();
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) texts << edit->placeholderText();
        if (auto* list = qobject_cast<QComboBox*>(widget);
            list != nullptr && list->objectName() != QStringLiteral("lookInCombo")) {
            for (int i = 0; i < list->count(); ++i)
                texts << list->itemText(i);
        }
        if (auto* header = qobject_cast<QHeaderView*>(widget);
            header != nullptr && header->model()) {
            for (int i = 0; i < header->count(); ++i) {
                texts << header->model()->headerData(i, header->orientation()).toString();
            }
        }
    }
    texts.removeAll(QString());
    return texts;
}

// The visible top-level window whose kind is Kind, or none.
template <typename Kind>
Kind* shown_window() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<Kind*>(widget); window != nullptr && window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

// Latin words a Russian window may show: the program's name, the formats and the keys.
const std::set<QString> kLatinInRussian = {"Tilomat", "BMP", "AVI",  "PNG",  "Ctrl", "S",
                                           "M",       "v",   "img",  "dat",  "avi",  "bmp",
                                           "png",     "jpg", "jpeg", "webp", "tif",  "tiff"};

// The texts that hold a word of the other language.
QStringList foreign(const QStringList& texts, Language language) {
    static const QRegularExpression cyrillic(QStringLiteral("\\p{Cyrillic}"));
    static const QRegularExpression latin_word(QStringLiteral("[A-Za-z]+"));
    QStringList found;
    for (const QString& text : texts) {
        if (language == Language::English) {
            if (text.contains(cyrillic)) found << text;
            continue;
        }
        for (auto words = latin_word.globalMatch(text); words.hasNext();) {
            if (kLatinInRussian.count(words.next().captured()) == 0) {
                found << text;
                break;
            }
        }
    }
    return found;
}

class LanguageSweep : public AppTest, public ::testing::WithParamInterface<Language> {
  protected:
    void TearDown() override {
        AppTest::TearDown();
        use_language(Language::Russian);
    }

    // The texts of the preview, its menu and the dialog with its menu as they are now.
    void add_main_windows() {
        texts << texts_of(dialog().widget()) << texts_of(app->preview_window.widget());
        add_menu_texts(system_menu(dialog()), texts);
        add_menu_texts(system_menu(app->preview_window), texts);
    }

    // Runs what opens a modal window of kind Kind, takes the window's texts and closes it.
    template <typename Kind>
    void add_modal(const std::function<void()>& open) {
        bool seen = false;
        when_running([&] {
            Kind* window = shown_window<Kind>();
            if (window == nullptr) return;
            seen = true;
            texts << texts_of(window);
            window->close();
        });
        open();
        EXPECT_TRUE(seen);
    }

    QStringList texts;
};

TEST_P(LanguageSweep, NoWindowShowsAWordOfTheOtherLanguage) {
    use_language(GetParam());
    SettingsRecord record = with_source();
    record.show_preview = 1;
    record.size_as_source = 0;
    start_app(record);
    ASSERT_NE(app->preview_window.widget(), nullptr);
    add_main_windows();

    // Switched off and on by hand, zoomed out, and with a box about numbers too large.
    click(kPreviewCheck);
    click(kPreviewCheck);
    ASSERT_NE(app->preview_window.widget(), nullptr);
    QTest::keyClick(app->preview_window.widget(), Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(app->preview_window.widget(), Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(app->preview_window.widget(), Qt::Key_Minus, Qt::ControlModifier);
    add_main_windows();
    set_edit(kWidthEdit, "30000");
    set_edit(kHeightEdit, "30000");
    texts << texts_of(dialog().widget());
    // A caption names the error's tag in brackets: an identifier, the same in every language.
    for (const Box& box : boxes.shown()) {
        texts << QString::fromStdString(box.caption).section(QStringLiteral(" ("), 0, 0)
              << QString::fromStdString(box.text);
    }
    ASSERT_FALSE(boxes.shown().empty());

    add_modal<QFileDialog>([&] { click(kBrowseButton); });
    set_edit(kWidthEdit, "64");
    set_edit(kHeightEdit, "48");
    add_modal<QFileDialog>([&] { click(kSaveButton); });
    add_modal<QMessageBox>([] { show_message_box("", ""); });
    when_modal([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && widget != dialog().widget() &&
                widget != app->preview_window.widget()) {
                texts << texts_of(widget);
                widget->close();
            }
        }
    });
    click(kViewButton);
    when_modal([&] {
        Window* box = app->about.window();
        if (box == nullptr) return;
        texts << texts_of(box->widget());
        QTest::mouseClick(box->widget(), Qt::LeftButton, {}, QPoint(10, 10));
    });
    dialog().dispatch(WindowEvent::SystemCommand, 2);

    EXPECT_THAT(foreign(texts, GetParam()), ::testing::IsEmpty());
    EXPECT_GT(texts.size(), 60);
}

INSTANTIATE_TEST_SUITE_P(Languages, LanguageSweep,
                         ::testing::Values(Language::English, Language::Russian));

}  // namespace
}  // namespace tilomat::testing
