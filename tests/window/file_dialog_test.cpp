#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <cstring>
#include <fstream>
#include <string>

#include "foundation/error_collector.h"
#include "window/file_dialogs.h"
#include "window_test_support.h"

namespace tilomat::testing {
namespace {

// The two filters of the main dialog, as the program passes them.
constexpr char kSourceFilter[] = "Файлы BMP, AVI\0*.img;*.dat;*.avi;*.bmp\0Все файлы\0*.*\0";
constexpr char kResultFilter[] = "Файлы BMP\0*.bmp\0Все файлы\0*.*\0";

struct FilterCase {
    const char* filter;
    std::vector<QString> expected;
};

class NameFilters : public ::testing::TestWithParam<FilterCase> {};

TEST_P(NameFilters, BecomeQtsFilterListWithEveryFileForStarDotStar) {
    const QStringList filters = name_filters(GetParam().filter);
    EXPECT_EQ(std::vector<QString>(filters.begin(), filters.end()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Filters, NameFilters,
    ::testing::Values(FilterCase{kSourceFilter,
                                 {"Файлы BMP, AVI (*.img *.dat *.avi *.bmp)", "Все файлы (*)"}},
                      FilterCase{kResultFilter, {"Файлы BMP (*.bmp)", "Все файлы (*)"}},
                      FilterCase{"", {}}));

// What the dialog's own button does; the file dialog hides accept from others.
void press_ok(QFileDialog& dialog) {
    static_cast<QDialog&>(dialog).accept();
}

class FileDialogs : public GuiTest {
  protected:
    // Acts on the dialog once it is up, then cancels it if it is still open, so that a failed
    // check never leaves the test waiting for a dialog nobody closes.
    void when_dialog_up(std::function<void(QFileDialog&)> act) {
        when_running([act = std::move(act)] {
            QFileDialog* dialog = nullptr;
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* d = qobject_cast<QFileDialog*>(widget); d != nullptr && d->isVisible()) {
                    dialog = d;
                }
            }
            if (dialog == nullptr) {
                ADD_FAILURE() << "no file dialog";
                return;
            }
            act(*dialog);
            if (dialog->isVisible()) dialog->reject();
        });
    }

    std::string make_file(const std::string& name) {
        const std::string path = folder.file(name);
        std::ofstream(path) << "x";
        return path;
    }

    TempDir folder;
};

TEST_F(FileDialogs, OpenOffersTheBufferAndReturnsTheChosenExistingFile) {
    const std::string first = make_file("first.bmp");
    const std::string second = make_file("second.avi");
    char buffer[256];
    std::strcpy(buffer, first.c_str());
    QString offered;
    when_dialog_up([&](QFileDialog& dialog) {
        offered = dialog.selectedFiles().value(0);
        EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(dialog.nameFilters().value(0), "Файлы BMP, AVI (*.img *.dat *.avi *.bmp)");
        dialog.selectFile(QString::fromStdString(second));
        press_ok(dialog);
    });

    EXPECT_TRUE(choose_open_file(nullptr, 0x1804, buffer, sizeof buffer, kSourceFilter, nullptr));

    EXPECT_EQ(offered.toStdString(), first);
    EXPECT_EQ(std::string(buffer), second);
}

TEST_F(FileDialogs, CancellingReturnsFalseKeepsTheBufferAndLeavesNoError) {
    char buffer[256] = "прежнее.bmp";
    when_dialog_up([](QFileDialog& dialog) { dialog.reject(); });

    EXPECT_FALSE(choose_open_file(nullptr, 0x1804, buffer, sizeof buffer, kSourceFilter, nullptr));

    EXPECT_EQ(std::string(buffer), "прежнее.bmp");
    EXPECT_TRUE(error_collector().empty());
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(FileDialogs, SaveAddsNoExtensionAndAsksBeforeOverwriting) {
    char buffer[256] = "";
    const std::string typed = folder.file("результат");
    bool confirms = false;
    when_dialog_up([&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        confirms = !dialog.testOption(QFileDialog::DontConfirmOverwrite);
        dialog.setDirectory(QString::fromStdString(folder.path()));
        dialog.selectFile(QString::fromStdString(typed));
        press_ok(dialog);
    });

    EXPECT_TRUE(choose_save_file(nullptr, 0x802, buffer, sizeof buffer, kResultFilter, nullptr));

    EXPECT_EQ(std::string(buffer), typed);
    EXPECT_TRUE(confirms);
}

TEST_F(FileDialogs, SaveWithoutTheOverwriteFlagDoesNotAsk) {
    char buffer[256] = "";
    bool confirms = true;
    when_dialog_up([&](QFileDialog& dialog) {
        confirms = !dialog.testOption(QFileDialog::DontConfirmOverwrite);
    });
    EXPECT_FALSE(choose_save_file(nullptr, 0, buffer, sizeof buffer, kResultFilter, nullptr));
    EXPECT_FALSE(confirms);
}

TEST_F(FileDialogs, ANameInAMissingFolderIsNotTaken) {
    char buffer[256] = "";
    bool still_open = false;
    when_dialog_up([&](QFileDialog& dialog) {
        dialog.selectFile(QString::fromStdString(folder.file("нет/x.bmp")));
        press_ok(dialog);
        still_open = dialog.isVisible();
    });

    EXPECT_FALSE(choose_save_file(nullptr, 0x802, buffer, sizeof buffer, kResultFilter, nullptr));

    EXPECT_TRUE(still_open);
}

TEST_F(FileDialogs, APathLongerThanTheBufferIsRefusedAndTheBufferKept) {
    const std::string chosen = make_file("длинное-имя-файла.bmp");
    char buffer[16] = "a.bmp";
    when_dialog_up([&](QFileDialog& dialog) {
        dialog.selectFile(QString::fromStdString(chosen));
        press_ok(dialog);
    });

    EXPECT_EQ(thrown_by([&] {
                  choose_open_file(nullptr, 0x1804, buffer, sizeof buffer, kSourceFilter, nullptr);
              }),
              error("Ошибка при вызове функции окна", "WIN"));
    EXPECT_EQ(std::string(buffer), "a.bmp");
}

// The names of the entries of a watched folder that were opened since the last call.
std::vector<std::string> opened_entries(int watch) {
    std::vector<std::string> names;
    alignas(inotify_event) char events[4096];
    for (ssize_t got; (got = read(watch, events, sizeof events)) > 0;) {
        for (char* at = events; at < events + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if (event->len > 0) names.emplace_back(event->name);
            at += sizeof(inotify_event) + event->len;
        }
    }
    return names;
}

// A read that may never return (/proc/kmsg, a file on a stalled mount) must not be made to show
// a name or an icon: typing a folder's name lists it without opening anything in it, whatever
// the names say, and a FIFO among them holds nothing up.
TEST_F(FileDialogs, TypingAFolderListsItWithoutOpeningAnyFileInIt) {
    const std::string png_bytes = "\x89PNG\r\n\x1a\n";
    std::ofstream(folder.file("no-extension")) << png_bytes;
    std::ofstream(folder.file("picture.bmp")) << png_bytes;
    ASSERT_EQ(mkfifo(folder.file("pipe").c_str(), 0600), 0);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, folder.path().c_str(), IN_OPEN), 0);
    char buffer[256] = "";
    QStringList types;
    when_dialog_up([&](QFileDialog& dialog) {
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        // The completer lists the folder as its name is typed, then the view shows it.
        QTest::keyClicks(name, QString::fromStdString(folder.path() + "/"));
        QTest::qWait(500);
        QTest::keyClicks(name, QStringLiteral("n"));
        QTest::qWait(300);
        dialog.setDirectory(QString::fromStdString(folder.path()));
        QTest::qWait(500);
        ASSERT_NE(dialog.iconProvider(), nullptr);
        types = {dialog.iconProvider()->type(
                     QFileInfo(QString::fromStdString(folder.file("no-extension")))),
                 dialog.iconProvider()->type(
                     QFileInfo(QString::fromStdString(folder.file("picture.bmp"))))};
    });
    EXPECT_FALSE(choose_save_file(nullptr, 0x802, buffer, sizeof buffer, kResultFilter, nullptr));

    EXPECT_THAT(opened_entries(watch), ::testing::IsEmpty());
    close(watch);
    // Named by their names: the bytes of a PNG inside show nowhere.
    EXPECT_EQ(types, (QStringList{"File", "BMP File"}));
}

}  // namespace
}  // namespace tilomat::testing
