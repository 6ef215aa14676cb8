/*
 * Checks how UrlResolver turns a name into a MemoryObject. A name is a resource written as
 * "::type#name", a file path, or a path followed by chunk names that lead into nested containers.
 * The fixture writes an archive and a plain file and initialises the resolver before each test.
 * Tests compare the data read or the exact error thrown, and use node_count() to see which files
 * and containers the resolver holds on to for later names.
 */
#include "streams/url_resolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>

#include "container/container_writer.h"
#include "streams/file_memory.h"
#include "support/test_support.h"

namespace tilomat {
namespace {

using testing::bytes_of;
using testing::error;
using testing::system_code;
using testing::TempDir;
using testing::thrown_by;
using testing::write_file;
using tools::Bytes;
using tools::ContainerWriter;

// Two backslash characters, each escaped in the source. A single backslash does not separate
// components, as the "dir\\file" case in NameRules shows.
const std::string kSep = "\\\\";

Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

std::string text_of(MemoryObject& m) {
    const Bytes bytes = bytes_of(m);
    return std::string(bytes.begin(), bytes.end());
}

// Only the letters a to z change, without regard to locale, so the bytes of other alphabets in a
// UTF-8 path stay as they are.
std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    return s;
}

// The message ends with the part of the name not yet consumed, starting at the component that
// failed, so callers pass that rest and not always the whole name.
testing::Thrown bad_name(const std::string& rest) {
    return error("Неверное имя:\n\n" + rest, "URL");
}

testing::Thrown not_found(const std::string& rest) {
    return error("Файл не найден:\n\n" + rest, "URL");
}

// The tag is "FMEM" and not "URL" because this error comes from opening the file through
// FileMemory and passes through the resolver unchanged.
testing::Thrown cannot_open(const std::string& name) {
    return error("Не удалось создать/открыть файл:\n\n" + name, "FMEM");
}

// An archive file: a chunk "A", a nested container "INNER" (holding "X" inline and "Y" by
// reference), and the same container again stored by reference as "REF".
class UrlResolverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The inner container is built first because its finished bytes become the data of two
        // chunks in the archive.
        const Bytes inner = ContainerWriter()
                                .add_inline("X", text("inner x"))
                                .add_reference("Y", text("inner y"))
                                .build();
        write_file(archive_, ContainerWriter()
                                 .add_inline("A", text("chunk a"))
                                 .add_inline("INNER", inner)
                                 .add_reference("REF", inner)
                                 .add_inline(std::string(255, 'L'), text("long name"))
                                 .build());
        write_file(plain_, text("plain text"));
        resolver_.init(false);
    }

    // The directory comes first because the paths below are initialised from it. Members are
    // destroyed in reverse order, so the resolver is gone before the directory is.
    TempDir dir_;
    const std::string archive_ = dir_.file("archive.mf");
    const std::string plain_ = dir_.file("plain.txt");
    UrlResolver resolver_;
};

TEST_F(UrlResolverTest, UseBeforeInitOrAfterResetIsRefused) {
    const auto uninitialised = error("Использование без инициализации", "URL");
    UrlResolver fresh;
    EXPECT_EQ(thrown_by([&] { fresh.resolve(plain_); }), uninitialised);
    resolver_.reset();
    EXPECT_EQ(thrown_by([&] { resolver_.resolve(plain_); }), uninitialised);
    // A reset resolver can be initialised again and then works as a new one does.
    resolver_.init(true);
    EXPECT_EQ(text_of(*resolver_.resolve(plain_)), "plain text");
}

