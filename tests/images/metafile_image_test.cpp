/*
 * Checks MetafileImage, which presents the frames of a picture container held in a memory object.
 * Attaching locks the source, reads the IMAGE record and selects nothing; SETNUM then walks the
 * chunks to the wanted frame, collecting its key colour, mask, key-frame flag and data, and starts
 * over when asked for an earlier one. The frame bytes are not copied but point into the source,
 * which therefore stays locked until the image is detached or destroyed. Containers are built in
 * memory with the container writer, and malformed ones are refused either on attaching or on
 * selecting the frame, depending on where the fault lies.
 */
#include "images/metafile_image.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "container/container_writer.h"
#include "container/image_container.h"
#include "streams/resource_memory.h"
#include "support/test_support.h"

namespace tilomat {
namespace {

using testing::bytes_of;
using testing::error;
using testing::fill_memory;
using testing::thrown_by;
using tools::Bytes;
using tools::ContainerWriter;
using tools::Frame;
using tools::ImageRecord;

// The errors the tests expect: a malformed record or chunk, a frame that does not exist, data
// asked for with no frame or mask at hand, and use of an image that is not attached.
const auto kBadFormat = error("Неверный формат", "IMG");
const auto kNoFrame = error("SETNUM: в файле отсутствует необходимый кадр", "FIMG");
const auto kNoData = error("Некорректная работа с объектом памяти", "MEM");
const auto kUninitialised = error("Использование без инициализации", "IMG");

// Needs a selected frame, since lock() throws without one. Copies the bytes, so the result stays
// valid after another SETNUM.
Bytes frame_data(MetafileImage& image) {
    return Bytes(image.lock(), image.lock() + image.size());
}

Bytes mask_data(MetafileImage& image) {
    return Bytes(image.LOCK_MS(), image.LOCK_MS() + image.mask_size());
}

// Three frames in the shape of the animations: each has a key colour and a coded mask, all but
// the first are not key frames, and each frame's data is its own.
ImageRecord animation_record() {
    // The order is pixel format (0 is Rgb24), width, height, frame count, compression, codec, mask
    // coding, transparency and frame rate.
    return {0,
            11,
            8,
            3,
            Image::kSystemCodec,
            tools::fourcc("cvid"),
            Image::kCodedMask,
            Image::kMasked,
            0xF0000};
}

std::vector<Frame> animation_frames() {
    std::vector<Frame> frames;
    // Both length and fill depend on i, so a chunk taken from the wrong frame cannot pass: frame 2
    // has 6 mask bytes of 0xA2 and 12 data bytes of 0x12.
    for (uint8_t i = 0; i < 3; ++i) {
        Frame f;
        f.key_color = Bytes{2, 1, i};
        f.mask = Bytes(4u + i, static_cast<uint8_t>(0xA0 + i));
        // Frame 0 carries no flag at all, and a frame without one counts as a key frame.
        if (i > 0) f.info = 1;
        f.data = Bytes(10u + i, static_cast<uint8_t>(0x10 + i));
        frames.push_back(f);
    }
    return frames;
}

class MetafileImageTest : public ::testing::Test {
  protected:
    void load(const Bytes& container) { fill_memory(memory_, container); }

