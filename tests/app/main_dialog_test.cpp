/*
 * Drives the started application through its dialog and compares what the user would see with the
 * tiles, files and settings behind it. A test usually prepares a settings record, starts the
 * application, edits or clicks controls by id, then reads status texts, surfaces or saved files.
 * Where a click opens a modal window, the work that handles it is set up first, because the click
 * returns after that window has closed. Expected tile files come from running the command-line
 * tool with matching options. The language and the error presenter are shared by the process, so a
 * test that changes them sets them again before it ends.
 */
#include <sys/wait.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <cstdlib>

#include "app/main_dialog.h"
#include "app/main_dialog_template.h"
#include "app/startup.h"
#include "app/user_language.h"
#include "app_test_support.h"
#include "foundation/error_collector.h"
#include "support/bmp_bytes.h"
#include "support/deep_pictures.h"
#include "support/gif_bytes.h"
#include "support/picture_files.h"
#include "tile/tile_blend.h"
#include "window/message_loop.h"
#include "window/system_menu.h"

namespace tilomat::testing {
namespace {

// Adds two things to the application fixture: answering a file dialog, and getting the same tile
// from tilomat-cli for a byte-for-byte comparison.
class MainDialog : public AppTest {
  protected:
    // The next file dialog that opens chooses name; filters, when given, gets its filters.
    void choose_in_file_dialog(const std::string& name, QStringList* filters = nullptr) {
        // Call this before the click that opens the dialog. The name is captured by value because
        // the work runs after this method has returned; the list behind filters must still exist
        // then.
        when_running([name, filters] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* files = qobject_cast<QFileDialog*>(widget);
                if (files == nullptr || !files->isVisible()) continue;
                if (filters != nullptr) *filters = files->nameFilters();
                files->selectFile(QString::fromStdString(name));
                // QFileDialog makes accept() protected, while QDialog has it public. The call is
                // virtual, so the file dialog's own version still runs.
                static_cast<QDialog*>(files)->accept();
            }
        });
    }

    // The bytes tilomat-cli writes for the source with options. The dialog holds its source open
    // without sharing: the tool reads a copy.
    std::string cli_tile(const std::string& options) {
        const std::string copy = dir.file("copy.bmp");
        write_file(copy, read_file(source_path));
        const std::string expected = dir.file("cli.bmp");
        const std::string command = std::string(TILOMAT_CLI) + " " + options + " " +
                                    shell_quoted(copy) + " " + shell_quoted(expected) +
                                    " >/dev/null";
        // A zero status means that the shell ran and the tool exited with 0. This is EXPECT, not
        // ASSERT, because a gtest ASSERT can leave only a function that returns void.
        EXPECT_EQ(std::system(command.c_str()), 0);
        return read_file(expected);
    }

    // The settings with a 16-bit RGBA source, 50 x 40, and a horizontal overlap of 12.
    SettingsRecord with_deep_source() {
        // Called for its record; the BMP it writes is then replaced as the source. source_path has
        // to follow, since the comparison with the tool reads the file it names.
        SettingsRecord record = with_source();
        source_path = dir.file("leaves.png");
        write_file(source_path,
                   png_file_of(deep_picture({4, 16}, {50, 40}, [](int32_t x, int32_t y, int32_t c) {
                       // Neighbouring samples differ in their low bytes too, so a loss of depth
                       // would change the picture. For x = 49, y = 39, c = 3 the sum is 63749 +
                       // 27651 + 37035 = 128435, which wraps to 62899.
                       return static_cast<uint32_t>(x * 1301 + y * 709 + c * 12345) % 65536;
                   })));
        record.source_name = source_path;
        record.overlap_x = 12;
        return record;
    }

    // Saves the tile to a PNG file through the file dialog: the bytes tilomat-cli writes for the
    // source with options, 16-bit RGBA.
    void expect_png_saved_as_by_the_tool(const std::string& options) {
        const std::string saved = dir.file("tile.png");
        // Has to come before the click on the save button, which waits for the file dialog to
        // finish.
        choose_in_file_dialog(saved);
        click(kSaveButton);
        const std::string expected = dir.file("cli.png");
        const std::string command = std::string(TILOMAT_CLI) + " " + options + " " +
                                    shell_quoted(source_path) + " " + shell_quoted(expected) +
                                    " >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(read_file(saved), read_file(expected));
        // In a PNG file the signature takes 8 bytes, the first chunk's length and type 4 each, and
        // width and height 4 each. Bit depth and colour type therefore sit at offsets 24 and 25.
        EXPECT_EQ(read_file(saved).substr(24, 2), std::string("\x10\x06", 2));  // 16-bit RGBA
    }
};

