#include "cli/tile_job.h"

#include "foundation/error_collector.h"
#include "tile/source_picture.h"
#include "tile/tile_file.h"
#include "tile/tile_surfaces.h"

namespace tilomat {

namespace {

const char* rule_text(TileField field) {
    switch (field) {
        case TileField::Width:
            return "width: must be a whole number above 0";
        case TileField::Height:
            return "height: must be a whole number above 0";
        case TileField::OverlapX:
            return "horizontal overlap: must be a whole number above 0 and below the width";
        case TileField::OverlapY:
            break;
    }
    return "vertical overlap: must be a whole number above 0 and below the height";
}

// With --fast-decode a JPEG source need only cover the source area that the numbers ask for;
// numbers that break the rules get the whole picture, and their rule's message after it.
Size decoded_at_least(const CliOptions& o) {
    if (!o.fast_decode || !o.width || !o.height) return {};
    const std::optional<int32_t> width = parse_int(*o.width), height = parse_int(*o.height);
    if (!width || !height || *width <= 0 || *height <= 0) return {};
    return {*width, *height};
}

TileOutcome tile_of(const CliOptions& o, const std::string& source_name,
                    const std::string& output) {
    SourcePicture source;
    source.load(source_name, decoded_at_least(o));
    source.make_tile_source();
    const Size size = source.image()->get_size();
    const TileInput input{!o.width.has_value(), !o.overlap_y.has_value(), size.width,
                          size.height,          o.width.value_or(""),     o.height.value_or(""),
                          o.overlap_x,          o.overlap_y.value_or("")};
    TileField broken = TileField::Width;
    const auto parameters = read_tile_parameters(input, &broken);
    if (!parameters) return {false, rule_text(broken)};
    TileParameters p = *parameters;
    p.equalize = o.equalize;
    p.equalize_radius = o.equalize_radius;
    TileSurfaces tile;
    // The tile is blended band by band as the file is written: no tile of its own, no copy.
    p.blend = o.blend;
    const Size made{p.W - p.X, p.H - p.Y};
    tile.with_source_rows(*source.image(), p, [&](const uint8_t* rows, int32_t step) {
        const TileBlend blend(rows, step, p);
        write_tile_bands(output, made,
                         [&](int32_t first, int32_t end, uint8_t* out, int32_t out_step) {
                             blend.rows(first, end, out, out_step);
                         });
    });
    return {true, tile_status_text(made.width, made.height)};
}

}  // namespace

std::optional<TileOutcome> make_tile(const CliOptions& o, const std::string& source,
                                     const std::string& output) {
    std::optional<TileOutcome> outcome;
    collect_all_errors([&] { outcome = tile_of(o, source, output); });
    return outcome;
}

}  // namespace tilomat
