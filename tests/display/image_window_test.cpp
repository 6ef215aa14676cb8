#include <QCoreApplication>
#include <QTest>

#include <mutex>

#include "display/image_window.h"
#include "display_test_support.h"
#include "window/styles.h"
#include "window_test_support.h"

namespace tilomat::testing {
namespace {

using ::testing::ElementsAre;

class ImageWindowTest : public GuiTest {
  protected:
    void SetUp() override {
        parent.create(nullptr, "окно", 0, 0, 120, 100, kWsPopup | kWsVisible, 0);
        image_window.create(parent, 0, 0, 40, 40, kWsChild | kWsVisible, 0);
    }

    // Frames as the GUI thread reads them while the timer plays, each change from the frame
    // playback started on once, until count. The start is read before play: the first tick
    // comes as soon as the timer runs.
    std::vector<int32_t> frames_seen(int32_t start, size_t count) {
        std::vector<int32_t> seen;
        int32_t last = start;
        while (seen.size() < count) {
            QCoreApplication::processEvents();
            const int32_t now = image_window.frame_number();
            if (now != last) seen.push_back(last = now);
        }
        return seen;
    }

    Window parent;
    ImageWindow image_window;
};

TEST_F(ImageWindowTest, WithoutLoopPlaybackParksOnTheLastFrame) {
    Source source(8, 8, 4, 25);
    image_window.set_image(&source.image());

    image_window.play();
    while (image_window.playing())
        QCoreApplication::processEvents();

    EXPECT_EQ(image_window.frame_number(), 3);
    // The timer parked itself: pausing it now is no news.
    Probe& probe = add_probe(image_window);
    image_window.pause();
    EXPECT_EQ(probe.count(kPlaybackPaused), 0);
}

TEST_F(ImageWindowTest, WithLoopTheFrameAfterTheLastIsTheFirst) {
    Source source(8, 8, 4, 10);
    image_window.set_image(&source.image());
    image_window.set_loop(true);
    image_window.go_to_frame(2);

    const int32_t start = image_window.frame_number();
    image_window.play();
    const std::vector<int32_t> seen = frames_seen(start, 2);
    image_window.pause();

    EXPECT_THAT(seen, ElementsAre(3, 0));
}

TEST_F(ImageWindowTest, EventsFollowTheImageAndThePlayback) {
    Source source(8, 8, 4, 10);
    Probe& probe = add_probe(image_window);
    const auto own = {kImageAttached, kImageClosed, kPlaybackStarted, kPlaybackPaused,
                      kLoopChanged};

    image_window.set_image(&source.image());
    image_window.set_loop(false);  // the same value: nothing
    image_window.set_loop(true);
    image_window.play();
    image_window.pause();
    image_window.set_image(nullptr);

    EXPECT_THAT(probe.events(own), ElementsAre(kImageAttached, kLoopChanged, kPlaybackStarted,
                                               kPlaybackPaused, kImageClosed));
}

TEST_F(ImageWindowTest, GoingToTheCurrentFrameRequestsNoRepaint) {
    Source source(8, 8, 4);
    image_window.set_image(&source.image());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(parent.widget()));
    QCoreApplication::processEvents();
    Probe& probe = add_probe(image_window);

    image_window.go_to_frame(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(probe.count(WindowEvent::Paint), 0);

    image_window.go_to_frame(2);
    QCoreApplication::processEvents();
    EXPECT_EQ(probe.count(WindowEvent::Paint), 1);
    EXPECT_EQ(image_window.frame_number(), 2);
}

TEST_F(ImageWindowTest, WithoutAnImageTheOperationsAreRefused) {
    const Thrown not_set_up = error("Использование без инициализации", "IMGWIN");
    EXPECT_EQ(thrown_by([&] { image_window.play(); }), not_set_up);
    EXPECT_EQ(thrown_by([&] { image_window.go_to_frame(0); }), not_set_up);
    EXPECT_EQ(thrown_by([&] { image_window.picture_size(); }), not_set_up);
    ImageWindow never_created;
    EXPECT_EQ(thrown_by([&] { never_created.set_image(nullptr); }), not_set_up);
}

TEST_F(ImageWindowTest, DestroyingThePlayingWindowStopsItsTimerFirst) {
    Source source(8, 8, 4, 1000);
    image_window.set_image(&source.image());
    image_window.set_loop(true);
    Probe& probe = add_probe(image_window);
    const int32_t start = image_window.frame_number();
    image_window.play();
    frames_seen(start, 2);

    parent.destroy();

    EXPECT_FALSE(image_window.has_image());
    EXPECT_EQ(probe.count(kImageClosed), 1);
}

// A clock whose sleeps pass at once, noting when each tick ended and the frame it left on show.
class RecordingClock : public Timer::Clock {
  public:
    int64_t now_ms() override { return now_; }
    void sleep_ms(int64_t milliseconds) override {
        {
            std::lock_guard lock(mutex_);
            shown_.emplace_back(now_.load(), window->frame_number());
        }
        now_ += milliseconds;
    }
    // When each frame came on show, -1 for none.
    std::vector<int64_t> first_shown(int32_t frames) {
        std::lock_guard lock(mutex_);
        std::vector<int64_t> first(static_cast<size_t>(frames), -1);
        for (const auto& [time, frame] : shown_) {
            if (first[static_cast<size_t>(frame)] < 0) first[static_cast<size_t>(frame)] = time;
        }
        return first;
    }

    ImageWindow* window = nullptr;  // set before the timer runs

  private:
    std::atomic<int64_t> now_ = 0;
    std::mutex mutex_;
    std::vector<std::pair<int64_t, int32_t>> shown_;
};

TEST_F(ImageWindowTest, EachFrameOfAnAnimatedGifShowsForItsOwnDelay) {
    std::vector<int32_t> delays;  // hundredths of a second, with 0 taken as 10
    for (int32_t i = 0; i < 30; ++i)
        delays.push_back(i % 9 == 4 ? 0 : 2 + i % 7);
    GifSource gif(8, 8, delays, false);
    UrlResolver resolver;
    resolver.init(false);
    const LoadedAnimation animation = load_animation(resolver, gif.path());
    ASSERT_NE(animation.picture, nullptr);
    RecordingClock clock;
    ImageWindow timed(clock);
    clock.window = &timed;
    timed.create(parent, 40, 0, 40, 40, kWsChild | kWsVisible, 0);
    timed.set_image(animation.picture.get());

    timed.play();
    while (timed.playing())
        QCoreApplication::processEvents();
    timed.pause();

    // The first tick comes as play starts and counts towards the first frame; every later
    // frame stays for its delay exactly, and the last is kept.
    const std::vector<int64_t> first = clock.first_shown(30);
    EXPECT_EQ(first[1], 10 * (delays[0] - 1));
    for (size_t n = 1; n + 1 < first.size(); ++n) {
        const int32_t delay = delays[n] == 0 ? 10 : delays[n];
        EXPECT_EQ(first[n + 1] - first[n], 10 * delay) << n;
    }
    EXPECT_EQ(timed.frame_number(), 29);
}

}  // namespace
}  // namespace tilomat::testing