TEST_F(MainDialog, TypingANameTriesEveryPrefixSilentlyAndOpensTheWholeName) {
    SettingsRecord record = with_source();
    // With an empty stored name the field starts empty, so the typing below builds the path from
    // its first character.
    record.source_name.clear();
    start_app(record);
    EXPECT_EQ(item(kSourceStatus), "Не удалось открыть файл...");
    EXPECT_EQ(item(kTileStatus), "Отсутствует...");
    EXPECT_FALSE(enabled(kViewButton));
    EXPECT_FALSE(enabled(kSaveButton));

    type_into(kSourceNameEdit, QString::fromStdString(source_path));

    EXPECT_EQ(item(kSourceStatus), "Ширина:  64,  высота:  48");
    // The record's overlap is 20 both ways: 64 - 20 = 44 and 48 - 20 = 28.
    EXPECT_EQ(item(kTileStatus), tile_status_text(44, 28));
    EXPECT_TRUE(enabled(kViewButton));
    EXPECT_TRUE(enabled(kSaveButton));
    // The incomplete names on the way failed to open, and none of those failures may raise a box.
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(MainDialog, TheCheckBoxesSwitchTheFieldsAndRemakeTheTile) {
    SettingsRecord record = with_source();
    // These sizes and the vertical overlap have no effect until their check boxes are cleared. The
    // first tile still uses the source's 64 x 48 and an overlap of 20 both ways, which gives 44 x
    // 28.
    record.area_width = 100;
    record.area_height = 80;
    record.overlap_y = 30;
    start_app(record);
    EXPECT_FALSE(enabled(kWidthEdit));
    EXPECT_FALSE(enabled(kHeightEdit));
    EXPECT_FALSE(enabled(kOverlapYEdit));
    EXPECT_EQ(app->tiles.tile_surface.get_size(), (Size{44, 28}));

    click(kSizeFromSourceCheck);
    EXPECT_TRUE(enabled(kWidthEdit));
    EXPECT_TRUE(enabled(kHeightEdit));
    // The area is now 100 x 80, still with 20 both ways: 80 x 60.
    EXPECT_EQ(app->tiles.tile_surface.get_size(), (Size{80, 60}));

    click(kOverlapYEqualCheck);
    EXPECT_TRUE(enabled(kOverlapYEdit));
    // The vertical overlap of 30 now counts by itself: 80 - 30 = 50, while the width stays 80.
    EXPECT_EQ(app->tiles.tile_surface.get_size(), (Size{80, 50}));
    EXPECT_EQ(item(kTileStatus), tile_status_text(80, 50));
}

TEST_F(MainDialog, NumbersThatBreakARuleLeaveNoTileAndShowNoBox) {
    SettingsRecord record = with_source();
    record.size_as_source = 0;
    // Keeps the vertical overlap at 20. If it followed the horizontal one, 319 would exceed the
    // height of 240 and the last check could not yield a tile.
    record.vertical_as_horizontal = 0;
    start_app(record);
    ASSERT_TRUE(app->tiles.tile_valid);

    // The area is 320 wide, so this overlap leaves a width of 0.
    set_edit(kOverlapXEdit, "320");

    EXPECT_FALSE(app->tiles.tile_valid);
    EXPECT_EQ(item(kTileStatus), "Отсутствует...");
    EXPECT_FALSE(enabled(kSaveButton));
    EXPECT_TRUE(boxes.shown().empty());

    // The largest overlap that still works: 320 - 319 = 1 column, and 240 - 20 = 220 rows.
    set_edit(kOverlapXEdit, "319");
    EXPECT_EQ(item(kTileStatus), tile_status_text(1, 220));
}

TEST_F(MainDialog, OnlyAChangedWidthRescalesTheSource) {
    SettingsRecord record = with_source();
    record.size_as_source = 0;
    start_app(record);
    // The address of the pixels serves as the mark of this scaled copy; the same address after the
    // next edit means that the copy was kept.
    const uint8_t* scaled = app->tiles.scaled_source.lock();
    app->tiles.scaled_source.unlock();
    ASSERT_EQ(app->tiles.scaled_size, (Size{320, 240}));

    set_edit(kOverlapXEdit, "30");
    EXPECT_EQ(app->tiles.scaled_source.lock(), scaled);
    app->tiles.scaled_source.unlock();
    // The vertical overlap follows the horizontal one: 320 - 30 = 290 and 240 - 30 = 210.
    EXPECT_EQ(app->tiles.tile_surface.get_size(), (Size{290, 210}));

    // Between these two edits the area is 64 x 240, so the source's own size is reached with the
    // second one.
    set_edit(kWidthEdit, "64");
    set_edit(kHeightEdit, "48");
    // The source's own size: its pixels serve as they are.
    EXPECT_FALSE(app->tiles.scaled_source.valid());
    // The overlap of 30 from the earlier edit still applies: 64 - 30 = 34 and 48 - 30 = 18.
    EXPECT_EQ(app->tiles.tile_surface.get_size(), (Size{34, 18}));
}

TEST_F(MainDialog, SavesThroughTheFileDialogWhatTheCommandLineToolMakes) {
    SettingsRecord record = with_source();
    record.size_as_source = 0;
    record.area_width = 90;
    record.area_height = 70;
    record.overlap_x = 25;
    // Without this the vertical overlap would follow the horizontal 25, and the tile would not
    // match the tool's --overlap-y 12.
    record.vertical_as_horizontal = 0;
    record.overlap_y = 12;
    start_app(record);
    const std::string saved = dir.file("плитка.bmp");
    choose_in_file_dialog(saved);

    click(kSaveButton);

    EXPECT_EQ(read_file(saved), cli_tile("--width 90 --height 70 --overlap-x 25 --overlap-y 12"));
    // The chosen name, Cyrillic letters included, is also kept as the application's save path.
    EXPECT_EQ(std::string(app->save_path), saved);
}

// A 16-bit source with alpha says so, and a PNG tile saved from it keeps both, as tilomat-cli's
// does; a BMP tile stays 24-bit.
TEST_F(MainDialog, APngTileOfADeepSourceKeepsItsDepthAndAlpha) {
    start_app(with_deep_source());
    EXPECT_EQ(item(kSourceStatus), "Ширина:  50,  высота:  40,  16 бит,  альфа");
    // The option repeats the overlap that with_deep_source() puts into the record; the two must
    // change together.
    expect_png_saved_as_by_the_tool("--overlap-x 12");

    // with_source() writes the plain BMP and points source_path back at it. Its name goes into the
    // running dialog, whose status line must then drop the depth and alpha remarks.
    set_edit(kSourceNameEdit, QString::fromStdString(with_source().source_name));
    EXPECT_EQ(item(kSourceStatus), "Ширина:  64,  высота:  48");
}

// The cut keeps them too: its preview lies over the checkerboard, and its PNG tile is the one
// tilomat-cli cuts.
TEST_F(MainDialog, ACutPngTileOfADeepSourceKeepsItsDepthAndAlpha) {
    // Has to exist before the start, which is when the blend mode is read. Entry 1 of the list is
    // the cut, entry 0 the linear blend.
    write_file(dir.file("tlmat.ini"), "blend=cut\n");
    start_app(with_deep_source());
    EXPECT_EQ(dialog().get_selection(kBlendList), 1);
    EXPECT_TRUE(app->shown_tile_valid);
    expect_png_saved_as_by_the_tool("--blend cut --overlap-x 12");
}

TEST_F(MainDialog, AnUnreadableSourceAtStartShowsOnlyInTheStatusLine) {
    write_file(dir.file("empty.bmp"), "");
    for (const char* name : {"gone.bmp", "empty.bmp"}) {
        SettingsRecord record;
        record.source_name = dir.file(name);
        start_app(record);

        EXPECT_EQ(item(kSourceStatus), "Не удалось открыть файл...") << name;
        EXPECT_TRUE(boxes.shown().empty());
        EXPECT_TRUE(dialog().is_visible());
        // Each round closes its own dialog and lets a loop take the quit, or the next loop would
        // end at once. start_app() builds the next Application before the old one is released, so
        // the old dialog should be gone by then.
        dialog().widget()->close();
        EXPECT_EQ(run_message_loop(), 0);
    }
}

TEST_F(MainDialog, AnEmptyFileTypedAsTheSourceOnlyChangesTheStatusLine) {
    start_app(with_source());
    const std::string empty = dir.file("empty.jpg");
    write_file(empty, "");

    set_edit(kSourceNameEdit, QString::fromStdString(empty));

    // The source that was open before is given up together with its tile; neither status line
    // keeps the old sizes.
    EXPECT_EQ(item(kSourceStatus), "Не удалось открыть файл...");
    EXPECT_EQ(item(kTileStatus), "Отсутствует...");
    EXPECT_TRUE(boxes.shown().empty());
}

// The first bytes of a name that does not fit the field are another file's name.
TEST_F(MainDialog, ANameLongerThanTheFieldHoldsIsNotOpened) {
    start_app(with_source());
    const std::string folder = dir.path() + "/";
    // Pads the name to exactly 255 bytes: a folder of 20 bytes gets 231 letters and the 4 of
    // ".bmp". The folder must not be longer than 251 bytes, or the unsigned subtraction wraps.
    const std::string fits = folder + std::string(255 - folder.size() - 4, 'n') + ".bmp";
    ASSERT_EQ(fits.size(), 255u);
    // The file of 255 bytes is a real picture, so cutting the longer name short would open it and
    // be noticed below.
    write_file(fits, read_file(source_path));
    set_edit(kSourceNameEdit, QString::fromStdString(fits));
    ASSERT_EQ(item(kSourceStatus), "Ширина:  64,  высота:  48");

    set_edit(kSourceNameEdit, QString::fromStdString(fits + "x"));

    EXPECT_EQ(item(kSourceStatus), "Не удалось открыть файл...");
    EXPECT_EQ(app->source.image(), nullptr);
    EXPECT_TRUE(boxes.shown().empty());
}

// 30000 x 30000 pixels make a source area of 2.7 GB: no tile, one box that says why, and the
// dialog opens and is stored as one the user can see, start after start.
TEST_F(MainDialog, ATileTooLargeIsAnOrdinaryFailure) {
    SettingsRecord record = with_source();
    record.size_as_source = 0;
    record.area_width = 30000;
    record.area_height = 30000;
    const Box why{"Ошибка (TILE)", "Слишком большая плитка: изображение больше 2 ГБ"};
    for (int run = 0; run < 2; ++run) {
        // The second round writes no settings of its own: it starts from the file that the first
        // round's closing stored.
        start_app(run == 0 ? std::optional(record) : std::nullopt);

        EXPECT_EQ(boxes.shown(), std::vector<Box>{why});
        EXPECT_EQ(item(kTileStatus), "Отсутствует...");
        EXPECT_FALSE(enabled(kSaveButton));
        EXPECT_TRUE(dialog().is_visible());
        // Both bits must be set, in the live state and in the stored one, or a later start could
        // bring up a dialog nobody can see or use.
        const uint32_t shown = WindowState::Enabled | WindowState::Visible;
        EXPECT_EQ(dialog().get_state() & shown, shown);

        dialog().widget()->close();
        EXPECT_EQ(run_message_loop(), 0);
        ASSERT_TRUE(stored_settings().has_value());
        EXPECT_EQ(stored_settings()->area_width, 30000);
        EXPECT_EQ(stored_settings()->dialog_state & shown, shown);
        // Each round expects exactly one box, so the list has to be empty again before the second
        // start.
        boxes.report();
    }

    // Numbers that fit make a tile again.
    start_app(std::nullopt);
    // After this edit alone the area is 300 x 30000, which at 3 bytes a pixel is 27 million bytes
    // and already within the limit.
    set_edit(kWidthEdit, "300");
    set_edit(kHeightEdit, "200");
    EXPECT_EQ(item(kTileStatus), tile_status_text(280, 180));
}

// Whatever ends a start early, the settings stay as they were: the dialog was never shown.
TEST_F(MainDialog, AStartThatFailsSavesNothing) {
    SettingsRecord record = with_source();
    record.size_as_source = 0;
    record.area_width = 30000;
    record.area_height = 30000;
    // Written directly, without start_app(), because the start itself is what run_program()
    // performs below.
    write_settings(record);
    const std::string before = settings_bytes();
    // The box about the tile cannot be shown: an error that escapes the start.
    int boxes_asked = 0;
    // Only the first box throws. Later calls return quietly, so a message raised while the failed
    // start is wound up does not throw again.
    set_error_presenter([&](const std::string&, const std::string&) {
        if (++boxes_asked == 1) throw_error("Ошибка при вызове функции окна", "WIN");
    });
    app = std::make_unique<Application>(dir.file("tlmat.cfg"));

    EXPECT_EQ(run_program(*app), -1);
    close_app();
    // The presenter above holds a reference to boxes_asked, which ends with this test, so it is
    // replaced before the test returns.
    set_error_presenter([](const std::string&, const std::string&) {});

    EXPECT_EQ(settings_bytes(), before);
}

// Every text of the dialog shows whole in its control; returns how many texts there were.
int expect_every_label_fits(QWidget* dialog) {
    int texts = 0;
    // A label needs the width of its text alone. Buttons and lists are measured by their size
    // hint, which also covers the frame and the arrow.
    for (QWidget* control : dialog->findChildren<QWidget*>()) {
        QString text;
        int needed = 0;
        if (auto* label = qobject_cast<QLabel*>(control)) {
            text = label->text();
            needed = QFontMetrics(label->font()).horizontalAdvance(text);
        } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            text = button->text();
            needed = button->sizeHint().width();
        } else if (auto* list = qobject_cast<QComboBox*>(control)) {
            // A drop-down list is as wide as its longest item needs.
            text = list->itemText(0);
            needed = list->sizeHint().width();
        }
        // Skips controls of other kinds and those without text; they do not count towards the
        // result.
        if (text.isEmpty()) continue;
        ++texts;
        EXPECT_LE(needed, control->width()) << text.toStdString();
    }
    return texts;
}

