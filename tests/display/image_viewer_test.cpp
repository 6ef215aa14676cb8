#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <cstdlib>

#include "display/image_viewer.h"
#include "display_test_support.h"
#include "raster/memory_surface.h"
#include "window/message_loop.h"
#include "window/styles.h"
#include "window_test_support.h"

namespace tilomat::testing {
namespace {

constexpr uint32_t kViewerStyle = kWsPopup | kWsClipChildren | kWsOverlappedWindow;

class ImageViewerTest : public GuiTest {};

struct LayoutCase {
    Size picture;
    int32_t frames;
    Size resized_to;  // 0 × 0: left as fit made it
    Size client;
    Rect toolbar;  // width 0: no toolbar
    Rect shown;
};

class ViewerLayout : public ImageViewerTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(ViewerLayout, FitsCentresAndKeepsTheMinimum) {
    const LayoutCase& c = GetParam();
    Source source(c.picture.width, c.picture.height, c.frames);
    ImageViewer viewer;
    viewer.create(nullptr, "Просмотр...", 0, 0, 1, 1, kViewerStyle, kWsExDlgModalFrame);
    viewer.set_image(source.image());
    viewer.fit();
    viewer.show(true);
    if (c.resized_to.width != 0) viewer.set_client_size(c.resized_to.width, c.resized_to.height);

