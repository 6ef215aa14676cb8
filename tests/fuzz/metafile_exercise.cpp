/*
 * Puts one input through the container code twice, first from memory and then as a file on disk.
 * In memory it is walked as nested chunks, opened as a picture whose frames are selected in and
 * out of range, and parsed as a path name. Then it is written to the scratch file and looked up by
 * names built from a few chunk names. The in-memory steps and the lookups run under guarded, so an
 * error the program reports ends that step alone.
 */
#include "fuzz/metafile_exercise.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "foundation/errors.h"
#include "images/metafile_image.h"
#include "raster/mask_layout.h"
#include "streams/global_memory.h"
#include "streams/metafile_reader.h"
#include "streams/source_name.h"
#include "streams/url_resolver.h"

namespace tilomat::fuzzing {

namespace {

constexpr int kMaxDepth = 8;
constexpr int32_t kMaxFrames = 64;
const char* const kChunkNames[] = {"IMAGE", "V", "A", "B"};

// Every byte handed out is read, so that a range running outside the data is caught.
volatile uint8_t sink;

// The volatile store keeps the compiler from dropping the loop. A size of zero or below reads
// nothing.
void touch(const uint8_t* data, int64_t size) {
    uint8_t sum = 0;
    for (int64_t i = 0; i < size; ++i)
        sum = static_cast<uint8_t>(sum + data[i]);
    sink = sum;
}

template <typename Step>
void guarded(Step step) {
    try {
        step();
    } catch (const c_err_s&) {
    } catch (SystemCode) {
    }
}

// Every chunk's data, and every chunk entered as a container of its own.
void walk(MemoryObject& object, int depth) {
    MetafileReader reader;
    reader.attach(object);
    for (bool on = reader.first(); on; on = reader.next()) {
        touch(reader.data(), reader.data_size());
        // Data at depth 8 is still read but not entered, which bounds the recursion on deeply
        // nested input.
        if (depth == kMaxDepth) continue;
        const auto view = reader.open_view();
        // An error inside a nested container leaves its siblings to be walked; one from the reader
        // at this level ends the level.
        guarded([&] { walk(*view, depth + 1); });
    }
}

// The frame's bytes, its raw rows through the surface, and its mask: raw masks by their
// geometry, coded ones by their length.
void show_frame(MetafileImage& image, int32_t n) {
    image.SETNUM(n);
    touch(image.lock(), image.size());
    const Size size = image.get_size();
    if (image.compression() == Image::kRaw) {
        int32_t row_step = 0;
        const uint8_t* top = image.lock_pixels(nullptr, row_step);
        const int64_t row = int64_t{stride(image.get_format(), size.width)};
        for (int32_t y = 0; y < size.height; ++y)
            touch(top + int64_t{y} * row_step, row);
        image.unlock_pixels({0, 0, size.width, size.height});
    }
    sink = static_cast<uint8_t>(image.get_key_color());
    const uint8_t* mask = image.LOCK_MS();
    touch(mask, image.mask_coding() == Image::kCodedMask ? image.mask_size()
                                                         : mask_stride(size.width) * size.height);
}

void select_frames(MemoryObject& object) {
    MetafileImage image(object);
    // With 2 frames last is 1 and n runs 0, 1, 2, the final one out of range; with none last is -1
    // and only frame 0 is tried. Beyond 64 frames n stops at 64.
    const int32_t last = std::min(image.frame_count(), kMaxFrames) - 1;
    for (int32_t n = 0; n <= last + 1; ++n)
        guarded([&] { show_frame(image, n); });
    // Jumps back, then tries -1, and 0 once more to use the picture after a number out of range.
    for (int32_t n : {last, 1, 0, -1, 0})
        guarded([&] { show_frame(image, n); });
}

void parse_name(std::string_view name) {
    sink = resource_name(name).has_value();
    PathWalk walk(name);
    for (walk.next(); !walk.at_end(); walk.next()) {
    }
}

void write_file(const std::string& path, std::span<const uint8_t> bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // guarded does not swallow runtime_error, so a scratch file that cannot be written stops the
    // run instead of leaving an older input to be tested.
    if (fd < 0) throw std::runtime_error("cannot write " + path);
    const bool written =
        ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ::close(fd);
    if (!written) throw std::runtime_error("cannot write " + path);
}

void resolve_names(const std::string& file) {
    UrlResolver resolver;
    resolver.init(false);
    const std::string sep = "\\\\";
    auto resolve = [&](const std::string& name) {
        guarded([&] {
            const auto object = resolver.resolve(name);
            touch(object->lock(), object->size());
            object->unlock();
        });
    };
    resolve(file);
    // The file alone, 4 names one level down and 16 two levels down make 21 lookups.
    for (const char* a : kChunkNames) {
        resolve(file + sep + a);
        for (const char* b : kChunkNames)
            resolve(file + sep + a + sep + b);
    }
}

}  // namespace

void exercise_metafile(std::span<const uint8_t> bytes, const std::string& scratch_file) {
    GlobalMemory memory;
    memory.alloc(static_cast<int32_t>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), memory.pin());
    memory.unlock();
    guarded([&] { walk(memory, 0); });
    guarded([&] { select_frames(memory); });
    guarded([&] { parse_name({reinterpret_cast<const char*>(bytes.data()), bytes.size()}); });
    // Must come before the lookups, which open the file by its name.
    write_file(scratch_file, bytes);
    resolve_names(scratch_file);
}

}  // namespace tilomat::fuzzing