// Dialog units follow the font, and every text must still show whole.
TEST_F(MainDialog, EveryLabelFitsItsControl) {
    start_app(std::nullopt);
    // The exact count keeps the check from passing on a dialog where no texts were found.
    EXPECT_EQ(expect_every_label_fits(dialog().widget()), 14);
}

// In English too: the rectangles were laid out for the Russian texts.
TEST_F(MainDialog, EveryEnglishLabelFitsItsControl) {
    // Set before the start so that the dialog is built with the English texts.
    use_language(Language::English);
    start_app(with_source());
    const int texts = expect_every_label_fits(dialog().widget());
    // All texts are read while English is on. The language is set back before the checks because
    // the other tests expect Russian.
    const std::string browse = item(kBrowseButton), status = item(kSourceStatus);
    const std::string title = dialog().widget()->windowTitle().toStdString();
    use_language(Language::Russian);

    EXPECT_EQ(texts, 14);
    EXPECT_EQ(browse, "Browse...");
    EXPECT_EQ(status, "Width:  64,  height:  48");
    EXPECT_EQ(title, "Tilomat v.1.2");
}

// Qt's own dialogs speak the chosen language.
TEST(UserLanguage, QtsOwnTextsFollowTheLanguage) {
    use_language(Language::Russian);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Отмена");
    // The Russian text is itself the key, so in Russian it comes back unchanged.
    EXPECT_EQ(Text::tr("Выбрать..."), "Выбрать...");
    use_language(Language::English);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
    EXPECT_EQ(Text::tr("Выбрать..."), "Browse...");
    // Switching back has to undo the English texts, not just add to them.
    use_language(Language::Russian);
    EXPECT_EQ(Text::tr("Выбрать..."), "Выбрать...");
}

