#include <QApplication>
#include <QFileDialog>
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

}  // namespace
}  // namespace tilomat::testing