    // Belongs to the fixture so that it outlives the images declared in the test bodies, which
    // keep it locked until they are destroyed.
    GlobalMemory memory_;
};

TEST_F(MetafileImageTest, AttachingReadsTheRecordAndSelectsNoFrame) {
    load(tools::image_container(animation_record(), animation_frames()));
    MetafileImage image(memory_);
    EXPECT_EQ(memory_.lock_count(), 1);
    EXPECT_EQ(image.frame_count(), 3);
    EXPECT_EQ(image.compression(), Image::kSystemCodec);
    EXPECT_EQ(image.codec(), 0x64697663u);  // "cvid"
    EXPECT_EQ(image.mask_coding(), Image::kCodedMask);
    EXPECT_EQ(image.transparency(), Image::kMasked);
    EXPECT_EQ(image.frame_rate(), 0xF0000);
    EXPECT_EQ(image.get_size(), (Size{11, 8}));
    EXPECT_EQ(image.get_format(), PixelFormat::Rgb24);
    // The answer comes from the record's transparency, here kMasked, although the frames do carry
    // key colours.
    EXPECT_FALSE(image.has_key_color());
    EXPECT_EQ(image.get_key_color(), 0u);
    EXPECT_FALSE(image.valid());
    // No frame is selected yet, so the index is -1, the size is 0 and both kinds of data are
    // refused.
    EXPECT_EQ(image.current_frame(), -1);
    EXPECT_EQ(image.size(), 0);
    EXPECT_EQ(thrown_by([&] { image.lock(); }), kNoData);
    EXPECT_EQ(thrown_by([&] { image.LOCK_MS(); }), kNoData);
    image.detach();
    EXPECT_EQ(memory_.lock_count(), 0);
    EXPECT_EQ(thrown_by([&] { image.frame_count(); }), kUninitialised);
}

TEST_F(MetafileImageTest, FramesAreSelectedForwardAndByStartingOver) {
    load(tools::image_container(animation_record(), animation_frames()));
    MetafileImage image(memory_);
    image.SETNUM(0);
    EXPECT_TRUE(image.valid());
    EXPECT_TRUE(image.is_key_frame());
    // The chunk holds the bytes 02 01 00 and is read with the lowest byte first, giving 0x000102.
    EXPECT_EQ(image.get_key_color(), 0x000102u);
    EXPECT_EQ(mask_data(image), Bytes(4, 0xA0));
    EXPECT_EQ(frame_data(image), Bytes(10, 0x10));

    image.SETNUM(1);
    EXPECT_FALSE(image.is_key_frame());
    EXPECT_EQ(image.get_key_color(), 0x010102u);
    EXPECT_EQ(frame_data(image), Bytes(11, 0x11));
    // Selecting the current frame again is allowed and leaves it selected.
    image.SETNUM(1);
    EXPECT_EQ(image.current_frame(), 1);

    image.SETNUM(0);
    EXPECT_TRUE(image.is_key_frame());
    EXPECT_EQ(frame_data(image), Bytes(10, 0x10));
    // From frame 0 this passes over frame 1 in a single call, and mask and data must be those of
    // frame 2.
    image.SETNUM(2);
    EXPECT_EQ(image.current_frame(), 2);
    EXPECT_EQ(mask_data(image), Bytes(6, 0xA2));
    EXPECT_EQ(frame_data(image), Bytes(12, 0x12));
    // The frames are handed out in place.
    EXPECT_GE(image.lock(), memory_.lock());
    EXPECT_LE(image.lock() + image.size(), memory_.lock() + memory_.size());
    // These undo the two memory_.lock() calls above. The one lock left is the image's own, which
    // shows that locking the image adds none to its source.
    memory_.unlock();
    memory_.unlock();
    EXPECT_EQ(memory_.lock_count(), 1);
}

TEST_F(MetafileImageTest, MissingFramesAreRefusedAndLaterFramesStillSelect) {
    load(tools::image_container(animation_record(), animation_frames()));
    MetafileImage image(memory_);
    EXPECT_EQ(thrown_by([&] { image.SETNUM(3); }), kNoFrame);
    EXPECT_EQ(thrown_by([&] { image.SETNUM(-1); }), kNoFrame);
    // A refused number does not spoil the image: the next valid SETNUM works as usual.
    image.SETNUM(2);
    EXPECT_EQ(thrown_by([&] { image.SETNUM(3); }), kNoFrame);
    // Unlike asking for the current frame again, a failed selection drops the frame that was
    // selected before.
    EXPECT_FALSE(image.valid());
    image.SETNUM(1);
    EXPECT_EQ(frame_data(image), Bytes(11, 0x11));
}

// A frame without its own "VC" or "VM" keeps the key colour and mask that were current.
TEST_F(MetafileImageTest, FramesWithoutKeyColourOrMaskKeepThePreviousOnes) {
    std::vector<Frame> frames = animation_frames();
    frames[1].key_color.reset();
    frames[1].mask.reset();
    load(tools::image_container(animation_record(), frames));
    MetafileImage image(memory_);
    image.SETNUM(0);
    image.SETNUM(1);
    EXPECT_EQ(image.get_key_color(), 0x000102u);
    EXPECT_EQ(mask_data(image), Bytes(4, 0xA0));
    // Starting over at frame 1 does not read the chunks of frame 0.
    image.SETNUM(2);
    image.SETNUM(1);
    // The colour is that of frame 2, the last one read, so a frame without its own colour depends
    // on the path taken: coming from frame 0 the same frame 1 gave 0x000102.
    EXPECT_EQ(image.get_key_color(), 0x020102u);
}

TEST_F(MetafileImageTest, KeyColouredPictureHasNoMask) {
    const ImageRecord record{1, 4, 1, 1, Image::kOwnCoding, 0, 0, Image::kKeyColor, 0xF0000};
    Frame frame;
    // A key colour of zero is a real one, so has_key_color cannot be judged by whether the value
    // is nonzero.
    frame.key_color = Bytes{0, 0};
    frame.data = Bytes{1, 2, 3, 4, 5, 6, 7, 8};
    load(tools::image_container(record, {frame}));
    MetafileImage image(memory_);
    image.SETNUM(0);
    EXPECT_TRUE(image.has_key_color());
    EXPECT_EQ(image.get_key_color(), 0u);
    EXPECT_EQ(thrown_by([&] { image.LOCK_MS(); }), kNoData);
    EXPECT_EQ(image.get_format(), PixelFormat::Rgb565);
}

// Every way of storing frames and every transparency hands out each frame's own bytes.
TEST_F(MetafileImageTest, EveryCompressionAndTransparencyGivesTheFrameBytes) {
    // 3 × 2 pixels: raw 24-bit rows of 12 bytes, raw mask rows of 4 bytes.
    for (uint8_t compression : {Image::kRaw, Image::kSystemCodec, Image::kOwnCoding}) {
        for (uint8_t transparency : {Image::kOpaque, Image::kKeyColor, Image::kMasked}) {
            for (uint8_t mask_coding : {uint8_t{0}, Image::kCodedMask}) {
                SCOPED_TRACE(::testing::Message() << int{compression} << "/" << int{transparency}
                                                  << "/" << int{mask_coding});
                const ImageRecord record{
                    0, 3, 2, 2, compression, 0, mask_coding, transparency, 0x1E0000};
                std::vector<Frame> frames(2);
                for (uint8_t i = 0; i < 2; ++i) {
                    // Raw frames need their full 2 * 12 = 24 bytes; coded ones may have any
                    // length, so 5 and 6 bytes keep the two frames apart.
                    frames[i].data = Bytes(compression == Image::kRaw ? 24 : 5u + i, 0x30 + i);
                    // Two bytes are enough for a key colour: {1, 0x7F} reads as 0x7F01.
                    if (transparency == Image::kKeyColor) frames[i].key_color = Bytes{i, 0x7F};
                    if (transparency == Image::kMasked) {
                        // A raw mask needs 2 rows of 4 bytes, while a coded one may be shorter.
                        frames[i].mask = Bytes(mask_coding == Image::kCodedMask ? 3 : 8, 0x50 + i);
                    }
                }
                load(tools::image_container(record, frames));
                MetafileImage image(memory_);
                EXPECT_EQ(image.compression(), compression);
                EXPECT_EQ(image.transparency(), transparency);
                EXPECT_EQ(image.frame_rate(), 0x1E0000);
                // Frame 1 first means passing over frame 0, and then frame 0 means starting over,
                // so both ways of selecting run for each combination.
                for (int32_t n : {1, 0}) {
                    image.SETNUM(n);
                    EXPECT_EQ(bytes_of(image), frames[static_cast<size_t>(n)].data);
                    if (transparency == Image::kKeyColor) {
                        EXPECT_EQ(image.get_key_color(), 0x7F00u + static_cast<uint32_t>(n));
                    }
                    if (transparency == Image::kMasked) {
                        EXPECT_EQ(mask_data(image), *frames[static_cast<size_t>(n)].mask);
                    }
                }
            }
        }
    }
}

TEST_F(MetafileImageTest, RawFramesArePixelsOfTheSurface) {
    // One pixel wide and two high, so each row is 3 bytes of colour and 1 of padding.
    const ImageRecord record{0, 1, 2, 1, Image::kRaw, 0, 0, Image::kOpaque, 0xF0000};
    Frame frame;
    frame.data = Bytes{0x11, 0x22, 0x33, 0, 0x44, 0x55, 0x66, 0};  // bottom row first
    load(tools::image_container(record, {frame}));
    MetafileImage image(memory_);
    image.SETNUM(0);
    int32_t row_step = 0;
    const uint8_t* top = image.lock_pixels(nullptr, row_step);
    // Rows are stored from the bottom up. The pointer is to the top row, at offset 4 of the data,
    // and a step of -4 leads down the picture to offset 0.
    EXPECT_EQ(row_step, -4);
    EXPECT_EQ(Bytes(top, top + 3), (Bytes{0x44, 0x55, 0x66}));
    EXPECT_EQ(Bytes(top + row_step, top + row_step + 3), (Bytes{0x11, 0x22, 0x33}));
    image.unlock_pixels({0, 0, 1, 2});
}

TEST_F(MetafileImageTest, ResourcePictureLoads) {
    // The same resource that the name ::TESTS#PICTURE reaches through load_image.
    ResourceMemory resource("PICTURE", "TESTS");
    MetafileImage image(resource);
    image.SETNUM(0);
    EXPECT_TRUE(image.is_key_frame());
    EXPECT_TRUE(image.has_key_color());
    // The key colour is the bottom pixel of frame 0.
    EXPECT_EQ(image.get_key_color(), 0x332211u);
    // As with raw frames from memory, stepping down once from the top row reaches the first stored
    // bytes, whose pixel 11 22 33 is the key colour 0x332211.
    int32_t row_step = 0;
    const uint8_t* top = image.lock_pixels(nullptr, row_step);
    EXPECT_EQ(Bytes(top + row_step, top + row_step + 3), (Bytes{0x11, 0x22, 0x33}));
    image.SETNUM(1);
    EXPECT_FALSE(image.is_key_frame());
    EXPECT_EQ(image.get_key_color(), 0x332211u);
    EXPECT_EQ(bytes_of(image), (Bytes{0x77, 0x88, 0x99, 0, 0xAA, 0xBB, 0xCC, 0}));
}

TEST(MetafileImage, DetachedImageRefusesRecordAndFrames) {
    MetafileImage image;
    EXPECT_FALSE(image.valid());
    EXPECT_EQ(thrown_by([&] { image.frame_count(); }), kUninitialised);
    EXPECT_EQ(thrown_by([&] { image.compression(); }), kUninitialised);
    EXPECT_EQ(thrown_by([&] { image.frame_rate(); }), kUninitialised);
    EXPECT_EQ(thrown_by([&] { image.SETNUM(0); }), kUninitialised);
    EXPECT_EQ(thrown_by([&] { image.get_size(); }), kUninitialised);
    EXPECT_EQ(thrown_by([&] { image.get_format(); }), kUninitialised);
    EXPECT_EQ(thrown_by([&] { image.lock(); }), kNoData);
    // Resizing is refused even with nothing attached, and with the locked-object error instead of
    // the uninitialised one.
    EXPECT_EQ(thrown_by([&] { image.resize(1); }),
              error("Попытка изменить заблокированный объект", "MEM"));
}

// Containers the image refuses when attaching; each leaves the source unlocked.
struct Refused {
    const char* name;
    Bytes container;
    testing::Thrown expected;
};

// The 4-byte frame is only there to complete the container; the record has to be refused before
// any frame is looked at.
Bytes with_record(const ImageRecord& record) {
    Frame frame;
    frame.data = Bytes(4);
    return tools::image_container(record, {frame});
}

std::vector<Refused> refused_containers() {
    // Valid as it stands, with its own coding so that no raw row length applies; each case below
    // spoils it in one respect.
    const ImageRecord good{0, 3, 2, 1, Image::kOwnCoding, 0, 0, 0, 0xF0000};
    // Works on a copy, so the changes of one case do not leak into the next.
    auto record = [&](auto change) {
        ImageRecord r = good;
        change(r);
        return with_record(r);
    };
    // The record is exactly 28 bytes: one less and one more are both refused, as is a 28-byte
    // chunk under another name.
    Bytes short_record = tools::record_bytes(good);
    short_record.pop_back();
    Bytes bad_magic = tools::record_bytes(good);
    bad_magic[3] = ',';
    Bytes long_record = tools::record_bytes(good);
    long_record.push_back(0);
    // The size limits concern byte counts. A width and height of 0x10000 give rows of 196608 bytes
    // and 0x300000000 in total, and a width of 0x7FFFFFFF already needs more than 32 bits for a
    // single row.
    return {
        {"no container", Bytes(40, 'x'), error("Неверный формат", "MF")},
        {"no record", ContainerWriter().add_inline("OTHER", Bytes(28)).build(), kBadFormat},
        {"27-byte record", ContainerWriter().add_inline("IMAGE", short_record).build(), kBadFormat},
        {"29-byte record", ContainerWriter().add_inline("IMAGE", long_record).build(), kBadFormat},
        {"record magic", ContainerWriter().add_inline("IMAGE", bad_magic).build(), kBadFormat},
        {"frame before the record",
         ContainerWriter()
             .add_inline("V", Bytes(4))
             .add_inline("IMAGE", tools::record_bytes(good))
             .build(),
         kBadFormat},
        {"pixel format 3", record([](ImageRecord& r) { r.pixel_format = 3; }), kBadFormat},
        {"width 0", record([](ImageRecord& r) { r.width = 0; }), kBadFormat},
        {"negative height", record([](ImageRecord& r) { r.height = -2; }), kBadFormat},
        {"no frames", record([](ImageRecord& r) { r.frame_count = 0; }), kBadFormat},
        {"rows beyond 32 bits", record([](ImageRecord& r) { r.width = r.height = 0x10000; }),
         kBadFormat},
        {"row beyond 32 bits", record([](ImageRecord& r) { r.width = 0x7FFFFFFF; }), kBadFormat},
    };
}

TEST_F(MetafileImageTest, MalformedPicturesAreRefusedWhenAttaching) {
    for (const Refused& c : refused_containers()) {
        SCOPED_TRACE(c.name);
        load(c.container);
        // Constructed empty and attached afterwards, so the object still exists after the failure
        // and can be shown to be uninitialised.
        MetafileImage image;
        EXPECT_EQ(thrown_by([&] { image.attach(memory_); }), c.expected);
        // The failed attach has to give back the lock it took, or the source would stay locked
        // with no image to release it.
        EXPECT_EQ(memory_.lock_count(), 0);
        EXPECT_EQ(thrown_by([&] { image.frame_count(); }), kUninitialised);
    }
}

TEST_F(MetafileImageTest, OtherChunksBeforeTheRecordArePassedOver) {
    Frame frame;
    frame.data = Bytes(3, 9);
    ContainerWriter writer;
    writer.add_inline("NOTE", Bytes(9))
        .add_inline("IMAGE", tools::record_bytes(animation_record()));
    // The record announces three frames but only one follows. Attaching does not count them; a
    // missing frame matters only once it is selected.
    tools::add_frame(writer, frame);
    load(writer.build());
    MetafileImage image(memory_);
    image.SETNUM(0);
    EXPECT_EQ(frame_data(image), Bytes(3, 9));
    // Neither this frame nor an earlier one set a key colour, so it keeps its initial zero.
    EXPECT_EQ(image.get_key_color(), 0u);
}

// Frame chunks that cannot hold what the record promises are refused when their frame is
// selected: raw rows and raw masks are read by their geometry, not by their length.
TEST_F(MetafileImageTest, FrameChunksShorterThanTheirFrameAreRefused) {
    // Three 24-bit pixels make 9 bytes, padded to 12, so two rows need 24; the mask needs two rows
    // of 4, which is 8.
    const ImageRecord raw{0, 3, 2, 1, Image::kRaw, 0, 0, Image::kMasked, 0xF0000};
    struct Case {
        const char* name;
        ImageRecord record;
        Frame frame;
        testing::Thrown expected;
    };
    ImageRecord coded_mask = raw;
    coded_mask.mask_coding = Image::kCodedMask;
    ImageRecord coded_frames = raw;
    coded_frames.compression = Image::kOwnCoding;
    // Each frame lists key colour, mask, key-frame flag and data. Empty braces leave the chunk
    // out, while Bytes() writes one without content, which is accepted as a key colour and as a
    // coded frame.
    const Case cases[] = {
        {"raw rows one byte short", raw, {{}, {}, {}, Bytes(23)}, kBadFormat},
        {"raw rows complete", raw, {{}, {}, {}, Bytes(24)}, {}},
        {"raw mask one byte short", raw, {{}, Bytes(7), {}, Bytes(24)}, kBadFormat},
        {"raw mask complete", raw, {{}, Bytes(8), {}, Bytes(24)}, {}},
        {"coded mask of one byte", coded_mask, {{}, Bytes(1), {}, Bytes(24)}, {}},
        {"coded frame of one byte", coded_frames, {{}, {}, {}, Bytes(1)}, {}},
        {"empty coded frame", coded_frames, {{}, {}, {}, Bytes()}, {}},
        {"key colour of five bytes", raw, {Bytes(5), {}, {}, Bytes(24)}, kBadFormat},
        {"empty key colour", raw, {Bytes(), {}, {}, Bytes(24)}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(tools::image_container(c.record, {c.frame}));
        MetafileImage image(memory_);
        EXPECT_EQ(thrown_by([&] { image.SETNUM(0); }), c.expected);
        // The frame is valid exactly when the selection did not throw, so a refused chunk leaves
        // no half-selected frame.
        EXPECT_EQ(image.valid(), c.expected == testing::Thrown{});
    }
}

TEST_F(MetafileImageTest, AnEmptyKeyFrameFlagIsRefused) {
    const ImageRecord record{0, 3, 2, 1, Image::kOwnCoding, 0, 0, Image::kOpaque, 0xF0000};
    ContainerWriter writer;
    // Written by hand to get a flag chunk that is present but empty. Leaving VI out would mean a
    // key frame, but an empty one has no byte to read.
    writer.add_inline("IMAGE", tools::record_bytes(record))
        .add_inline("VI", {})
        .add_inline("V", {1});
    load(writer.build());
    MetafileImage image(memory_);
    EXPECT_EQ(thrown_by([&] { image.SETNUM(0); }), kBadFormat);
}

TEST_F(MetafileImageTest, DestroyingThroughTheSurfaceSideUnlocksTheSource) {
    load(tools::image_container(animation_record(), animation_frames()));
    // Held as a Surface, so the release of the source depends on the destructor being reached
    // through the base class.
    std::unique_ptr<Surface> surface = std::make_unique<MetafileImage>(memory_);
    EXPECT_EQ(memory_.lock_count(), 1);
    surface.reset();
    EXPECT_EQ(memory_.lock_count(), 0);
}

}  // namespace
}  // namespace tilomat