// The blend mode and the light check come from tlmat.ini, remake the tile when changed, reach
// "Сохранить как..." at once and go back into tlmat.ini; tlmat.cfg keeps its record.
TEST_F(MainDialog, TheBlendListAndTheLightCheckRemakeTheTileAndAreRemembered) {
    SettingsRecord record = with_source();
    record.size_as_source = 0;
    record.area_width = 90;
    record.area_height = 70;
    record.overlap_x = 25;
    write_file(dir.file("tlmat.ini"), "blend=cut\nequalize=1\n");
    start_app(record);
    EXPECT_EQ(dialog().get_selection(kBlendList), 1);
    EXPECT_EQ(dialog().get_check(kEqualizeCheck), 1);
    // The bytes are copied while the surface is locked, so the copy can be compared after later
    // edits have remade the tile.
    const auto tile_bytes = [this] {
        const uint8_t* bytes = app->tiles.tile_surface.lock();
        std::string copy(reinterpret_cast<const char*>(bytes),
                         static_cast<size_t>(app->tiles.tile_surface.size()));
        app->tiles.tile_surface.unlock();
        return copy;
    };
    const std::string cut_tile = tile_bytes();
    const std::string saved = dir.file("cut.bmp");
    choose_in_file_dialog(saved);
    click(kSaveButton);
    // No --overlap-y is given because the dialog's vertical overlap follows the horizontal one
    // here. The tile is 90 - 25 = 65 by 70 - 25 = 45.
    EXPECT_EQ(read_file(saved),
              cli_tile("--blend cut --equalize --width 90 --height 70 --overlap-x 25"));

    // The user picks the linear blend: the same size, other bytes.
    const std::string status = item(kTileStatus);
    // Moves the selection from entry 1 up to entry 0, as a user at the keyboard would.
    QTest::keyClick(dialog().get_item(kBlendList), Qt::Key_Up);
    EXPECT_EQ(dialog().get_selection(kBlendList), 0);
    EXPECT_TRUE(app->tiles.tile_valid);
    EXPECT_EQ(item(kTileStatus), status);
    EXPECT_NE(tile_bytes(), cut_tile);
    click(kEqualizeCheck);
    EXPECT_EQ(dialog().get_check(kEqualizeCheck), 0);
    EXPECT_TRUE(app->tiles.tile_valid);

    // Command 0 saves on request and writes both files: the blend and the light check to
    // tlmat.ini, the record to tlmat.cfg.
    dialog().dispatch(WindowEvent::SystemCommand, 0);
    EXPECT_EQ(read_file(dir.file("tlmat.ini")), "blend=linear\nequalize=0\n");
    EXPECT_EQ(settings_bytes().size(), 628u);
    EXPECT_EQ(stored_settings()->overlap_x, 25);
}

