/*
 * Builds a deep picture's tile in memory through optional light evening, optional resampling and
 * one of two blends, and can save it as PNG. Saving runs the same path without paths to follow,
 * then converts the depth before any file is opened.
 */
#include "tile/deep_tile.h"

#include <optional>

#include "images/png_writer.h"
#include "raster/deep_resample.h"
#include "streams/replace_file.h"
#include "tile/deep_blend.h"
#include "tile/deep_cut.h"
#include "tile/even_light.h"
#include "tile/tile_surfaces.h"

namespace tilomat {

DeepPicture make_deep_tile(const DeepPicture& source, const TileParameters& p,
                           const CutPaths* paths, std::optional<CutPaths>* found) {
    require_tile_fits(p);
    // Colour is evened at the source's own size, before it is resampled; grey (a height map)
    // and alpha are not light.
    std::optional<DeepPicture> evened;
    // Grey must stay out: even_light takes any format without 4 channels as 3 colour samples a
    // pixel.
    if (p.equalize && !source.format().grey()) evened = even_light(source, p.equalize_radius);
    // The references avoid copying pixels; the optionals own what they point to until the return.
    const DeepPicture& own = evened ? *evened : source;
    std::optional<DeepPicture> resampled;
    if (own.size() != Size{p.W, p.H}) resampled = resample_deep(own, {p.W, p.H});
    const DeepPicture& area = resampled ? *resampled : own;
    DeepPicture tile(area.format(), {p.W - p.X, p.H - p.Y});
    if (p.blend == BlendMode::Cut && CutBlend::cuts(p)) {
        const CutPaths cut = cut_deep_tile(area, p, paths, tile);
        if (found != nullptr) *found = cut;
    } else {
        // found is not written here, so it must come in empty to tell the two blends apart.
        blend_deep_tile(area, p, tile);
    }
    return tile;
}

void write_deep_tile(const std::string& file_name, const DeepPicture& source,
                     const TileParameters& p, int32_t bits, const SaveProgress& progress) {
    const DeepPicture tile = with_depth(make_deep_tile(source, p), bits);
    PngRowsDone rows_done;
    if (progress) {
        rows_done = [&](int32_t rows) {
            // Row 112 of 448 reports 0.25.
            progress(static_cast<double>(rows) / static_cast<double>(tile.size().height));
        };
    }
    replace_file(file_name, [&](FileMemory& file) { write_png(file, tile, rows_done); });
}

}  // namespace tilomat
