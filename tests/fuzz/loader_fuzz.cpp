// libFuzzer entry for whole source files: the first byte chooses how the rest is named (an AVI
// file, a BMP file or a metafile picture), and the bytes go through what the tile maker does
// with a source: loading, decoding every frame with its mask, and making a small tile.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>

#include "foundation/error_collector.h"
#include "raster/decoded_image.h"
#include "tile/source_picture.h"
#include "tile/tile_surfaces.h"

namespace {

using namespace tilomat;

constexpr int32_t kMaxFrames = 16;
constexpr int64_t kMaxPixels = 1 << 20;  // larger pictures only test the allocator

std::string scratch_file(uint8_t kind) {
    static const char* const folder = std::getenv("TMPDIR");
    static const char* const endings[] = {".avi", ".bmp", ".img"};
    return std::string(folder != nullptr ? folder : "/tmp") + "/tilomat-fuzz-" +
           std::to_string(getpid()) + endings[kind % 3];
}

// Every frame and mask, decoded in a jumping order so that the key-frame walk runs too.
void play(Image& source) {
    DecodedImage frames(source, PixelFormat::Rgb565);
    const int32_t count = std::min(frames.frame_count(), kMaxFrames);
    for (int32_t step = 0; step < 2 * count; ++step) {
        frames.SETNUM(step < count ? step : (step * 7) % count);
        frames.lock();
        frames.unlock();
        if (frames.transparency() != Image::kOpaque && frames.mask_coding() != 0) {
            frames.LOCK_MS();
            frames.unlock_mask();
        }
    }
}

void exercise(const std::string& name) {
    SourcePicture source;
    source.load(name);
    const Size size = source.image()->get_size();
    if (int64_t{size.width} * size.height > kMaxPixels) return;
    play(*source.image());
    source.make_tile_source();
    TileSurfaces tile;
    tile.generate_tile(*source.image(),
                       {std::max(size.width / 2, 2), std::max(size.height, 2), 1, 1});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        set_error_presenter([](const std::string&, const std::string&) {});
        return true;
    }();
    (void)quiet;
    if (size < 1) return 0;
    const std::string name = scratch_file(data[0]);
    std::ofstream(name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    try {
        exercise(name);
    } catch (const c_err_s&) {
    } catch (SystemCode) {
    } catch (const std::bad_alloc&) {
    }
    error_collector().report();  // empties the collector for the next input
    std::remove(name.c_str());
    return 0;
}