TEST_F(MainDialog, ClosingSavesTheSettingsOnlyWhenAskedTo) {
    for (const uint8_t save_on_exit : {uint8_t{0}, uint8_t{1}}) {
        SettingsRecord record = with_source();
        record.save_on_exit = save_on_exit;
        start_app(record);
        // Taken after the start and before the edit, so that in the round without saving any write
        // at closing would show.
        const std::string before = settings_bytes();
        set_edit(kOverlapXEdit, "9");

        dialog().widget()->close();

        // Closing destroys the dialog's widget while the application object lives on, which is why
        // app can still be examined below.
        ASSERT_EQ(dialog().widget(), nullptr);
        EXPECT_EQ(run_message_loop(), 0);  // the program's loop ends
        EXPECT_EQ(app->source.image(), nullptr);
        if (save_on_exit == 0) {
            EXPECT_EQ(settings_bytes(), before);
        } else {
            EXPECT_EQ(stored_settings()->overlap_x, 9);
        }
    }
}

TEST_F(MainDialog, TheSystemMenuSavesAndFlipsSaveOnExit) {
    start_app(with_source());
    ASSERT_NE(app->system_menu.get_item_state(app->save_on_exit_item) & kMenuChecked, 0u);

    // Command 1 flips the menu's check mark, and command 0 then saves. The save on request goes
    // through although saving on exit has just been switched off.
    dialog().dispatch(WindowEvent::SystemCommand, 1);
    EXPECT_EQ(app->system_menu.get_item_state(app->save_on_exit_item) & kMenuChecked, 0u);
    dialog().dispatch(WindowEvent::SystemCommand, 0);

    EXPECT_EQ(stored_settings()->save_on_exit, 0);
}

