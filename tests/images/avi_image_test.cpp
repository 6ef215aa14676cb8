/*
 * Tests AviImage on small movies built in memory and written to a temporary folder. The usual path
 * is to open the file, choose a frame with SETNUM, then compare what lock() and size() give with
 * the rows or bytes put in. Raw streams must come out as bottom-up rows whatever order the file
 * stores, while compressed streams give their frames' bytes undecoded. The tests on damage also
 * check which call reports it: the constructor, SETNUM or lock().
 */
#include "images/avi_image.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "streams/file_memory.h"
#include "support/avi_bytes.h"
#include "support/test_support.h"

namespace tilomat {
namespace {

using enum PixelFormat;
using testing::AviFrame;
using testing::AviSpec;
using testing::error;
using testing::raw_rows;
using testing::TempDir;
using testing::thrown_by;

std::string write_avi(const TempDir& dir, const std::string& name, const AviSpec& spec) {
    const std::string path = dir.file(name);
    testing::write_file(path, testing::avi_bytes(spec));
    return path;
}

// A 24-bit picture that differs from frame to frame.
std::string picture(int32_t width, int32_t height, int32_t frame, int32_t bits = 24) {
    // Column and frame set the low byte, row the middle and frame the high one: frame 2 at x = 1,
    // y = 2 gives 54, 100 and 60, so 0x3C6436. A wrong frame or a flipped row therefore shows up
    // in the comparison.
    return raw_rows(width, height, bits, [&](int32_t x, int32_t y) {
        return static_cast<uint32_t>((x * 40 + frame * 7) | (y * 50) << 8 | (frame * 30) << 16);
    });
}

// Built from a length, so zero bytes count too. The braces evaluate lock() before size().
std::string locked_bytes(AviImage& avi) {
    return {reinterpret_cast<const char*>(avi.lock()), static_cast<size_t>(avi.size())};
}

TEST(AviImage, RawFramesGiveTheirRowsBottomUp) {
    TempDir dir;
    AviSpec spec{.width = 5, .height = 3};
    for (int f = 0; f < 3; ++f)
        spec.frames.push_back({picture(5, 3, f)});
    AviImage avi(write_avi(dir, "raw.avi", spec));
    // Opening chooses no frame, so there is nothing to measure until the first SETNUM.
    EXPECT_FALSE(avi.valid());
    EXPECT_EQ(avi.size(), 0);
    EXPECT_EQ(avi.frame_count(), 3);
    EXPECT_EQ(avi.compression(), 0);
    EXPECT_EQ(avi.get_format(), Rgb24);
    EXPECT_EQ(avi.get_size(), (Size{5, 3}));
    EXPECT_EQ(avi.frame_rate(), 0xF0000);
    for (int f : {2, 0, 1}) {
        avi.SETNUM(f);
        EXPECT_TRUE(avi.valid());
        EXPECT_EQ(locked_bytes(avi), picture(5, 3, f)) << f;
    }
}

TEST(AviImage, TopDownAndSixteenBitStreams) {
    TempDir dir;
    // Rows stored top-down come out bottom-up like any other.
    AviSpec top_down{.width = 3, .height = -4};
    const std::string bottom_up = picture(3, 4, 0);
    std::string reversed;
    // A row is 3 × 3 = 9 bytes padded to 12. The bottom row comes first in the source string, so
    // taking rows from last to first gives top-down order.
    for (int r = 3; r >= 0; --r)
        reversed += bottom_up.substr(static_cast<size_t>(r * 12), 12);
    top_down.frames = {{reversed}};
    AviImage flipped(write_avi(dir, "top.avi", top_down));
    flipped.SETNUM(0);
    EXPECT_EQ(flipped.get_size(), (Size{3, 4}));
    EXPECT_EQ(locked_bytes(flipped), bottom_up);

    AviSpec words555{.width = 3, .height = 2, .bits = 16, .frames = {{picture(3, 2, 1, 16)}}};
    AviImage a(write_avi(dir, "555.avi", words555));
    EXPECT_EQ(a.get_format(), Rgb555);
    a.SETNUM(0);
    EXPECT_EQ(locked_bytes(a), picture(3, 2, 1, 16));

    // Compression 3 is BI_BITFIELDS: the rows are still raw, so compression() gives 0.
    AviSpec words565{
        .width = 3, .height = 2, .bits = 16, .compression = 3, .frames = {{picture(3, 2, 2, 16)}}};
    AviImage b(write_avi(dir, "565.avi", words565));
    EXPECT_EQ(b.get_format(), Rgb565);
    EXPECT_EQ(b.compression(), 0);
    b.SETNUM(0);
    EXPECT_EQ(locked_bytes(b), picture(3, 2, 2, 16));
}

TEST(AviImage, FrameRates) {
    TempDir dir;
    struct Case {
        uint32_t rate, scale;
        int32_t expected;
    };
    // Rates are 16.16 fixed point, cut rather than rounded: 30000 × 65536 / 1001 is 1964115.88 and
    // gives 1964115. In the last case 1000000 × 65536 does not fit 32 bits, so a product taken
    // that narrow would fail.
    for (const Case c :
         {Case{15, 1, 0xF0000}, Case{30000, 1001, 1964115}, Case{1000000, 66667, 983035}}) {
        AviSpec spec{.rate = c.rate, .scale = c.scale, .frames = {{picture(4, 4, 0)}}};
        AviImage avi(write_avi(dir, "rate.avi", spec));
        EXPECT_EQ(avi.frame_rate(), c.expected) << c.rate << "/" << c.scale;
    }
}

TEST(AviImage, FrameSelectionAndTheBuffer) {
    TempDir dir;
    AviSpec spec;
    for (int f = 0; f < 4; ++f)
        spec.frames.push_back({picture(4, 4, f)});
    AviImage avi(write_avi(dir, "frames.avi", spec));
    avi.SETNUM(3);
    // A refused number must leave frame 3 chosen.
    EXPECT_EQ(thrown_by([&] { avi.SETNUM(4); }),
              error("SETNUM: слишком большое значение num", "AVI"));
    EXPECT_EQ(avi.current_frame(), 3);
    // A second lock of the same frame reads nothing: a mark left in the buffer stays.
    uint8_t* p = avi.lock();
    p[0] = 0x5A;
    EXPECT_EQ(avi.lock(), p);
    EXPECT_EQ(p[0], 0x5A);
    avi.SETNUM(1);
    EXPECT_EQ(avi.lock(), p);  // the next frame fits the same buffer
    // The mark is gone: after another frame is chosen, lock() reads again.
    EXPECT_EQ(locked_bytes(avi), picture(4, 4, 1));
    EXPECT_EQ(thrown_by([&] { avi.LOCK_MS(); }), error("LOCK_MS не поддерживается", "IMG"));
}

// Also in a file without an index, whose chunks are found by reading it through.
TEST(AviImage, DroppedFramesRepeatThePreviousPicture) {
    TempDir dir;
    for (bool with_index : {true, false}) {
        AviSpec spec{.with_index = with_index};
        spec.frames = {{""}, {picture(4, 4, 1)}, {""}, {""}, {picture(4, 4, 4)}};
        AviImage avi(write_avi(dir, "dropped.avi", spec));
        EXPECT_EQ(avi.frame_count(), 5);
        // Frame 0 has no picture before it to repeat, so it shows 48 zero bytes.
        const std::string black(static_cast<size_t>(image_size(Rgb24, 4, 4)), '\0');
        const std::string expected[] = {black, picture(4, 4, 1), picture(4, 4, 1), picture(4, 4, 1),
                                        picture(4, 4, 4)};
        // The order catches a picture left over from an earlier selection: 3 comes first and must
        // go back to frame 1, 0 must then be black, and 2 follows 4 but must still show frame 1.
        for (int f : {3, 0, 4, 2, 1}) {
            avi.SETNUM(f);
            EXPECT_EQ(locked_bytes(avi), expected[f]) << f << " index " << with_index;
        }
    }
}

TEST(AviImage, CompressedStreamsKeepTheirFramesAndKeyFlags) {
    TempDir dir;
    AviSpec spec{.width = 8, .height = 8, .compression = testing::fourcc("cvid")};
    // Each non-empty chunk has an odd length, which RIFF pads to even: size() must give 15 for the
    // first, not 16. The empty frame has size 0 here, where a raw stream repeats the picture
    // before.
    spec.frames = {{"key frame bytes", true}, {"delta", false}, {"", false}, {"key", true}};
    AviImage avi(write_avi(dir, "cvid.avi", spec));
    EXPECT_EQ(avi.compression(), Image::kSystemCodec);
    EXPECT_EQ(avi.codec(), testing::fourcc("cvid"));
    const bool keys[] = {true, false, false, true};
    const char* bytes[] = {"key frame bytes", "delta", "", "key"};
    for (int f = 0; f < 4; ++f) {
        avi.SETNUM(f);
        EXPECT_EQ(avi.is_key_frame(), keys[f]) << f;
        EXPECT_EQ(avi.size(), static_cast<int32_t>(std::strlen(bytes[f]))) << f;
        if (avi.size() > 0) {
            EXPECT_EQ(locked_bytes(avi), bytes[f]) << f;
        }
    }
}

TEST(AviImage, DamagedFilesGiveErrors) {
    TempDir dir;
    testing::write_file(dir.file("notes.avi"), "plain words, not a movie");

    AviSpec eight_bits{.bits = 8, .frames = {{std::string(16, 'x')}}};
    AviSpec huge{.width = 100000, .height = 100000, .frames = {{"tiny"}}};
    AviSpec short_frames{.frames = {{"too short for a 4x4 picture"}}};
    AviSpec empty{};

    const std::string notes = dir.file("notes.avi");
    const std::string missing = dir.file("missing.avi");
    EXPECT_EQ(thrown_by([&] { AviImage avi(notes); }),
              error("Не удалось открыть файл AVI:/n/n" + notes, "AVI"));
    EXPECT_EQ(thrown_by([&] { AviImage avi(missing); }),
              error("Не удалось открыть файл AVI:/n/n" + missing, "AVI"));
    EXPECT_EQ(thrown_by([&] { AviImage avi(write_avi(dir, "8.avi", eight_bits)); }),
              error("Неверный формат", "BMP"));
    // 100000 × 100000 pixels of 3 bytes need 30,000,000,000 bytes, past int32_t, so the
    // constructor already fails.
    EXPECT_EQ(thrown_by([&] { AviImage avi(write_avi(dir, "huge.avi", huge)); }),
              testing::system_code(ENOMEM));

    AviImage no_frames(write_avi(dir, "empty.avi", empty));
    EXPECT_EQ(no_frames.frame_count(), 0);
    EXPECT_EQ(thrown_by([&] { no_frames.SETNUM(0); }),
              error("SETNUM: слишком большое значение num", "AVI"));

    const auto api = error("Ошибка при вызове функции API", "AVI");
    AviImage wrong_size(write_avi(dir, "short.avi", short_frames));
    // The frame holds 27 bytes where a 4 × 4 picture needs 48. Opening and SETNUM pass; lock() is
    // what reports it.
    wrong_size.SETNUM(0);
    EXPECT_EQ(thrown_by([&] { wrong_size.lock(); }), api);

    // An index whose lengths disagree with the chunks, and a file cut in the middle.
    AviSpec good;
    for (int f = 0; f < 3; ++f)
        good.frames.push_back({picture(4, 4, f)});
    std::string lying = testing::avi_bytes(good);
    const size_t index = lying.rfind("idx1");
    // After the index's id and size (8 bytes) and its first entry (16), the length lies 12 bytes
    // into the second. Its low byte goes from 0x30 to 0x10, so the index says 16 bytes while the
    // chunk holds 48.
    lying[index + 8 + 16 + 12] = 0x10;  // second entry's length
    testing::write_file(dir.file("lying.avi"), lying);
    std::string cut = testing::avi_bytes(good);
    // A chunk takes 8 + 48 = 56 bytes, so 70 keeps frame 0 whole and 14 bytes of the next chunk:
    // its header and 6 bytes of rows.
    cut.resize(cut.find("00dc") + 70);
    testing::write_file(dir.file("cut.avi"), cut);
    for (const char* name : {"lying.avi", "cut.avi"}) {
        const auto thrown = thrown_by([&] {
            AviImage avi(dir.file(name));
            for (int f = 0; f < avi.frame_count(); ++f) {
                avi.SETNUM(f);
                avi.lock();
            }
            // Reading three frames without complaint throws an error that matches none of those
            // accepted below, so the test fails.
            if (avi.frame_count() == 3) throw_error("read every frame", "TEST");
        });
        EXPECT_TRUE(thrown == api || thrown.message.rfind("Не удалось открыть файл AVI", 0) == 0 ||
                    thrown == error("SETNUM: слишком большое значение num", "AVI"))
            << name;
    }
}

// The name is a file name and nothing else: a FIFO or a device is refused at once, and what
// libavformat would take for a protocol (pipe:, file:, tcp:) is only a name that does not exist.
TEST(AviImage, OnlyRegularFilesAreOpened) {
    TempDir dir;
    AviSpec good{.frames = {{picture(4, 4, 0)}}};
    const std::string movie = write_avi(dir, "movie.avi", good);
    const std::string fifo = dir.file("fifo.avi");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The file: name points at a movie that exists, so it would open if the prefix were taken as a
    // protocol. The FIFO has no writer, and an ordinary blocking open for reading would wait for
    // one.
    for (const std::string& name : {fifo, std::string("/dev/null"), std::string("pipe:0.avi"),
                                    "file:" + movie, std::string("tcp://127.0.0.1:9/x.avi")}) {
        EXPECT_EQ(thrown_by([&] { AviImage avi(name); }),
                  error("Не удалось открыть файл AVI:/n/n" + name, "AVI"));
    }
    // An open movie cannot be replaced by a file written without sharing, as other sources.
    AviImage open_movie(movie);
    EXPECT_EQ(thrown_by([&] { FileMemory f(movie, kCreateAlways, kGenericWrite, 0, kShareNone); }),
              error("Не удалось создать/открыть файл:\n\n" + movie, "FMEM"));
    AviImage again(movie);  // readers share it
    // The refused kCreateAlways has not emptied the movie.
    EXPECT_EQ(again.frame_count(), 1);
}

}  // namespace
}  // namespace tilomat
