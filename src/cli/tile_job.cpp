#include "cli/tile_job.h"

#include <sys/stat.h>

#include "foundation/error_collector.h"
#include "foundation/translation.h"
#include "streams/source_name.h"
#include "tile/source_picture.h"
#include "tile/tile_file.h"
#include "tile/tile_surfaces.h"

namespace tilomat {

namespace {

std::string rule_text(TileField field) {
    switch (field) {
        case TileField::Width:
            return Text::tr("ширина: должна быть целым числом больше 0");
        case TileField::Height:
            return Text::tr("высота: должна быть целым числом больше 0");
        case TileField::OverlapX:
            return Text::tr(
                "горизонтальное смещение: должно быть целым числом больше 0 и меньше ширины");
        case TileField::OverlapY:
            break;
    }
    return Text::tr("вертикальное смещение: должно быть целым числом больше 0 и меньше высоты");
}

// The size line of the tile written: a PNG file's size is its own, not that of the pixels.
std::string status_line(Size made, const std::string& output) {
    struct stat written {};
    if (!has_extension(output, ".png") || stat(output.c_str(), &written) != 0) {
        return tile_status_text(made.width, made.height);
    }
    return tile_status_text(made.width, made.height, written.st_size);
}

TileOutcome tile_of(const CliOptions& o, const std::string& source_name, const std::string& output,
                    bool literal) {
    SourcePicture source;
    source.load(source_name, literal);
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
    return {true, status_line(made, output)};
}

}  // namespace

std::optional<TileOutcome> make_tile(const CliOptions& o, const std::string& source,
                                     const std::string& output, bool literal) {
    std::optional<TileOutcome> outcome;
    collect_all_errors([&] { outcome = tile_of(o, source, output, literal); });
    return outcome;
}

}  // namespace tilomat