TEST_F(MainDialog, BrowsingForAPictureOpensIt) {
    start_app(std::nullopt);
    const std::string png = dir.file("фото.png");
    // 24-bit RGB, 3 x 2 pixels: AV_PIX_FMT_RGB24 is 2.
    write_file(png, picture_file("png", {.format = 2,
                                         .width = 3,
                                         .height = 2,
                                         .rows = std::vector<uint8_t>(18, 200),
                                         .palette = {}}));
    QStringList filters;
    // Besides choosing the file, this fetches the filters; the list is complete once the click
    // below returns.
    choose_in_file_dialog(png, &filters);

    click(kBrowseButton);

    // The whole list is compared, so the order of the filters and of the patterns in each counts
    // too.
    EXPECT_EQ(filters, (QStringList{"Файлы BMP, AVI (*.img *.dat *.avi *.bmp)",
                                    "Изображения (*.png *.jpg *.jpeg *.webp *.tif *.tiff)",
                                    "Все файлы (*)"}));
    EXPECT_EQ(item(kSourceNameEdit), png);
    EXPECT_EQ(item(kSourceStatus), "Ширина:  3,  высота:  2");
}

TEST_F(MainDialog, TheViewerShowsTheSourceAndLeavesItOpen) {
    start_app(with_source());
    // The viewer must leave this very image in place; the same address afterwards shows that the
    // source was not opened anew.
    const Image* source = app->source.image();
    bool viewer_seen = false;
    when_modal([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && widget->windowTitle() == "Просмотр...") {
                // Becomes true only when the viewer is up and the dialog beneath it is disabled,
                // so it proves the modal run as well as the window.
                viewer_seen = !dialog().widget()->isEnabled();
                widget->close();
            }
        }
    });

    click(kViewButton);

    EXPECT_TRUE(viewer_seen);
    EXPECT_EQ(app->source.image(), source);
    EXPECT_TRUE(dialog().widget()->isEnabled());
    EXPECT_EQ(item(kSourceStatus), "Ширина:  64,  высота:  48");
}

