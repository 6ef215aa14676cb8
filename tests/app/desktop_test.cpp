// The ways in that a desktop offers: a file named on the command line, a file dropped onto the
// dialog, and the keys of the dialog's two file commands.
#include <QApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <memory>

#include "app/main_dialog_template.h"
#include "app/source_drop.h"
#include "app/startup.h"
#include "app_test_support.h"
#include "support/bmp_bytes.h"

namespace tilomat::testing {
namespace {

// Adds picture files, drops and command keys to the started application. Drops and keys go to the
// widgets as Qt events, so the tests run the dialog's own handlers.
class Desktop : public AppTest {
  protected:
    // The callers give each picture its own size, so the sizes in the status line tell which file
    // was opened.
    std::string write_picture(const std::string& name, int32_t width, int32_t height) {
        const std::string path = dir.file(name);
        write_file(path, bmp_bytes({.width = width, .height = height}));
        return path;
    }

    // Drops the addresses onto a widget of the dialog as a file manager does; returns whether
    // the drop was taken.
    bool drop(QWidget* target, const QList<QUrl>& urls) {
        // Both events point at this object. sendEvent runs the handler before it returns, so a
        // local outlives every use.
        QMimeData data;
        data.setUrls(urls);
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        // A refused enter ends the attempt, as no drop follows one; false therefore means a
        // refusal at either stage.
        if (!enter.isAccepted()) return false;
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        return dropped.isAccepted();
    }

    // The file dialog that a key brought up, closed unchosen: whether it saves.
    std::optional<bool> file_dialog_after_key(Qt::Key key) {
        // Shared, not a plain local: when the key opens no dialog, this method returns while the
        // work still waits, and the work writes here later. The caller then gets nullopt.
        auto saves = std::make_shared<std::optional<bool>>();
        // Must be set up before the key is sent, because the key click does not return until the
        // file dialog it opened is closed.
        when_modal([saves] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* files = qobject_cast<QFileDialog*>(widget);
                if (files == nullptr || !files->isVisible()) continue;
                *saves = files->acceptMode() == QFileDialog::AcceptSave;
                // Ends the modal run without a choice, which lets the key click below return.
                files->reject();
            }
        });
        // Qt matches a window's shortcuts only while that window is active.
        QApplication::setActiveWindow(dialog().widget());
        QTest::keyClick(dialog().widget(), key, Qt::ControlModifier);
        return *saves;
    }
};

// A relative name gets the folder in front, and "../" stays as written. A rooted name and one that
// begins with "::" pass unchanged.
TEST(SourceName, ARelativeNameIsMadeAbsolute) {
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"photo.jpg", "/home/u/photo.jpg"}, {"pics/фото.png", "/home/u/pics/фото.png"},
        {"../a.bmp", "/home/u/../a.bmp"},   {"/tmp/a.bmp", "/tmp/a.bmp"},
        {"::IMAGES#MON", "::IMAGES#MON"},   {"box.dat\\\\INNER", "/home/u/box.dat\\\\INNER"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(absolute_source_name(c.name, "/home/u"), c.expected) << c.name;
        // A folder that already ends in a slash must not lead to a double one.
        EXPECT_EQ(absolute_source_name(c.name, "/home/u/"), c.expected) << c.name;
    }
}

