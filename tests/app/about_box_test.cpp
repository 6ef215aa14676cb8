#include "app/about_box.h"

#include <QImage>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "raster/loaded_image.h"
#include "streams/url_resolver.h"
#include "window/message_loop.h"
#include "window/styles.h"
#include "window/window.h"
#include "window/window_test_support.h"

namespace tilomat::testing {
namespace {

constexpr int32_t kWidth = AboutBox::kWidth, kHeight = AboutBox::kHeight;

// A 1/65536 picture per second: the timer ticks once when it starts and then waits, so the test
// drives every further tick itself.
constexpr int32_t kStillRate = 1;

// A raster of the box's size in one pixel format, top row first.
struct Raster {
    PixelFormat format;
    int32_t bytes = bytes_per_pixel(format);
    std::vector<uint8_t> pixels =
        std::vector<uint8_t>(static_cast<size_t>(kWidth * kHeight * bytes));

    uint8_t* at(int32_t x, int32_t y) { return pixels.data() + (y * kWidth + x) * bytes; }

    QImage image() const {
        const QImage::Format qt = format == PixelFormat::Rgb24    ? QImage::Format_BGR888
                                  : format == PixelFormat::Rgb565 ? QImage::Format_RGB16
                                                                  : QImage::Format_RGB555;
        return QImage(pixels.data(), kWidth, kHeight, kWidth * bytes, qt)
            .convertToFormat(QImage::Format_RGB32);
    }
};

// Lays a decoded picture's pixels at (x, y), the key-coloured ones too unless skip_key.
void lay(Raster& raster, const char* name, int32_t frame, int32_t x, int32_t y, bool skip_key) {
    UrlResolver resolver;
    resolver.init(true);
    LoadedImage picture;
    picture.load(resolver, name, raster.format);
    picture.SETNUM(frame);
    const Size size = picture.get_size();
    const uint32_t key = picture.get_key_color();
    const uint8_t* rows = picture.lock();
    const int32_t step = stride(raster.format, size.width);
    for (int32_t row = 0; row < size.height; ++row) {
        const uint8_t* in = rows + static_cast<ptrdiff_t>(size.height - 1 - row) * step;
        for (int32_t column = 0; column < size.width; ++column, in += raster.bytes) {
            uint32_t value = 0;
            std::memcpy(&value, in, static_cast<size_t>(raster.bytes));
            if (skip_key && picture.has_key_color() && value == key) continue;
            std::memcpy(raster.at(x + column, y + row), in, static_cast<size_t>(raster.bytes));
        }
    }
    picture.unlock();
    picture.unload();
}

// The box as it should look with animation frame `frame`, composed from the decoded pictures.
QImage expected_box(PixelFormat format, int32_t frame) {
    Raster raster{format};
    lay(raster, "::IMAGES#INST", 0, 0, 0, false);
    lay(raster, "::IMAGES#TLMAT", 0, 117, 145, true);
    lay(raster, "::IMAGES#COPYR", 0, 0, 225, false);
    lay(raster, "::IMAGES#MON", frame, 105, 55, true);
    return raster.image();
}

QImage shown(AboutBox& box) {
    return render(*box.window(), QRect(0, 0, kWidth, kHeight), Qt::black);
}

class AboutBoxTest : public GuiTest {
  protected:
    void SetUp() override {
        main_dialog.create(nullptr, "Tilomat", 100, 100, 200, 150, kWsOverlappedWindow, 0);
        main_dialog.show(true);
        box.rate = kStillRate;
    }
    void TearDown() override {
        main_dialog.destroy();
        GuiTest::TearDown();
    }

    // Shows the box and runs check while it is open; a click then closes it.
    void show_box(const std::function<void()>& check) {
        when_running([&] {
            // The timer's first tick has shown the first picture once the counter moved on.
            // A failed check must still close the box, or the test would wait forever.
            const int32_t start = box.frame_counter;
            for (int i = 0; i < 500 && box.frame_counter == start; ++i)
                QTest::qWait(10);
            EXPECT_NE(box.frame_counter, start);
            check();
            QTest::mouseClick(box.window()->widget(), Qt::LeftButton, {}, QPoint(10, 10));
        });
        box.show(main_dialog);
    }

    Window main_dialog;
    AboutBox box;
};

TEST_F(AboutBoxTest, ShowsTheComposedPictureOverTheDisabledDialogAndAClickClosesIt) {
    bool checked = false;
    show_box([&] {
        Window& window = *box.window();
        EXPECT_EQ(window.get_client_size().width, kWidth);
        EXPECT_EQ(window.get_client_size().height, kHeight);
        EXPECT_EQ(window.get_style() & kWsCaption, 0u);
        EXPECT_FALSE(main_dialog.is_enabled());
        EXPECT_EQ(box.about_background.get_format(), PixelFormat::Rgb24);
        EXPECT_EQ(shown(box), expected_box(PixelFormat::Rgb24, box.frame_counter));
        checked = true;
    });
    EXPECT_TRUE(checked);
    EXPECT_EQ(box.window(), nullptr);
    EXPECT_TRUE(main_dialog.is_enabled());
    EXPECT_TRUE(boxes.report().empty());
}

TEST_F(AboutBoxTest, EachTickShowsTheNextPictureAndASecondShowingContinues) {
    const QRect animation(AboutBox::kAnimationX, AboutBox::kAnimationY, 110, 82);
    int32_t counter = 0;
    show_box([&] {
        ASSERT_EQ(box.frame_counter, 1);
        // After 45 ticks a paint, such as an expose between two ticks, shows the first picture
        // again rather than asking for one past the last.
        for (int i = 0; i < 44; ++i)
            box.tick(*box.window());
        ASSERT_EQ(box.frame_counter, 0);
        EXPECT_EQ(shown(box).copy(animation), expected_box(PixelFormat::Rgb24, 0).copy(animation));
        box.tick(*box.window());
        box.tick(*box.window());
        ASSERT_EQ(box.frame_counter, 2);
        EXPECT_EQ(shown(box).copy(animation), expected_box(PixelFormat::Rgb24, 2).copy(animation));
        counter = box.frame_counter;
    });
    // A mark on the kept background shows that the second showing composes nothing again.
    std::memset(box.about_background.lock(), 0xFF, 3);
    box.about_background.unlock();
    show_box([&] {
        EXPECT_EQ(box.frame_counter, counter + 1);
        EXPECT_EQ(shown(box).pixel(0, kHeight - 1), qRgb(255, 255, 255));
    });
    EXPECT_TRUE(boxes.report().empty());
}

PixelFormat probe_565() {
    return PixelFormat::Rgb565;
}

// The screen format is probed once per process, so this runs in a process of its own.
TEST_F(AboutBoxTest, OnASixteenBitScreenEverythingIsComposedInThatFormat) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            set_screen_format_probe(probe_565);
            bool same = false;
            show_box([&] {
                same = box.about_animation.get_format() == PixelFormat::Rgb565 &&
                       box.about_background.get_format() == PixelFormat::Rgb565 &&
                       box.about_frame.get_format() == PixelFormat::Rgb565 &&
                       shown(box) == expected_box(PixelFormat::Rgb565, box.frame_counter);
            });
            std::exit(same ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tilomat::testing
