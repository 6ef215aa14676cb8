#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "foundation/deflate_library.h"
#include "foundation/jpeg_library.h"
#include "foundation/png_library.h"
#include "foundation/zlib_library.h"
#include "support/test_support.h"

namespace tilomat {
namespace {

using testing::error;
using testing::thrown_by;

TEST(CodecLibraries, TheBuiltAgainstLibrariesLoad) {
    EXPECT_EQ(&jpeg_library(), &jpeg_library());
    EXPECT_NE(jpeg_library().jpeg_read_header, nullptr);
    EXPECT_EQ(&png_library(), &png_library());
    EXPECT_NE(png_library().png_read_row, nullptr);
    EXPECT_EQ(ld::libdeflate_adler32(1, "Wikipedia", 9), 0x11E60398u);  // the sum's own example
    EXPECT_EQ(zl::adler32_combine(ld::libdeflate_adler32(1, "Wiki", 4),
                                  ld::libdeflate_adler32(1, "pedia", 5), 5),
              0x11E60398u);
    EXPECT_EQ(ld::libdeflate_crc32(0, "123456789", 9), 0xCBF43926u);  // the CRC's check value
}

// A library that is missing, or that lacks a function, is named in the error, with the tag of
// the library that was wanted.
TEST(CodecLibraries, AMissingLibraryOrFunctionIsNamed) {
    const std::tuple<const char*, std::function<void(const char*)>, const char*> cases[] = {
        {"libjpeg", [](const char* name) { load_jpeg(name); }, "JPEG"},
        {"libdeflate", [](const char* name) { load_deflate(name); }, "DEFLATE"},
        {"libpng", [](const char* name) { load_png(name); }, "PNG"},
        {"zlib", [](const char* name) { load_zlib(name); }, "ZLIB"},
    };
    for (const auto& [what, load, tag] : cases) {
        for (const char* name : {"libtilomat-missing.so.0", "libm.so.6"}) {
            EXPECT_EQ(thrown_by([&] { load(name); }),
                      error(std::string("Не удалось загрузить библиотеку:\n\n") + name, tag))
                << what << " as " << name;
        }
    }
}

}  // namespace
}  // namespace tilomat