TEST_F(Desktop, AFileGivenAtStartTakesThePlaceOfTheStoredName) {
    const std::string given = write_picture("given.bmp", 30, 20);
    // The stored source is 64 x 48, so 30 x 20 in the status line shows that the argument won.
    start_app(with_source(), given);

    EXPECT_EQ(item(kSourceNameEdit), given);
    EXPECT_EQ(item(kSourceStatus), "Ширина:  30,  высота:  20");
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(Desktop, AMissingFileGivenAtStartOnlyShowsInTheStatusLine) {
    // The stored source exists and could be opened, yet it must not stand in for the missing
    // argument.
    start_app(with_source(), dir.file("gone.bmp"));

    EXPECT_EQ(item(kSourceNameEdit), dir.file("gone.bmp"));
    EXPECT_EQ(item(kSourceStatus), "Не удалось открыть файл...");
    EXPECT_TRUE(boxes.shown().empty());
}

TEST(DroppedSource, TheFirstLocalFileOfTheListIsTaken) {
    const QUrl a = QUrl::fromLocalFile("/p/a.png");
    const QUrl b = QUrl::fromLocalFile("/p/б в.png");
    const QUrl remote("https://example.org/c.png");
    const struct {
        QList<QUrl> urls;
        std::optional<std::string> expected;
    } cases[] = {
        {{a}, "/p/a.png"},        {{b, a}, "/p/б в.png"}, {{remote, a}, "/p/a.png"},
        {{remote}, std::nullopt}, {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        QMimeData data;
        data.setUrls(c.urls);
        EXPECT_EQ(dropped_source(data), c.expected);
    }
    // A path given as plain text is not a dropped file, even though it looks like one.
    QMimeData text;
    text.setText("/p/a.png");
    EXPECT_EQ(dropped_source(text), std::nullopt);
}

TEST_F(Desktop, ADroppedFileBecomesTheSource) {
    start_app(with_source());
    const std::string first = write_picture("drop 1.bmp", 30, 20);
    const std::string second = write_picture("drop 2.bmp", 40, 10);

    // Onto the dialog, and onto the name field, whose text it replaces whole.
    ASSERT_TRUE(drop(dialog().widget(), {QUrl::fromLocalFile(QString::fromStdString(first))}));
    EXPECT_EQ(item(kSourceNameEdit), first);
    EXPECT_EQ(item(kSourceStatus), "Ширина:  30,  высота:  20");
    // The remote address comes first and is passed over for the local file behind it.
    ASSERT_TRUE(drop(
        dialog().get_item(kSourceNameEdit),
        {QUrl("https://example.org/x.bmp"), QUrl::fromLocalFile(QString::fromStdString(second))}));
    EXPECT_EQ(item(kSourceNameEdit), second);
    EXPECT_EQ(item(kSourceStatus), "Ширина:  40,  высота:  10");
}

TEST_F(Desktop, ADropOfRemoteFilesOnlyIsRefused) {
    start_app(with_source());

    EXPECT_FALSE(drop(dialog().widget(), {QUrl("https://example.org/x.bmp")}));
    EXPECT_FALSE(drop(dialog().get_item(kSourceNameEdit), {QUrl("https://example.org/x.bmp")}));
    // The name of the source from the start is still there after both refusals.
    EXPECT_EQ(item(kSourceNameEdit), source_path);
}

TEST_F(Desktop, CtrlOBrowsesAndCtrlSSavesAsTheButtonsDo) {
    start_app(with_source());

    // An empty optional equals neither false nor true, so a key that brings up no file dialog
    // fails here as well.
    EXPECT_EQ(file_dialog_after_key(Qt::Key_O), false);
    EXPECT_EQ(file_dialog_after_key(Qt::Key_S), true);
    EXPECT_EQ(item(kBrowseButton), "Выбрать...");
    EXPECT_EQ(item(kSaveButton), "Сохранить как...");
}

TEST_F(Desktop, CtrlSDoesNothingWithoutATile) {
    SettingsRecord record = with_source();
    record.overlap_x = 64;  // as wide as the source: no tile
    start_app(record);
    ASSERT_FALSE(enabled(kSaveButton));

    QApplication::setActiveWindow(dialog().widget());
    QTest::keyClick(dialog().widget(), Qt::Key_S, Qt::ControlModifier);
    // A file dialog would have disabled this one while it ran.
    EXPECT_TRUE(dialog().widget()->isEnabled());
}

}  // namespace
}  // namespace tilomat::testing
