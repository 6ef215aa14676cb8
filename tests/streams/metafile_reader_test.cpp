/*
 * Builds small containers in memory and reads them back through MetafileReader, well-formed ones
 * first and then ones with a single broken rule. A reader keeps one lock on its object from attach
 * to detach, and its cursor, set by first, next or find, decides which chunk data, is_named and
 * open_view refer to. A view takes a further lock and is itself a memory object, so a second
 * reader can attach to it for a nested container. The memory is declared before its readers and
 * views and so outlives them.
 */
#include "streams/metafile_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "container/container_writer.h"
#include "support/test_support.h"

namespace tilomat {
namespace {

using testing::bytes_of;
using testing::error;
using testing::fill_memory;
using testing::thrown_by;
using tools::Bytes;
using tools::ContainerWriter;
using tools::put_le32;

// Bad bytes and bad calls are told apart: the first comes from attach, the second from using the
// cursor without a current chunk or an attached object.
const auto kBadFormat = error("Неверный формат", "MF");
const auto kMisuse = error("Некорректная работа с метафайлом", "MF");

Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Needs a current chunk. The size is passed along because chunk data has no terminating zero.
std::string data_text(const MetafileReader& reader) {
    return std::string(reinterpret_cast<const char*>(reader.data()),
                       static_cast<size_t>(reader.data_size()));
}

// Names and data of the chunks, walked with first and next.
std::vector<std::string> walk(MetafileReader& reader) {
    std::vector<std::string> out;
    // first returns false for an empty list, so the loop needs no separate check. Afterwards the
    // reader has no current chunk, and the caller must use first or find before asking for data.
    for (bool on = reader.first(); on; on = reader.next())
        out.push_back(data_text(reader));
    return out;
}

TEST(MetafileReader, EmptyContainerAttachesWithNoChunks) {
    GlobalMemory m;
    // The smallest valid container: the 12-byte header alone, with a list that starts at its end,
    // 12, and has length 0.
    fill_memory(m, {'M', 'F', 'L', '.', 12, 0, 0, 0, 0, 0, 0, 0});
    MetafileReader reader;
    reader.attach(m);
    EXPECT_EQ(m.lock_count(), 1);
    EXPECT_FALSE(reader.first());
    EXPECT_FALSE(reader.find("V"));
    EXPECT_EQ(thrown_by([&] { reader.data(); }), kMisuse);
    reader.detach();
    EXPECT_EQ(m.lock_count(), 0);
    // A second detach must not unlock again, or it would release a lock that someone else holds.
    reader.detach();
    EXPECT_EQ(m.lock_count(), 0);
}

TEST(MetafileReader, WalksInlineAndReferenceChunksInOrder) {
    GlobalMemory m;
    // "VC" and "VM" stand before "V" on purpose: a search by prefix would stop at "one" instead of
    // "three". The last chunk has neither name nor data, which is still a chunk to walk and to
    // find.
    fill_memory(m, ContainerWriter()
                       .add_inline("VC", text("one"))
                       .add_reference("VM", text("two"))
                       .add_inline("V", text("three"), 7)
                       .add_reference("", text(""))
                       .build());
    MetafileReader reader;
    reader.attach(m);
    EXPECT_EQ(walk(reader), (std::vector<std::string>{"one", "two", "three", ""}));
    // The walk ends with no current chunk.
    EXPECT_EQ(thrown_by([&] { reader.next(); }), kMisuse);
    EXPECT_EQ(thrown_by([&] { reader.is_named("V"); }), kMisuse);
    EXPECT_EQ(thrown_by([&] { reader.data_size(); }), kMisuse);
    EXPECT_EQ(thrown_by([&] { reader.open_view(); }), kMisuse);

    ASSERT_TRUE(reader.find("V"));
    EXPECT_EQ(data_text(reader), "three");
    EXPECT_FALSE(reader.is_named("VM"));
    EXPECT_FALSE(reader.is_named(""));
    ASSERT_TRUE(reader.find(""));
    EXPECT_EQ(reader.data_size(), 0);
    // Names are compared whole and with case. A failed find also drops the current chunk, here the
    // one with the empty name, so data is refused afterwards rather than giving the former chunk's
    // bytes.
    EXPECT_FALSE(reader.find("v"));
    EXPECT_FALSE(reader.find("VCX"));
    EXPECT_EQ(thrown_by([&] { reader.data(); }), kMisuse);
}

TEST(MetafileReader, DetachedReaderRefusesTheCursor) {
    MetafileReader reader;
    EXPECT_EQ(thrown_by([&] { reader.first(); }), kMisuse);
    EXPECT_EQ(thrown_by([&] { reader.find("V"); }), kMisuse);
    EXPECT_EQ(thrown_by([&] { reader.next(); }), kMisuse);
    EXPECT_EQ(thrown_by([&] { reader.data(); }), kMisuse);
}

TEST(MetafileReader, ReferenceAtOffsetZeroYieldsTheHeader) {
    GlobalMemory m;
    // The reference covers bytes 0 to 11, exactly the header, and ends where the list starts at
    // 12. It is allowed because it does not overlap the list.
    fill_memory(m, ContainerWriter().add_reference_to("H", 0, 12).build());
    MetafileReader reader;
    reader.attach(m);
    ASSERT_TRUE(reader.first());
    EXPECT_EQ(data_text(reader).substr(0, 4), "MFL.");
    // Offset 0 counts from the start of the object, so both addresses agree. The extra lock taken
    // for the comparison is given back below.
    EXPECT_EQ(reader.data(), m.lock());
    m.unlock();
}

TEST(MetafileReader, ViewsHoldTheirOwnLocks) {
    GlobalMemory m;
    fill_memory(m, ContainerWriter().add_inline("A", text("alpha")).build());
    MetafileReader reader;
    reader.attach(m);
    ASSERT_TRUE(reader.find("A"));
    {
        auto a = reader.open_view();
        auto b = reader.open_view();
        // One lock for the reader and one for each view. The views' locks go when the block ends,
        // and the reader's stays.
        EXPECT_EQ(m.lock_count(), 3);
        EXPECT_EQ(bytes_of(*a), text("alpha"));
        EXPECT_EQ(b->lock(), reader.data());
    }
    EXPECT_EQ(m.lock_count(), 1);
}

// Offsets inside a nested container count from the start of its chunk's data, whether that data
// is inline or stored behind the outer list.
TEST(MetafileReader, NestedContainersReadThroughViews) {
    // The nested container has a reference of its own, whose offset is right only when counted
    // from the inner header. Taken from the outer start it would point to other bytes.
    const Bytes inner = ContainerWriter()
                            .add_reference("X", text("deep reference"))
                            .add_inline("Y", text("deep inline"))
                            .build();
    GlobalMemory m;
    fill_memory(m, ContainerWriter()
                       .add_inline("before", text("padding"))
                       .add_inline("IN", inner)
                       .add_reference("REF", inner)
                       .build());
    MetafileReader outer;
    outer.attach(m);
    for (const char* name : {"IN", "REF"}) {
        ASSERT_TRUE(outer.find(name));
        auto view = outer.open_view();
        MetafileReader nested;
        // nested is declared after view, so it is destroyed first and lets go of the view while
        // that still exists. Both locks are gone at the end of each pass, which leaves the outer
        // reader's one.
        nested.attach(*view);
        EXPECT_EQ(walk(nested), (std::vector<std::string>{"deep reference", "deep inline"}));
        // The outer list is not searched from inside.
        EXPECT_FALSE(nested.find("before"));
    }
    EXPECT_EQ(m.lock_count(), 1);
}

// Each case breaks one rule of a well-formed container; every one is refused before a byte
// outside the object is read, and leaves the object unlocked.
struct Malformed {
    const char* name;
    Bytes bytes;
};

// Takes its own copy of the bytes, so one good container can serve many cases and calls can be
// nested to change two fields.
Bytes patched(Bytes bytes, size_t at, uint32_t value) {
    put_le32(bytes, at, value);
    return bytes;
}

std::vector<Malformed> malformed_containers() {
    const Bytes one_inline = ContainerWriter().add_inline("AB", text("data")).build();
    // MFL. | list at 12 | length 12 | 01 len=4 k=2 "AB" "data"
    const Bytes one_reference = ContainerWriter().add_reference("AB", text("data")).build();
    // MFL. | list at 12 | length 12 | 00 at=24 len=4 k=2 "AB" | "data" at 24
    Bytes long_name = one_inline;
    // Byte 17 is the name length: 12 of header, 1 of kind, 4 of data length. A name of 200 bytes
    // runs far past the 24 in the container.
    long_name[17] = 200;
    Bytes short_head = one_reference;
    // The list is cut to 8 bytes, while the head of a reference takes 10: kind, offset, length and
    // name length.
    put_le32(short_head, 8, 8);
    // Most limits are missed by one: a list at 13 of length 12 ends at 25 in 24 bytes, and data at
    // 24 of length 5 ends at 29 in 28. The wrapping cases look small when added in 32 bits:
    // 0xFFFFFFF8 + 0x14 gives 12, and 0xFFFFFFFF + 2 gives 1, so sums must be made wider or
    // checked by subtraction. The last two stay inside the object but overlap the list, which is
    // refused too.
    return {
        {"eleven bytes", {'M', 'F', 'L', '.', 12, 0, 0, 0, 0, 0, 0}},
        {"wrong magic", {'M', 'F', 'L', ',', 12, 0, 0, 0, 0, 0, 0, 0}},
        {"list past the end", patched(one_inline, 4, 13)},
        {"list length past the end", patched(one_inline, 8, 13)},
        {"list wrapping 32 bits", patched(patched(one_inline, 4, 0xFFFFFFF8), 8, 0x14)},
        {"empty list far outside", patched(patched(one_inline, 4, 0xFFFFFFFF), 8, 0)},
        {"inline head cut by the list", patched(one_inline, 8, 5)},
        {"inline name past the list", long_name},
        {"inline data past the list", patched(one_inline, 8, 11)},
        {"inline data length near 4 GiB", patched(one_inline, 13, 0xFFFFFFFF)},
        {"reference head cut by the list", short_head},
        {"reference name past the list", patched(one_reference, 8, 11)},
        {"reference data past the end", patched(one_reference, 17, 5)},
        {"reference data wrapping 32 bits", patched(patched(one_reference, 13, 0xFFFFFFFF), 17, 2)},
        {"reference into its own head", patched(one_reference, 13, 14)},
        {"reference over the whole container", patched(patched(one_reference, 13, 0), 17, 28)},
    };
}

TEST(MetafileReader, MalformedContainersAreRefused) {
    for (const Malformed& c : malformed_containers()) {
        SCOPED_TRACE(c.name);
        GlobalMemory m;
        fill_memory(m, c.bytes);
        MetafileReader reader;
        // attach checks the whole list up front, so a bad chunk is reported here and not later in
        // the walk. It must also give back the lock it took to read the bytes.
        EXPECT_EQ(thrown_by([&] { reader.attach(m); }), kBadFormat);
        EXPECT_FALSE(reader.attached());
        EXPECT_EQ(m.lock_count(), 0);
    }
}

TEST(MetafileReader, ANestedContainerThatLiesIsRefusedInsideItsView) {
    // The inner header claims a list running past its chunk, into the outer container's bytes.
    Bytes inner = ContainerWriter().add_inline("X", text("x")).build();
    // The inner container has 20 bytes and its list now claims 20 from offset 12, so it ends at
    // 32. The 64 bytes of "Z" behind it make sure there is memory there, so only a check against
    // the view's size catches this.
    put_le32(inner, 8, static_cast<uint32_t>(inner.size()));
    GlobalMemory m;
    fill_memory(m, ContainerWriter().add_inline("IN", inner).add_inline("Z", Bytes(64)).build());
    MetafileReader outer;
    outer.attach(m);
    ASSERT_TRUE(outer.find("IN"));
    auto view = outer.open_view();
    MetafileReader nested;
    EXPECT_EQ(thrown_by([&] { nested.attach(*view); }), kBadFormat);
    // The outer reader and the view still hold their locks; the failed attach has kept none.
    EXPECT_EQ(m.lock_count(), 2);
}

TEST(MetafileReader, AttachingAgainLetsGoOfTheFormerObject) {
    GlobalMemory a, b, c;
    fill_memory(a, ContainerWriter().add_inline("A", text("a")).build());
    fill_memory(b, ContainerWriter().add_inline("B", text("b")).build());
    fill_memory(c, text("not a container"));
    MetafileReader reader;
    reader.attach(a);
    reader.attach(b);
    EXPECT_EQ(a.lock_count(), 0);
    EXPECT_EQ(b.lock_count(), 1);
    EXPECT_TRUE(reader.find("B"));
    // The former object is let go even when the new one is refused: the reader ends up detached,
    // not back on b, and neither of the two stays locked.
    EXPECT_EQ(thrown_by([&] { reader.attach(c); }), kBadFormat);
    EXPECT_FALSE(reader.attached());
    EXPECT_EQ(b.lock_count(), 0);
    EXPECT_EQ(c.lock_count(), 0);
}

}  // namespace
}  // namespace tilomat
