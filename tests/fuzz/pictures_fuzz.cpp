// libFuzzer entry for picture files (PNG, JPEG, WebP, TIFF, GIF, TGA, PNM): the bytes are decoded
// as a still picture of at most 2^20 pixels, the picture is written as a PNG file, and that file
// must decode to exactly the same pixels; a GIF's frames are then played. The header alone is read
// first, as a batch does to tell a source's memory, from exactly the bytes given.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/error_collector.h"
#include "images/animated_picture.h"
#include "images/picture_head.h"
#include "images/png_writer.h"
#include "images/still_image.h"
#include "streams/global_memory.h"

namespace {

using namespace tilomat;

constexpr int64_t kMaxPixels = 1 << 20;  // larger pictures only test the allocator

void round_trip(GlobalMemory& file) {
    StillImage picture(file, kMaxPixels);
    GlobalMemory png;
    png.alloc(0);
    write_png(png, picture);
    StillImage again(png, kMaxPixels);
    if (again.get_size() != picture.get_size() || again.size() != picture.size() ||
        std::memcmp(again.lock(), picture.lock(), static_cast<size_t>(picture.size())) != 0) {
        std::abort();  // the PNG tile would not be the picture
    }
}

// A GIF's frames as the viewer plays them: onwards to the last, then back to the first.
void play(GlobalMemory& file) {
    AnimatedPicture animation(file);
    for (int32_t n = 1; n < animation.frame_count(); ++n) {
        animation.SETNUM(n);
        animation.lock();
        animation.unlock();
    }
    animation.SETNUM(0);
    animation.lock();
    animation.unlock();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        set_error_presenter([](const std::string&, const std::string&) {});
        return true;
    }();
    (void)quiet;
    if (size > (1u << 24)) return 0;
    (void)read_picture_head(data, size);
    GlobalMemory file;
    file.alloc(static_cast<int32_t>(size));
    if (size > 0) std::memcpy(file.lock(), data, size);
    file.unlock();
    try {
        round_trip(file);
        if (is_gif_file(data, static_cast<int32_t>(size))) play(file);
    } catch (const c_err_s&) {
    } catch (SystemCode) {
    } catch (const std::bad_alloc&) {
    }
    error_collector().report();  // empties the collector for the next input
    return 0;
}
