/*
 * Checks how load_image turns a name into an image object. A name ending in .avi goes straight to
 * AviImage, while for other names the resolver supplies the bytes and their content picks
 * BmpImage, MetafileImage or StillImage. Such a name can be a file, a chunk inside a container or
 * a resource. The failure tests tell apart a missing file, data of no known kind and a recognised
 * picture that cannot be decoded, each with its own error.
 */
#include "images/image_loader.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <gtest/gtest.h>

#include "container/container_writer.h"
#include "container/image_container.h"
#include "images/avi_image.h"
#include "images/bmp_image.h"
#include "images/metafile_image.h"
#include "images/still_image.h"
#include "support/avi_bytes.h"
#include "support/bmp_bytes.h"
#include "support/picture_files.h"
#include "support/test_support.h"

namespace tilomat {
namespace {

using testing::error;
using testing::TempDir;
using testing::thrown_by;
using tools::Bytes;

// The dot counts as one of the four characters and case does not matter. A double backslash before
// the last part names a chunk within a container, so such a name is no AVI file even when the
// chunk's name ends in .avi.
TEST(IsAviName, ByItsLastFourCharacters) {
    const std::pair<const char*, bool> cases[] = {
        {"movie.avi", true},      {"MOVIE.AVI", true},
        {"Clip.aVi", true},       {".avi", true},
        {"avi", false},           {"", false},
        {"movie.avi.bmp", false}, {"movie.avx", false},
        {"dir\\movie.avi", true}, {"pack.dat\\\\clip.avi", false},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(is_avi_name(name), expected) << name;
}

class LoadImage : public ::testing::Test {
  protected:
    LoadImage() { resolver.init(false); }

    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = dir.file(name);
        testing::write_file(path, bytes);
        return path;
    }
    static std::string text(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

    TempDir dir;
    UrlResolver resolver;
};

std::string png_file() {
    return testing::picture_file("png", {AV_PIX_FMT_RGB24, 2, 1, {1, 2, 3, 4, 5, 6}, {}});
}

Bytes picture_container() {
    tools::ImageRecord record{0, 2, 1, 1, Image::kRaw, 0, 0, Image::kOpaque, 0xF0000};
    tools::Frame frame;
    // Two 24-bit pixels take 6 bytes, and a raw row is padded to a multiple of four, hence 8.
    frame.data = Bytes(8, 0x44);
    return tools::image_container(record, {frame});
}

// The class follows the content, whatever the name's extension says.
TEST_F(LoadImage, ChoosesTheClassByContent) {
    const LoadedSource bmp = load_image(resolver, write("bmp.img", testing::bmp_bytes({})));
    EXPECT_NE(dynamic_cast<BmpImage*>(bmp.image.get()), nullptr);
    EXPECT_NE(bmp.data, nullptr);

    const LoadedSource meta = load_image(resolver, write("meta.bmp", text(picture_container())));
    EXPECT_NE(dynamic_cast<MetafileImage*>(meta.image.get()), nullptr);

    // A chunk of a container that is itself a picture container.
    tools::ContainerWriter pack;
    pack.add_inline("NOTES", Bytes{1, 2, 3}).add_reference("PIC", picture_container());
    const std::string pack_name = write("pack.dat", text(pack.build()));
    const LoadedSource inner = load_image(resolver, pack_name + "\\\\PIC");
    EXPECT_NE(dynamic_cast<MetafileImage*>(inner.image.get()), nullptr);

    const LoadedSource resource = load_image(resolver, "::TESTS#PICTURE");
    EXPECT_NE(dynamic_cast<MetafileImage*>(resource.image.get()), nullptr);

    const LoadedSource png = load_image(resolver, write("photo.bmp", png_file()));
    EXPECT_NE(dynamic_cast<StillImage*>(png.image.get()), nullptr);
    EXPECT_NE(png.data, nullptr);
}

// Once the first bytes name a picture file, why it cannot be read is what the user learns.
TEST_F(LoadImage, ABrokenPictureFileTellsWhy) {
    // The signature and IHDR of a PNG take 8 + 25 = 33 bytes, so 40 bytes still identify the file
    // but break off inside the next chunk.
    const std::string name = write("broken.png", png_file().substr(0, 40));
    EXPECT_EQ(thrown_by([&] { load_image(resolver, name); }), error("Неверный формат", "IMG"));
}

TEST_F(LoadImage, AviFilesByNameWithoutTheResolver) {
    testing::AviSpec spec;
    spec.frames = {{std::string(48, '\x10')}};
    const std::string name = write("clip.AVI", testing::avi_bytes(spec));
    const LoadedSource avi = load_image(resolver, name);
    EXPECT_NE(dynamic_cast<AviImage*>(avi.image.get()), nullptr);
    // No data and no resolver nodes: the file was opened by its path alone.
    EXPECT_EQ(avi.data, nullptr);
    EXPECT_EQ(resolver.node_count(), 0);

    // Here the name decides and the content does not: valid BMP bytes are still handed to the AVI
    // reader, whose error comes out.
    const std::string bmp_named_avi = write("still.avi", testing::bmp_bytes({}));
    EXPECT_EQ(thrown_by([&] { load_image(resolver, bmp_named_avi); }),
              error("Не удалось открыть файл AVI:/n/n" + bmp_named_avi, "AVI"));
}

TEST_F(LoadImage, DataNoClassAcceptsIsRefused) {
    tools::ContainerWriter no_picture;
    no_picture.add_inline("V", Bytes{1, 2});
    // A container without a picture record, plain text and empty files share one error; the
    // extension .png gives an empty file no special treatment.
    for (const std::string& name :
         {write("empty.dat", text(no_picture.build())), write("notes.txt", "just some words"),
          write("nothing.bmp", ""), write("nothing.png", "")}) {
        EXPECT_EQ(thrown_by([&] { load_image(resolver, name); }),
                  error("Не удалось установить тип файла:\n\n" + name, "IMGLD"));
    }
    // A file that does not exist fails earlier, when it is opened, and so reports a different
    // source.
    const std::string missing = dir.file("missing.bmp");
    EXPECT_EQ(thrown_by([&] { load_image(resolver, missing); }),
              error("Не удалось создать/открыть файл:\n\n" + missing, "FMEM"));
}

}  // namespace
}  // namespace tilomat
