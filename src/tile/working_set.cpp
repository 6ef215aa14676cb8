#include "tile/working_set.h"

#include <algorithm>
#include <memory>

#include "images/avi_image.h"
#include "images/image_loader.h"
#include "images/metafile_image.h"
#include "images/still_image.h"
#include "raster/row_bands.h"
#include "streams/url_resolver.h"
#include "tile/cut_blend.h"

namespace tilomat {

namespace {

// What any tile's making holds whatever its size: the decoders' and the codec libraries' own
// state, and the writer's band buffers.
constexpr int64_t kEveryTile = int64_t{4} << 20;

// A decoded frame of an AVI file or a metafile picture, beside the codec's own pictures.
constexpr int32_t kFrameDecoding = 4 + 4;

int64_t picture_bytes(int64_t width, int64_t height) {
    return ((width * 3 + 3) & ~int64_t{3}) * height;
}

// A picture the decoders refuse for its number of pixels takes none of their memory: it gives
// no head, and its load tells why. Only a BMP file read in place is not theirs.
std::optional<PictureHead> head_of_data(MemoryObject& data) {
    const uint8_t* bytes = data.lock();
    auto head = read_picture_head(bytes, static_cast<size_t>(data.size()));
    const bool in_place = head && head->decoding_bytes == 0 &&
                          is_bmp_file(bytes, std::min(data.size(), kStillPictureHeadSize));
    data.unlock();
    if (head) {
        const int64_t pixels = int64_t{head->size.width} * head->size.height;
        if (!in_place && pixels > StillImage::kMostPixels) return std::nullopt;
        head->file_kept = in_place;
        return head;
    }
    const MetafileImage metafile(data);
    return PictureHead{metafile.get_size(), kFrameDecoding, data.size(), true};
}

// The cut's arrays: the tone of the two sides' difference, the path's turns and the strip of
// errors it is searched in, under two bytes a pixel of the larger band; and its foot rows.
int64_t cut_bytes(const TileParameters& p) {
    if (p.blend != BlendMode::Cut || !CutBlend::cuts(p)) return 0;
    const int64_t tile_width = p.W - p.X;
    return 2 * std::max(int64_t{p.H} * p.X, tile_width * p.Y) + picture_bytes(tile_width, p.Y);
}

// A PNG tile is made whole in memory. Its filtered rows are compressed in parts of 4 MB side by
// side, each thread holding one part's rows and its compressed bytes, or in one piece (rows and
// compressed bytes whole) when they fit one part.
int64_t writing_bytes(const TileParameters& p, bool png_output) {
    if (!png_output) return 0;
    constexpr int64_t kPartHeld = int64_t{9} << 20;
    const int64_t width = p.W - p.X, height = p.H - p.Y;
    const int64_t filtered = (3 * width + 1) * height;
    return picture_bytes(width, height) +
           std::min(2 * filtered, kPartHeld * band_count(static_cast<int32_t>(width),
                                                         static_cast<int32_t>(height)));
}

// The cut of a picture kept at its own depth: its tones and path search as the 24-bit cut's, in
// blocks twice as wide; its foot rows at up to 4 floats a pixel; and, for a picture with alpha,
// the bands and as far around them as their tones reach, weighed at 16 bits in 4 channels.
int64_t deep_cut_bytes(const TileParameters& p) {
    if (p.blend != BlendMode::Cut || !CutBlend::cuts(p)) return 0;
    const int64_t width = p.W - p.X;
    const int64_t tones = 4 * std::max(int64_t{p.H} * p.X, width * p.Y);
    const int64_t foot = 16 * width * p.Y;
    const int64_t around =
        2 * (int64_t{p.H} * (p.X + kToneReach) + int64_t{p.W} * (p.Y + kToneReach));
    return tones + foot + 8 * std::min(int64_t{p.W} * p.H, around);
}

// A tile made at the source's own depth: the decoded picture, an evened and a resampled copy,
// the tile and its PNG file, each at the source's bytes a pixel, or the cut's arrays before the
// file. libpng decodes into the picture's rows; an FFmpeg decoder holds its frame and the
// converter's rows, each at most the picture's bytes a pixel, and a copy of the stored bytes while
// the picture is read.
int64_t deep_working_set(const PictureHead& head, const TileParameters& p) {
    const int64_t bytes = head.own_pixel_bytes;
    const int64_t source = bytes * head.size.width * head.size.height;
    const int64_t decoding = head.decoding_bytes > 0 ? 2 * source + head.stored_bytes : 0;
    const int64_t copy = head.size != Size{p.W, p.H} ? bytes * p.W * p.H : 0;
    const int64_t evened = p.equalize ? source : 0;
    const int64_t width = p.W - p.X, height = p.H - p.Y;
    const int64_t tile = bytes * width * height;
    const int64_t filtered = (bytes * width + 1) * height;
    constexpr int64_t kPartHeld = int64_t{9} << 20;
    const int64_t writing =
        std::min(2 * filtered,
                 kPartHeld * band_count(static_cast<int32_t>(width), static_cast<int32_t>(height)));
    return kEveryTile + head.stored_bytes + source +
           std::max(decoding, evened + copy + tile + std::max(deep_cut_bytes(p), writing));
}

// The source in 24-bit rows.
int64_t rgb24_working_set(const PictureHead& head, const TileParameters& p, bool png_output) {
    const Size size = head.size;
    const int64_t source = picture_bytes(size.width, size.height);
    // A decoder with frames of its own reads a copy of the stored bytes.
    const int64_t decoding = int64_t{size.width} * size.height * head.decoding_bytes +
                             (head.decoding_bytes > 0 ? head.stored_bytes : 0);
    const bool scaled = size != Size{p.W, p.H} || p.equalize;
    // Evened at its own size first, then scaled from that copy.
    const bool evened_apart = p.equalize && size != Size{p.W, p.H};
    const int64_t copy = scaled ? picture_bytes(p.W, p.H) : 0;
    const int64_t evened = evened_apart ? source : 0;
    const int64_t making = copy + std::max(evened, cut_bytes(p) + writing_bytes(p, png_output));
    // A file let go once decoded is held while the picture is read, not beside its making.
    if (!head.file_kept)
        return kEveryTile + source + std::max(head.stored_bytes + decoding, making);
    return kEveryTile + head.stored_bytes + source + std::max(decoding, making);
}

}  // namespace

std::optional<PictureHead> read_source_head(const std::string& name, bool literal) {
    try {
        if (is_avi_name(name, literal)) {
            const AviImage avi(name);
            return PictureHead{avi.get_size(), kFrameDecoding, 0, true};
        }
        UrlResolver resolver;
        resolver.init(false);
        const std::unique_ptr<MemoryObject> data = resolve_source(resolver, name, literal);
        return head_of_data(*data);
    } catch (...) {
        return std::nullopt;
    }
}

int64_t tile_working_set(const PictureHead& head, const TileParameters& p, bool png_output,
                         bool keeps_depth) {
    const int64_t rgb24 = rgb24_working_set(head, p, png_output);
    if (!png_output || !keeps_depth || head.own_pixel_bytes == 0) return rgb24;
    // A PNG header tells its depth for certain. Where an FFmpeg decoder's picture may turn out
    // opaque 8-bit colour after all, it is tiled in 24 bits: the larger way is held.
    const int64_t deep = deep_working_set(head, p);
    return head.decoding_bytes > 0 ? std::max(deep, rgb24) : deep;
}

}  // namespace tilomat
