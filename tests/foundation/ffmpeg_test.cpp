/*
 * Checks that the FFmpeg libraries load once into a shared function table, and that a failed load
 * names the library at fault.
 */
#include "foundation/ffmpeg.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tilomat {
namespace {

using testing::error;
using testing::thrown_by;

TEST(Ffmpeg, TheBuiltAgainstLibrariesLoad) {
    const FfmpegFunctions& functions = ffmpeg();
    EXPECT_EQ(&ffmpeg(), &functions);
    EXPECT_NE(functions.avcodec_find_decoder, nullptr);
    // Goes through the ff wrapper, so it also shows that the loaded functions can be called and
    // that the Cinepak decoder is present.
    EXPECT_NE(ff::avcodec_find_decoder(AV_CODEC_ID_CINEPAK), nullptr);
}

// A library that is missing, or that lacks a function, is named in the error.
TEST(Ffmpeg, AMissingLibraryOrFunctionIsNamed) {
    FfmpegLibraryNames names = kFfmpegLibraries;
    names.avcodec = "libtilomat-missing.so.0";
    EXPECT_EQ(thrown_by([&] { load_ffmpeg(names); }),
              error("Не удалось загрузить библиотеку:\n\nlibtilomat-missing.so.0", "FFMPEG"));
    // Restores avcodec, so that swscale is the only wrong name. libm loads but has none of the
    // swscale functions.
    names = kFfmpegLibraries;
    names.swscale = "libm.so.6";
    EXPECT_EQ(thrown_by([&] { load_ffmpeg(names); }),
              error("Не удалось загрузить библиотеку:\n\nlibm.so.6", "FFMPEG"));
}

}  // namespace
}  // namespace tilomat
