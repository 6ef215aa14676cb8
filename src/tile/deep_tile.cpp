#include "tile/deep_tile.h"

#include <optional>

#include "images/png_writer.h"
#include "raster/deep_resample.h"
#include "streams/replace_file.h"
#include "tile/deep_blend.h"
#include "tile/tile_surfaces.h"

namespace tilomat {

void write_deep_tile(const std::string& file_name, const DeepPicture& source,
                     const TileParameters& p, int32_t bits) {
    require_tile_fits(p);
    std::optional<DeepPicture> resampled;
    if (source.size() != Size{p.W, p.H}) resampled = resample_deep(source, {p.W, p.H});
    const DeepPicture& area = resampled ? *resampled : source;
    DeepPicture tile(area.format(), {p.W - p.X, p.H - p.Y});
    blend_deep_tile(area, p, tile);
    resampled.reset();
    tile = with_depth(std::move(tile), bits);
    replace_file(file_name, [&](FileMemory& file) { write_png(file, tile); });
}

}  // namespace tilomat
