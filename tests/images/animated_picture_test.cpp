#include "images/animated_picture.h"

#include <gtest/gtest.h>

#include "images/gif_frames.h"
#include "images/image_loader.h"
#include "images/still_image.h"
#include "support/gif_bytes.h"
#include "support/picture_files.h"
#include "support/test_support.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace tilomat {
namespace {

using testing::error;
using testing::gif_bytes;
using testing::GifPicture;
using testing::pixels_of;
using testing::thrown_by;
using testing::whole_screen;

constexpr int32_t kWidth = 8, kHeight = 6;

// Distinct for every index used here, each channel below 256.
uint32_t colour(int32_t index) {
    return 0x080402u * static_cast<uint32_t>(index + 1);
}

std::vector<uint32_t> table() {
    std::vector<uint32_t> colours;
    for (int32_t i = 0; i < 128; ++i)
        colours.push_back(colour(i));
    return colours;
}

// Frame i fills the screen with colour i and shows for delays[i].
std::string animation(const std::vector<int32_t>& delays, bool loops = false) {
    std::vector<GifPicture> pictures;
    for (size_t i = 0; i < delays.size(); ++i)
        pictures.push_back(whole_screen(kWidth, kHeight, static_cast<uint8_t>(i), delays[i]));
    return gif_bytes(kWidth, kHeight, table(), pictures, loops);
}

std::string thirty_frames(bool loops = false) {
    std::vector<int32_t> delays;
    for (int32_t i = 0; i < 30; ++i)
        delays.push_back(2 + i % 7);
    return animation(delays, loops);
}

std::vector<uint32_t> filled(uint32_t c) {
    return std::vector<uint32_t>(static_cast<size_t>(kWidth) * kHeight, c);
}

GifFrames frames_of(const std::string& file) {
    return gif_frames(reinterpret_cast<const uint8_t*>(file.data()),
                      static_cast<int32_t>(file.size()));
}

// A picture over its own copy of the bytes.
struct Opened {
    explicit Opened(const std::string& file) { testing::fill_memory(memory, file); }
    GlobalMemory memory;
};

TEST(GifFrames, FindsEveryPictureWithItsDelayAndTheLoopBlock) {
    const std::string file = thirty_frames(true);
    const GifFrames found = frames_of(file);
    ASSERT_EQ(found.frames.size(), 30u);
    EXPECT_TRUE(found.loops);
    EXPECT_EQ(found.frames[0].begin, 0);
    for (size_t i = 0; i < found.frames.size(); ++i) {
        EXPECT_EQ(found.frames[i].delay, static_cast<int32_t>(2 + i % 7)) << i;
        if (i > 0) {
            EXPECT_EQ(found.frames[i].begin, found.frames[i - 1].end) << i;
        }
    }
    EXPECT_EQ(found.frames.back().end, static_cast<int32_t>(file.size()) - 1);  // the trailer
    EXPECT_FALSE(frames_of(thirty_frames(false)).loops);
}

TEST(GifFrames, AFileCutShortKeepsThePicturesWhoseDataAreAllThere) {
    const std::string file = thirty_frames();
    const std::vector<GifFrame> whole = frames_of(file).frames;
    struct Case {
        size_t length;
        size_t count;
        bool cut_short;
    };
    const Case cases[] = {
        {file.size(), 30, false},
        {file.size() - 1, 30, true},                          // without the trailer
        {static_cast<size_t>(whole[10].end - 20), 10, true},  // in frame 10's coded data
        {static_cast<size_t>(whole[9].end), 10, true},        // just after frame 9
        {static_cast<size_t>(whole[9].end - 1), 9, true},     // without frame 9's last block end
        {static_cast<size_t>(whole[0].end), 1, true},
        {100, 0, true},  // in the colour table
        {5, 0, true},    // in the signature
    };
    for (const Case& c : cases) {
        const GifFrames found = frames_of(file.substr(0, c.length));
        EXPECT_EQ(found.frames.size(), c.count) << c.length;
        EXPECT_EQ(found.cut_short, c.cut_short) << c.length;
    }
    // A byte no block begins with ends the walk as the trailer does: the decoder tells the fault.
    std::string stray = file.substr(0, static_cast<size_t>(whole[1].end));
    stray += '\x05';
    EXPECT_FALSE(frames_of(stray).cut_short);
    EXPECT_EQ(frames_of(stray).frames.size(), 2u);
}

TEST(GifFrames, TheWalkStopsAfterTheFramesAskedFor) {
    const std::string file = thirty_frames(true);
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
    const GifFrames first = gif_frames(bytes, static_cast<int32_t>(file.size()), 1);
    ASSERT_EQ(first.frames.size(), 1u);
    EXPECT_EQ(first.frames[0].end, frames_of(file).frames[0].end);
    EXPECT_FALSE(first.cut_short);
    // The first frame's data cut short: no frame, and the walk says why.
    const GifFrames none = gif_frames(bytes, first.frames[0].end - 3, 1);
    EXPECT_TRUE(none.frames.empty());
    EXPECT_TRUE(none.cut_short);
}

TEST(AnimatedPicture, ShowsTheFramesAskedForGoingForwardAndBack) {
    Opened gif(thirty_frames());
    AnimatedPicture picture(gif.memory);
    EXPECT_EQ(picture.frame_count(), 30);
    EXPECT_EQ(picture.get_size(), (Size{kWidth, kHeight}));
    EXPECT_EQ(picture.get_format(), PixelFormat::Rgb24);
    for (int32_t n : {0, 1, 2, 29, 3, 3, 15, 0, 28}) {
        picture.SETNUM(n);
        EXPECT_EQ(picture.current_frame(), n);
        EXPECT_EQ(pixels_of(picture), filled(colour(n))) << n;
    }
}

TEST(AnimatedPicture, TheFirstFrameIsThePictureStillImageShows) {
    // Colours a GIF cannot store exactly would differ after the palette; these are its own.
    Opened gif(thirty_frames());
    AnimatedPicture picture(gif.memory);
    StillImage still(gif.memory);
    EXPECT_EQ(pixels_of(picture), pixels_of(still));
}

// Frame 0 fills the screen with colour 1; frame 1 puts colour 2 on the top-left 2 × 2 and is
// disposed of as the case says; frame 2 puts colour 3 on the bottom-right pixel.
TEST(AnimatedPicture, ComposesEachFrameOnTheOneBeforeAsItsDisposalSays) {
    struct Case {
        int disposal;
        uint32_t top_left_after;  // the top-left corner in frame 2
    };
    const Case cases[] = {{1, colour(2)}, {2, colour(0)}, {3, colour(1)}};
    for (const Case& c : cases) {
        GifPicture patch{0, 0, 2, 2, {2, 2, 2, 2}, 10, c.disposal};
        GifPicture dot{kWidth - 1, kHeight - 1, 1, 1, {3}, 10, 1};
        GifPicture screen = whole_screen(kWidth, kHeight, 1);
        screen.disposal = 1;
        Opened gif(gif_bytes(kWidth, kHeight, table(), {screen, patch, dot}));
        AnimatedPicture picture(gif.memory);

        picture.SETNUM(1);
        std::vector<uint32_t> expected = filled(colour(1));
        for (int32_t i : {0, 1, kWidth, kWidth + 1})
            expected[static_cast<size_t>(i)] = colour(2);
        EXPECT_EQ(pixels_of(picture), expected) << c.disposal;

        picture.SETNUM(2);
        expected = filled(colour(1));
        for (int32_t i : {0, 1, kWidth, kWidth + 1})
            expected[static_cast<size_t>(i)] = c.top_left_after;
        expected.back() = colour(3);
        EXPECT_EQ(pixels_of(picture), expected) << c.disposal;
    }
}

TEST(AnimatedPicture, DelaysBecomeWholePeriodsOfOneRate) {
    struct Case {
        std::vector<int32_t> delays;  // hundredths of a second
        int32_t frames_per_second;
        std::vector<int32_t> periods;
    };
    const Case cases[] = {
        {{10, 10, 10}, 10, {1, 1, 1}},
        {{4, 6, 10}, 50, {2, 3, 5}},
        // No delay, or one too short to see, shows for a tenth of a second.
        {{0, 1, 5}, 20, {2, 2, 1}},
        {{3, 7}, 100, {3, 7}},
        {{65535, 65535}, 0, {1, 1}},  // 0: the rate below, 100 / 65535 frames a second
    };
    for (const Case& c : cases) {
        Opened gif(animation(c.delays));
        AnimatedPicture picture(gif.memory);
        const int32_t rate = c.frames_per_second != 0 ? c.frames_per_second << 16
                                                      : static_cast<int32_t>((100 << 16) / 65535);
        EXPECT_EQ(picture.frame_rate(), rate) << c.delays[0];
        for (size_t i = 0; i < c.periods.size(); ++i)
            EXPECT_EQ(picture.frame_periods(static_cast<int32_t>(i)), c.periods[i]) << i;
    }
}

TEST(AnimatedPicture, AFileCutShortInFrameTenPlaysTheFramesBefore) {
    const std::string file = thirty_frames();
    Opened gif(file.substr(0, static_cast<size_t>(frames_of(file).frames[10].end - 20)));
    AnimatedPicture picture(gif.memory);
    EXPECT_EQ(picture.frame_count(), 10);
    picture.SETNUM(9);
    EXPECT_EQ(pixels_of(picture), filled(colour(9)));
    EXPECT_EQ(thrown_by([&] { picture.SETNUM(10); }),
              error("SETNUM: слишком большое значение num", "IMG"));
    EXPECT_EQ(thrown_by([&] { picture.SETNUM(-1); }),
              error("SETNUM: слишком большое значение num", "IMG"));
}

// Wherever the file ends, the first frame is refused or every frame whose data are whole plays.
TEST(AnimatedPicture, AFileCutAnywhereIsRefusedOrPlaysItsWholeFrames) {
    const std::string file = thirty_frames();
    for (size_t length = 0; length <= file.size(); ++length) {
        Opened gif(file.substr(0, length));
        const auto whole = static_cast<int32_t>(frames_of(file.substr(0, length)).frames.size());
        if (whole == 0) {
            EXPECT_EQ(thrown_by([&] { AnimatedPicture picture(gif.memory); }),
                      error("Неверный формат", "IMG"))
                << length;
            continue;
        }
        AnimatedPicture picture(gif.memory);
        ASSERT_EQ(picture.frame_count(), whole) << length;
        for (int32_t n = whole - 1; n >= 0; n -= 3) {
            picture.SETNUM(n);
            ASSERT_EQ(pixels_of(picture), filled(colour(n))) << length << " " << n;
        }
    }
}

// A code size over 12 bits makes the decoder refuse the frame's data.
std::string with_bad_code_size(std::string file, int32_t frame) {
    const GifFrame f = frames_of(file).frames[static_cast<size_t>(frame)];
    // The control block (8 bytes), then the picture's separator, place, size and flags (10);
    // the first frame's bytes begin with the screen and its table.
    const int32_t header = frame == 0 ? 13 + 3 * 128 : 0;
    file[static_cast<size_t>(f.begin + header + 18)] = 13;
    return file;
}

TEST(AnimatedPicture, AFrameThatFailsToDecodeLeavesThePictureBeforeIt) {
    Opened gif(with_bad_code_size(thirty_frames(), 5));
    AnimatedPicture picture(gif.memory);
    for (int32_t n : {4, 5, 6, 5}) {
        picture.SETNUM(n);
        pixels_of(picture);
    }
    picture.SETNUM(4);
    EXPECT_EQ(pixels_of(picture), filled(colour(4)));
    picture.SETNUM(5);
    EXPECT_EQ(pixels_of(picture), filled(colour(4)));
    picture.SETNUM(6);
    EXPECT_EQ(pixels_of(picture), filled(colour(6)));
}

TEST(AnimatedPicture, RefusesDataWhoseFirstFrameItCannotShow) {
    const std::string file = thirty_frames();
    const std::string png = testing::picture_file("png", {AV_PIX_FMT_RGB24, 1, 1, {1, 2, 3}, {}});
    const std::pair<const char*, std::string> cases[] = {
        {"a PNG picture", png},
        {"the screen only", file.substr(0, 13 + 3 * 128)},
        {"cut in the first frame",
         file.substr(0, static_cast<size_t>(frames_of(file).frames[0].end - 3))},
        {"a first frame that does not decode", with_bad_code_size(file, 0)},
        {"GIF90a", "GIF90a" + file.substr(6)},
    };
    for (const auto& [what, bytes] : cases) {
        Opened gif(bytes);
        EXPECT_EQ(thrown_by([&] { AnimatedPicture picture(gif.memory); }),
                  error("Неверный формат", "IMG"))
            << what;
    }
}

TEST(LoadAnimation, GivesOnlyGifsOfMoreThanOneFrame) {
    testing::TempDir dir;
    const std::pair<std::string, std::string> files[] = {
        {"thirty.gif", thirty_frames(true)},
        {"one.gif", animation({10})},
        {"picture.png", testing::picture_file("png", {AV_PIX_FMT_RGB24, 1, 1, {1, 2, 3}, {}})},
        {"frames.avi", thirty_frames()},  // an AVI name plays as its source
    };
    for (const auto& [name, bytes] : files)
        testing::write_file(dir.file(name), bytes);
    UrlResolver resolver;
    resolver.init(false);

    const LoadedAnimation thirty = load_animation(resolver, dir.file("thirty.gif"));
    ASSERT_NE(thirty.picture, nullptr);
    EXPECT_EQ(thirty.picture->frame_count(), 30);
    EXPECT_TRUE(thirty.picture->loops());
    for (const char* name : {"one.gif", "picture.png", "frames.avi", "missing.gif"}) {
        const LoadedAnimation none = load_animation(resolver, dir.file(name));
        EXPECT_EQ(none.picture, nullptr) << name;
        EXPECT_EQ(none.data, nullptr) << name;
    }
}

}  // namespace
}  // namespace tilomat