    EXPECT_EQ(viewer.get_client_size(), c.client);
    if (c.toolbar.width == 0) {
        EXPECT_EQ(viewer.toolbar().widget(), nullptr);
    } else {
        ASSERT_NE(viewer.toolbar().widget(), nullptr);
        EXPECT_EQ(viewer.toolbar().get_normal_rect(), c.toolbar);
        EXPECT_TRUE(viewer.toolbar().is_visible());
    }
    EXPECT_EQ(viewer.image_window().get_normal_rect(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewerLayout,
    ::testing::Values(
        // A still picture at its own size with a 2-pixel margin.
        LayoutCase{{320, 240}, 1, {}, {324, 244}, {}, {2, 2, 320, 240}},
        // An animation: the toolbar's width is the minimum, the toolbar along the bottom.
        LayoutCase{{100, 50}, 3, {}, {174, 80}, {0, 54, 174, 26}, {37, 2, 100, 50}},
        // Wider than the picture needs: bound by the height, centred across.
        LayoutCase{{320, 240}, 1, {424, 244}, {424, 244}, {}, {52, 2, 320, 240}},
        // Below the minimum, with and without a toolbar.
        LayoutCase{{320, 240}, 1, {5, 3}, {9, 9}, {}, {2, 3, 5, 3}},
        LayoutCase{{100, 50}, 3, {20, 20}, {174, 35}, {0, 9, 174, 26}, {82, 2, 10, 5}},
        // A tiny picture is enlarged into the minimum.
        LayoutCase{{4, 4}, 1, {}, {9, 9}, {}, {2, 2, 5, 5}}));

// The picture, grabbed from the screen, is the source's current frame the right way up: the
// top half has the top colour. The layout is odd-sized so that scaling is involved.
TEST_F(ImageViewerTest, ShowsTheRightFrameTheRightWayUp) {
    Source source(64, 48, 3);
    ImageViewer viewer;
    viewer.create(nullptr, "Просмотр...", 0, 0, 1, 1, kViewerStyle, kWsExDlgModalFrame);
    viewer.set_image(source.image());
    viewer.fit();
    viewer.show(true);
    viewer.image_window().go_to_frame(1);

    const QImage shown = viewer.widget()->grab().toImage();
    const Rect picture = viewer.image_window().get_normal_rect();
    const auto at = [&](int32_t dy) {
        return shown.pixel(picture.x + picture.width / 2, picture.y + dy) & 0xFFFFFF;
    };
    EXPECT_EQ(at(2), frame_colour(1, true));
    EXPECT_EQ(at(picture.height - 3), frame_colour(1, false));
    // The margin keeps the viewer's grey.
    EXPECT_EQ(shown.pixel(0, 0) & 0xFFFFFF, 0xC0C0C0u);
}

TEST_F(ImageViewerTest, AnEmptyPictureLeavesAnEmptyGreyViewer) {
    MemorySurface empty(PixelFormat::Rgb24, 0, 0);
    ImageViewer viewer;
    viewer.create(nullptr, "Просмотр...", 0, 0, 1, 1, kViewerStyle, kWsExDlgModalFrame);
    viewer.set_image(empty);
    viewer.fit();
    viewer.show(true);

    EXPECT_EQ(viewer.get_client_size(), (Size{9, 9}));
    EXPECT_EQ(viewer.image_window().get_normal_rect().width, 0);
    const QImage shown = viewer.widget()->grab().toImage();
    EXPECT_EQ(shown.pixel(4, 4) & 0xFFFFFF, 0xC0C0C0u);
}

TEST_F(ImageViewerTest, SetImageAndFitNeedTheViewersWindow) {
    Source source(8, 8, 1);
    ImageViewer viewer;
    const Thrown not_set_up = error("Использование без инициализации", "IMG_VIEW");
    EXPECT_EQ(thrown_by([&] { viewer.set_image(source.image()); }), not_set_up);
    EXPECT_EQ(thrown_by([&] { viewer.fit(); }), not_set_up);
}

QWidget* top_level_titled(const QString& title) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowTitle() == title) return widget;
    }
    return nullptr;
}

// The view command: modal over the dialog while it plays, the source still the caller's after
// the user closes it during playback.
TEST_F(ImageViewerTest, ViewSourceRunsModallyAndLeavesTheSourceOpen) {
    Source source(16, 16, 4, 1000);
    Window dialog;
    dialog.create(nullptr, "диалог", 0, 0, 200, 100, kWsPopup | kWsVisible, 0);
    bool dialog_disabled = false;
    bool toolbar_shown = false;
    bool playing = false;
    when_running([&] {
        QWidget* viewer = top_level_titled(QString::fromUtf8("Просмотр..."));
        if (viewer == nullptr) return post_quit(0);
        dialog_disabled = !dialog.widget()->isEnabled();
        const QList<QPushButton*> buttons = viewer->findChildren<QPushButton*>();
        toolbar_shown = buttons.size() == 7;
        // Play, then close while the timer runs.
        if (!buttons.empty()) QTest::mouseClick(buttons.front(), Qt::LeftButton);
        playing = !buttons.empty() && buttons.front()->isChecked();
        viewer->close();
    });

    view_source(dialog, source.image());

    EXPECT_TRUE(dialog_disabled);
    EXPECT_TRUE(toolbar_shown);
    EXPECT_TRUE(playing);
    EXPECT_TRUE(dialog.is_enabled());
    EXPECT_EQ(top_level_titled(QString::fromUtf8("Просмотр...")), nullptr);
    EXPECT_EQ(source.image().frame_count(), 4);
}

struct LargeCase {
    Size picture;
    int32_t frames;
};

class LargePicture : public ImageViewerTest, public ::testing::WithParamInterface<LargeCase> {};

// Larger than the screen: the whole viewer, frame included, lies inside the screen's available
// area, and the picture is shown smaller with its proportions kept.
TEST_P(LargePicture, TheViewerLiesInsideTheScreenAndShowsTheWholePicture) {
    const LargeCase& c = GetParam();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const Size picture{area.width() * c.picture.width / 100,
                       area.height() * c.picture.height / 100};
    Source source(picture.width, picture.height, c.frames);
    Window dialog;
    dialog.create(nullptr, "диалог", 0, 0, 200, 100, kWsPopup | kWsVisible, 0);
    QRect outer;
    Rect shown;
    when_running([&] {
        QWidget* viewer = top_level_titled(QString::fromUtf8("Просмотр..."));
        if (viewer == nullptr) return post_quit(0);
        // The frame comes after the showing, where there is one, and the viewer fits itself to
        // it then.
        eventually([&] {
            return viewer->frameGeometry() != viewer->geometry() &&
                   area.contains(viewer->frameGeometry());
        });
        outer = viewer->frameGeometry();
        const QRect picture_area = viewer->findChildren<QWidget*>().front()->geometry();
        shown = {picture_area.x(), picture_area.y(), picture_area.width(), picture_area.height()};
        viewer->close();
    });

    view_source(dialog, source.image());

    EXPECT_TRUE(area.contains(outer)) << "viewer at " << outer.x() << ", " << outer.y() << ", "
                                      << outer.width() << " x " << outer.height();
    EXPECT_LT(shown.width, picture.width);
    EXPECT_LT(shown.height, picture.height);
    // Proportions kept, to the pixel the truncation loses.
    EXPECT_LE(
        std::abs(int64_t{shown.width} * picture.height - int64_t{shown.height} * picture.width),
        std::max(picture.width, picture.height));
}

// Sizes in hundredths of the available area.
INSTANTIATE_TEST_SUITE_P(Pictures, LargePicture,
                         ::testing::Values(LargeCase{{150, 150}, 1}, LargeCase{{250, 40}, 3},
                                           LargeCase{{40, 250}, 1}, LargeCase{{100, 100}, 2}));

TEST_F(ImageViewerTest, EscapeClosesTheViewer) {
    Source source(16, 16, 4);
    Window dialog;
    dialog.create(nullptr, "диалог", 0, 0, 200, 100, kWsPopup | kWsVisible, 0);
    bool closed = false;
    when_running([&] {
        QWidget* viewer = top_level_titled(QString::fromUtf8("Просмотр..."));
        if (viewer == nullptr) return post_quit(0);
        // The focus is on the toolbar's play button, as the viewer passes it on.
        QWidget* focused = viewer->focusWidget() != nullptr ? viewer->focusWidget() : viewer;
        QTest::keyClick(focused, Qt::Key_Escape);
        closed = top_level_titled(QString::fromUtf8("Просмотр...")) == nullptr;
        if (!closed) viewer->close();
    });

    view_source(dialog, source.image());

    EXPECT_TRUE(closed);
}

// The colour at the middle of the picture the viewer shows.
uint32_t shown_colour(QWidget* viewer) {
    const QRect picture = viewer->findChildren<QWidget*>().front()->geometry();
    return viewer->grab().toImage().pixel(picture.center()) & 0xFFFFFF;
}

// An animated GIF's source is its first frame; the viewer plays the file's frames with the
// toolbar an AVI file gets, looping as the file asks. A file cut short plays the frames before
// the cut; one frame is a still picture.
TEST_F(ImageViewerTest, ViewSourcePlaysAnAnimatedGifAsItsFileSays) {
    struct Case {
        const char* what;
        int32_t frames;
        bool loops;
        int32_t cut_in_frame;
        int32_t played;  // frames the viewer plays; 0: no toolbar
    };
    const Case cases[] = {
        {"30 frames, looping", 30, true, -1, 30},
        {"30 frames, once", 30, false, -1, 30},
        {"cut short in frame 10", 30, true, 10, 10},
        {"one frame", 1, true, -1, 0},
    };
    for (const Case& c : cases) {
        GifSource gif(24, 16, std::vector<int32_t>(static_cast<size_t>(c.frames), 2), c.loops,
                      c.cut_in_frame);
        Window dialog;
        dialog.create(nullptr, "диалог", 0, 0, 200, 100, kWsPopup | kWsVisible, 0);
        qsizetype buttons = -1;
        bool loop_checked = false;
        bool moved_on = false;
        uint32_t last = 0;
        when_running([&] {
            QWidget* viewer = top_level_titled(QString::fromUtf8("Просмотр..."));
            if (viewer == nullptr) return post_quit(0);
            const QList<QPushButton*> strip = viewer->findChildren<QPushButton*>();
            buttons = strip.size();
            if (strip.size() == 7) {
                loop_checked = strip[6]->isChecked();
                QTest::mouseClick(strip[0], Qt::LeftButton);  // play
                moved_on = eventually([&] { return shown_colour(viewer) != gif_colour(0); });
                QTest::mouseClick(strip[0], Qt::LeftButton);  // stop
                QTest::mouseClick(strip[3], Qt::LeftButton);  // the last frame
            }
            last = shown_colour(viewer);
            viewer->close();
        });

        view_source(dialog, gif.image(), gif.path());

        EXPECT_EQ(gif.image().frame_count(), 1) << c.what;  // the source is left as it was
        if (c.played == 0) {
            EXPECT_EQ(buttons, 0) << c.what;
            EXPECT_EQ(last, gif_colour(0)) << c.what;
            continue;
        }
        EXPECT_EQ(buttons, 7) << c.what;
        EXPECT_EQ(loop_checked, c.loops) << c.what;
        EXPECT_TRUE(moved_on) << c.what;
        EXPECT_EQ(last, gif_colour(c.played - 1)) << c.what;
    }
}

}  // namespace
}  // namespace tilomat::testing