// The source is the GIF's first frame; the viewer plays the file's frames.
TEST_F(MainDialog, TheViewerPlaysAnAnimatedGifSource) {
    start_app(with_source());
    const std::string gif = dir.file("moving.gif");
    std::vector<GifPicture> frames;
    for (uint8_t i = 0; i < 30; ++i)
        frames.push_back(whole_screen(8, 6, i, 5));
    write_file(gif, gif_bytes(8, 6, {0xFF0000, 0x00FF00}, frames, true));
    set_edit(kSourceNameEdit, QString::fromStdString(gif));
    ASSERT_EQ(item(kSourceStatus), "Ширина:  8,  высота:  6");
    // No window can have -1 buttons, so the check also fails when no viewer appears.
    qsizetype buttons = -1;
    when_modal([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && widget->windowTitle() == "Просмотр...") {
                buttons = widget->findChildren<QPushButton*>().size();
                widget->close();
            }
        }
    });

    click(kViewButton);

    EXPECT_EQ(buttons, 7);
    // Playing the file's 30 frames in the viewer leaves the dialog's source a single picture.
    EXPECT_EQ(app->source.image()->frame_count(), 1);
}

TEST_F(MainDialog, TheAboutBoxRunsOverTheDisabledDialog) {
    start_app(std::nullopt);
    // Starts as true so that the test fails if the box never comes up and the work returns early.
    bool dialog_was_enabled = true;
    when_modal([&] {
        Window* box = app->about.window();
        if (box == nullptr) return;
        dialog_was_enabled = dialog().widget()->isEnabled();
        // Closing the dialog now must not take the loop's owner away.
        dialog().widget()->close();
        // A click on the box closes it, which ends the modal run and lets the dispatch below
        // return.
        QTest::mouseClick(box->widget(), Qt::LeftButton, {}, QPoint(10, 10));
    });

    dialog().dispatch(WindowEvent::SystemCommand, 2);

    EXPECT_FALSE(dialog_was_enabled);
    // The dialog refused the close it was sent while the box ran, and it is usable again
    // afterwards.
    ASSERT_NE(dialog().widget(), nullptr);
    EXPECT_TRUE(dialog().widget()->isEnabled());
    EXPECT_EQ(app->about.window(), nullptr);
}

}  // namespace
}  // namespace tilomat::testing
