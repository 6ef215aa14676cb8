#include "app/save_progress.h"

#include <QApplication>
#include <QProgressDialog>
#include <cerrno>
#include <filesystem>

#include "app_test_support.h"
#include "foundation/error_collector.h"
#include "foundation/errors.h"
#include "raster/memory_surface.h"

namespace tilomat::testing {
namespace {

using namespace std::chrono_literals;

QProgressDialog* shown_progress() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QProgressDialog*>(widget);
        if (box != nullptr && box->isVisible()) return box;
    }
    return nullptr;
}

class SaveProgress : public GuiTest {
  protected:
    TempDir dir;
    // Large enough to be written in many steps, in bands and in rows.
    MemorySurface tile{PixelFormat::Rgb24, 3000, 2000};
};

// Past its delay the box shows how far the save got; its button stops the save, leaving no file.
TEST_F(SaveProgress, TheBoxShownPastItsDelayStopsTheSaveLeavingNoFile) {
    for (const char* name : {"tile.bmp", "tile.png"}) {
        SaveProgressBox box(nullptr, 0ms);
        QString label;
        bool modal = false;
        when_running([&] {
            QProgressDialog* shown = shown_progress();
            if (shown == nullptr) return;
            label = shown->labelText();
            modal = shown->windowModality() == Qt::ApplicationModal;
            shown->cancel();
        });

        EXPECT_EQ(thrown_by([&] { write_tile_file(dir.file(name), tile, box.progress()); }),
                  thrown_by([] { throw_system_code(ECANCELED); }))
            << name;

        EXPECT_EQ(label, "Сохранение плитки...");
        EXPECT_TRUE(modal);
        EXPECT_FALSE(std::filesystem::exists(dir.file(name))) << name;
        EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << name;
    }
}

// A save shorter than the delay shows nothing; one the user stopped is no error either.
TEST_F(SaveProgress, AShortSaveShowsNoBoxAndAStoppedOneIsNoError) {
    MemorySurface small(PixelFormat::Rgb24, 40, 30);
    save_with_progress(nullptr, dir.file("small.bmp"), small);
    EXPECT_TRUE(std::filesystem::exists(dir.file("small.bmp")));
    EXPECT_EQ(shown_progress(), nullptr);

    when_running([] {
        if (QProgressDialog* shown = shown_progress()) shown->cancel();
    });
    save_with_progress(nullptr, dir.file("tile.png"), tile, 0ms);
    EXPECT_FALSE(std::filesystem::exists(dir.file("tile.png")));
    EXPECT_TRUE(error_collector().empty());
    EXPECT_TRUE(boxes.shown().empty());
}

}  // namespace
}  // namespace tilomat::testing