TEST_F(UrlResolverTest, ResourceNamesGiveResourcesOutsideTheTree) {
    auto first = resolver_.resolve("::TESTS#TEXT");
    auto second = resolver_.resolve("::TESTS#TEXT");
    EXPECT_EQ(text_of(*first), "embedded bytes");
    // Each call gives an object of its own, and resources add no node to the tree.
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(resolver_.node_count(), 0);
    EXPECT_EQ(thrown_by([&] { resolver_.resolve("::TESTS#MISSING"); }), system_code(ENOENT));
    EXPECT_EQ(thrown_by([&] { resolver_.resolve("::TESTS#EMPTY"); }), system_code(ENODATA));
    // Without '#' the name is a path.
    EXPECT_EQ(thrown_by([&] { resolver_.resolve("::TESTS"); }), cannot_open("::TESTS"));
    // The type is one byte over the limit of 255, and the error repeats the name in full, with its
    // leading colons.
    const std::string long_type = "::" + std::string(256, 'T') + "#TEXT";
    EXPECT_EQ(thrown_by([&] { resolver_.resolve(long_type); }), bad_name(long_type));
}

TEST_F(UrlResolverTest, AFileIsOpenedOnceWhateverTheCaseOfItsLatinLetters) {
    auto first = resolver_.resolve(plain_);
    // The node is found again, although no file of the upper-case name exists; the file is held
    // against anyone who would open it without sharing.
    auto second = resolver_.resolve(upper(plain_));
    EXPECT_EQ(resolver_.node_count(), 1);
    EXPECT_EQ(text_of(*second), "plain text");
    EXPECT_NE(first.get(), second.get());
    // Asking for the file without sharing fails while the resolver's node has it open.
    EXPECT_EQ(thrown_by([&] { FileMemory(plain_, kOpenExisting, kGenericRead, 0, kShareNone); }),
              cannot_open(plain_));
    // The objects handed out are dropped before the resolver is reset, so nothing from this test
    // still uses the file when it is reopened without sharing.
    first.reset();
    second.reset();
    resolver_.reset();
    // Reset closed the file.
    FileMemory reopened(plain_, kOpenExisting, kGenericRead, 0, kShareNone);
    EXPECT_EQ(reopened.size(), 10);
}

// A name that is a file's path and nothing else is read as that file, whatever it holds.
TEST_F(UrlResolverTest, AFilesPathIsReadAsTheFile) {
    // The three names would each be taken differently by resolve(): the first holds a separator,
    // the second contains resource syntax, and the third has 401 bytes below the directory, far
    // over the component limit.
    const std::string odd[] = {dir_.file("two" + kSep + "A"), dir_.file("::TESTS#TEXT"),
                               dir_.file(std::string(200, 'd') + "/" + std::string(200, 'f'))};
    for (const std::string& name : odd) {
        std::filesystem::create_directories(std::filesystem::path(name).parent_path());
        write_file(name, text("odd " + name));
        EXPECT_EQ(text_of(*resolver_.resolve_file(name)), "odd " + name);
    }
    EXPECT_EQ(resolver_.node_count(), 3);
    // Read as a source name, the first is a chunk of a file that is not there.
    EXPECT_EQ(thrown_by([&] { resolver_.resolve(odd[0]); }), cannot_open(dir_.file("two")));
    resolver_.reset();
    EXPECT_EQ(thrown_by([&] { resolver_.resolve_file(odd[0]); }),
              error("Использование без инициализации", "URL"));
}

TEST_F(UrlResolverTest, ChunkNamesReachIntoContainersAndReuseThem) {
    auto a1 = resolver_.resolve(archive_ + kSep + "A");
    auto a2 = resolver_.resolve(archive_ + kSep + "A");
    EXPECT_EQ(text_of(*a1), "chunk a");
    EXPECT_EQ(text_of(*a2), "chunk a");
    // The file is entered as a container; the last component is not entered.
    EXPECT_EQ(resolver_.node_count(), 1);

    for (const std::string container : {"INNER", "REF"}) {
        EXPECT_EQ(text_of(*resolver_.resolve(archive_ + kSep + container + kSep + "X")), "inner x");
        EXPECT_EQ(text_of(*resolver_.resolve(archive_ + kSep + container + kSep + "Y")), "inner y");
    }
    // The three nodes are the archive, INNER and REF. The last two hold equal bytes but count
    // separately, and reading both X and Y from each added nothing more.
    EXPECT_EQ(resolver_.node_count(), 3);
    EXPECT_EQ(text_of(*resolver_.resolve(archive_ + kSep + std::string(255, 'L'))), "long name");
}

