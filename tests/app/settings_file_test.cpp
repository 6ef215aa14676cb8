/*
 * Starts the application on a settings file in a temporary folder and checks both ways: what the
 * dialog takes from the file and what it writes back. In these tests a dispatched SystemCommand
 * with 0 makes the dialog save, so a test sets up a record or an edit, dispatches it and then
 * looks at the file and at the boxes shown. Damaged files are given to load_settings directly,
 * without a dialog. Expected bytes come from encode_settings.
 */
#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>
#include <filesystem>

#include "app/main_dialog_template.h"
#include "app/settings_file.h"
#include "app/startup.h"
#include "app_test_support.h"
#include "streams/file_memory.h"

namespace tilomat::testing {
namespace {

class SettingsFile : public AppTest {
  protected:
    // Once the window manager has framed the dialog, and it has been centred again with its
    // frame, which is part of what is centred.
    Point screen_centre_of_dialog() {
        const auto centre = [&] {
            const Rect r = dialog().get_window_rect();
            return Point{r.x + r.width / 2, r.y + r.height / 2};
        };
        // A window rectangle wider than the client area shows that the frame is there. The centre
        // must match as well, since the frame arrives before the dialog is moved for it. Halving
        // whole pixels can be off by one, hence the tolerance.
        eventually([&] {
            const bool framed =
                dialog().get_window_rect().width != dialog().get_client_size().width;
            return framed && std::abs(centre().x - screen_centre().x) <= 1 &&
                   std::abs(centre().y - screen_centre().y) <= 1;
        });
        // Read afresh after the wait, whose outcome is not looked at here: callers compare the
        // centre themselves.
        return centre();
    }
    // Halves the size of the primary screen and leaves out its origin, so it takes the screen to
    // begin at (0, 0).
    static Point screen_centre() {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        return {screen.width() / 2, screen.height() / 2};
    }
};

TEST_F(SettingsFile, WithoutAFileTheDialogOpensCentredWithTheDefaults) {
    start_app(std::nullopt);

    EXPECT_EQ(item(kWidthEdit), "320");
    EXPECT_EQ(item(kHeightEdit), "240");
    EXPECT_EQ(item(kOverlapXEdit), "20");
    EXPECT_EQ(item(kOverlapYEdit), "20");
    EXPECT_EQ(dialog().get_check(kSizeFromSourceCheck), 1);
    EXPECT_EQ(dialog().get_check(kOverlapYEqualCheck), 1);
    EXPECT_EQ(dialog().get_check(kPreviewCheck), 0);
    const Point centre = screen_centre_of_dialog();
    EXPECT_NEAR(centre.x, screen_centre().x, 1);
    EXPECT_NEAR(centre.y, screen_centre().y, 1);
    EXPECT_TRUE(dialog().is_visible());
    EXPECT_TRUE(boxes.shown().empty());
}

// Files that are not a whole record of this program give the defaults.
TEST_F(SettingsFile, ShortOrForeignFilesGiveTheDefaults) {
    SettingsRecord stored;
    // A width other than the default, so a record that was read can be told from one that fell
    // back.
    stored.area_width = 555;
    const SettingsBytes good = encode_settings(stored);
    const std::string whole(good.begin(), good.end());
    std::string foreign = whole;
    foreign[26] = 'X';  // one character of the header
    const std::string cases[] = {whole.substr(0, 627), foreign, ""};
    for (const std::string& bytes : cases) {
        write_file(dir.file("tlmat.cfg"), bytes);
        EXPECT_EQ(load_settings(dir.file("tlmat.cfg")), SettingsRecord{});
    }
    EXPECT_EQ(load_settings(dir.file("missing.cfg")), SettingsRecord{});
    // Only the beginning of the file counts: a whole record with more bytes after it is still
    // accepted, unlike one cut short.
    write_file(dir.file("tlmat.cfg"), whole + "trailing bytes are not read");
    EXPECT_EQ(load_settings(dir.file("tlmat.cfg")).area_width, 555);
}

TEST_F(SettingsFile, SavedAgainTheRecordComesBackByteForByte) {
    // Nearly every number differs from the others, so two fields swapped on the way through the
    // dialog would change the bytes.
    SettingsRecord record = with_source();
    record.save_path = dir.file("сохранено.bmp");
    record.area_width = 100;
    record.area_height = 0;  // numbers are kept as they were typed
    record.overlap_x = 30;
    record.overlap_y = 15;
    record.dialog_x = 40;
    record.dialog_y = 50;
    record.preview_x = 300;
    record.preview_y = 310;
    record.preview_width = 222;
    record.preview_height = 111;
    record.size_as_source = 0;
    record.vertical_as_horizontal = 0;
    record.show_preview = 1;
    record.dialog_state = record.preview_state = WindowState::Exists | 24;
    start_app(record);

    dialog().dispatch(WindowEvent::SystemCommand, 0);

    // The whole file is compared, so positions, check marks and window states must survive the
    // start as well as the edits.
    const SettingsBytes expected = encode_settings(record);
    EXPECT_EQ(settings_bytes(), std::string(expected.begin(), expected.end()));
}

TEST_F(SettingsFile, NoStoredPositionCentresTheDialogWhateverY) {
    SettingsRecord record;
    // The horizontal position keeps its default, which alone means that none is stored; 77 must
    // not move the dialog down or up.
    record.dialog_y = 77;
    start_app(record);

    const Point centre = screen_centre_of_dialog();
    EXPECT_NEAR(centre.x, screen_centre().x, 1);
    EXPECT_NEAR(centre.y, screen_centre().y, 1);
}

TEST_F(SettingsFile, AnEmptyWidthIsRefusedAndTheFileKept) {
    start_app(with_source());
    // The first save makes the file that the refused one must leave alone.
    dialog().dispatch(WindowEvent::SystemCommand, 0);
    const std::string before = settings_bytes();
    set_edit(kWidthEdit, "");

    // The result is dropped on purpose: the next report should hold only the box of the save that
    // follows.
    boxes.report();
    dialog().dispatch(WindowEvent::SystemCommand, 0);

    EXPECT_EQ(boxes.report(), (std::vector<Box>{{"Ошибка (TLMAT)", "Неверно задана ширина"}}));
    EXPECT_EQ(settings_bytes(), before);
}

// Another copy of the program holds the file while it reads it: the save fails and the file
// keeps the settings it had.
TEST_F(SettingsFile, AFailedSaveKeepsTheFileAsItWas) {
    start_app(with_source());
    dialog().dispatch(WindowEvent::SystemCommand, 0);
    const std::string before = settings_bytes();
    set_edit(kOverlapXEdit, "33");
    boxes.report();
    {
        // Opened without sharing, so the save cannot replace the file while held lives. The block
        // ends before settings_bytes reads the file, as that would be shut out too.
        FileMemory held(dir.file("tlmat.cfg"), kOpenExisting, kGenericRead, 0, kShareNone);
        dialog().dispatch(WindowEvent::SystemCommand, 0);
    }

    const std::vector<Box> shown = boxes.report();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Ошибка (FMEM)");
    EXPECT_EQ(settings_bytes(), before);
    // A failed save may not leave a partial copy beside the file, under its name with a further
    // suffix.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find("tlmat.cfg."), std::string::npos);
}

// A dialog hidden or disabled cannot be closed by its user: one stored so comes back shown and
// enabled, and it is always stored shown and enabled.
TEST_F(SettingsFile, TheDialogIsStoredShownAndEnabled) {
    SettingsRecord record = with_source();
    // Exists alone, with neither the Enabled nor the Visible bit.
    record.dialog_state = WindowState::Exists;
    start_app(record);
    EXPECT_TRUE(dialog().is_visible());
    EXPECT_TRUE(dialog().is_enabled());

    dialog().dispatch(WindowEvent::SystemCommand, 0);

    const uint32_t shown = WindowState::Enabled | WindowState::Visible;
    // Only these two bits are compared; the rest of the state may be anything.
    EXPECT_EQ(stored_settings()->dialog_state & shown, shown);
}

TEST_F(SettingsFile, TheConfigurationFolderIsMadeOnTheFirstSave) {
    // Neither config nor tilomat exists yet, so the save has two levels of folders to make. The
    // application is built here directly to give it this path.
    const std::string nested = dir.file("config/tilomat/tlmat.cfg");
    app = std::make_unique<Application>(nested);
    start(*app);

    dialog().dispatch(WindowEvent::SystemCommand, 0);

    // The size shows that a whole record was written, not just an empty file made.
    EXPECT_EQ(read_file(nested).size(), SettingsRecord::kBytes);
}

}  // namespace
}  // namespace tilomat::testing