TEST_F(UrlResolverTest, MissingChunksNameTheRestOfThePath) {
    // Chunk names are compared exactly, unlike the Latin letters of file paths: the archive has
    // "A" but no "a".
    EXPECT_EQ(thrown_by([&] { resolver_.resolve(archive_ + kSep + "a"); }), not_found("a"));
    EXPECT_EQ(thrown_by([&] { resolver_.resolve(archive_ + kSep + "NONE" + kSep + "X"); }),
              not_found("NONE" + kSep + "X"));
    // INNER was found and entered, so only "A" is left to report, although the outer archive has a
    // chunk of that name.
    EXPECT_EQ(thrown_by([&] { resolver_.resolve(archive_ + kSep + "INNER" + kSep + "A"); }),
              not_found("A"));
    // Nodes made before a failure stay.
    EXPECT_EQ(resolver_.node_count(), 2);
}

TEST_F(UrlResolverTest, DataThatIsNoContainerIsRefusedEachTime) {
    // The second round meets nodes left by the first and must still refuse them, not treat them as
    // containers already checked.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(thrown_by([&] { resolver_.resolve(plain_ + kSep + "A"); }),
                  error("Неверный формат", "MF"));
        EXPECT_EQ(thrown_by([&] { resolver_.resolve(archive_ + kSep + "A" + kSep + "B"); }),
                  error("Неверный формат", "MF"));
    }
    // The plain file, the archive and its chunk "A" each have a node, although two of them are no
    // containers. The plain file can still be read whole afterwards.
    EXPECT_EQ(resolver_.node_count(), 3);
    EXPECT_EQ(text_of(*resolver_.resolve(plain_)), "plain text");
}

TEST_F(UrlResolverTest, MissingFilesMakeNoNode) {
    const std::string missing = dir_.file("missing.mf");
    EXPECT_EQ(thrown_by([&] { resolver_.resolve(missing + kSep + "A"); }), cannot_open(missing));
    EXPECT_EQ(resolver_.node_count(), 0);
}

// A component holds at most 255 bytes, and one followed by a separator at most 254.
TEST_F(UrlResolverTest, NameRules) {
    // Appended rather than added: GCC 12 warns falsely on "/" + std::string(n, c).
    const std::string f254 = std::string("/").append(253, 'f');
    const std::string f255 = f254 + "f";
    const std::string c254 = std::string(254, 'c');
    struct Case {
        std::string name;
        testing::Thrown expected;
    };
    // Names that break a rule give bad_name; those just within it get further and fail on opening
    // or lookup instead. So 255 bytes pass alone but not before a separator, where 254 is the
    // limit. Runs of three or four backslashes are refused, and components already passed are left
    // out of the message.
    const Case cases[] = {
        {"a\\\\\\b", bad_name("a\\\\\\b")},
        {archive_ + kSep + "INNER\\\\\\\\X", bad_name("INNER\\\\\\\\X")},
        {archive_ + kSep + "A" + kSep + "\\B", bad_name("A" + kSep + "\\B")},
        {"\\\\\\", bad_name("\\\\\\")},
        {f255 + kSep + "A", bad_name(f255 + kSep + "A")},
        {f254 + kSep + "A", cannot_open(f254)},
        {f255, cannot_open(f255)},
        {f255 + "f", bad_name(f255 + "f")},
        {archive_ + kSep + std::string(256, 'L'), bad_name(std::string(256, 'L'))},
        {archive_ + kSep + c254 + "c" + kSep + "X", bad_name(c254 + "c" + kSep + "X")},
        {archive_ + kSep + c254 + kSep + "X", not_found(c254 + kSep + "X")},
        {"dir\\file", cannot_open("dir\\file")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(thrown_by([&] { resolver_.resolve(c.name); }), c.expected);
    }
}

}  // namespace
}  // namespace tilomat
