#include "cli/material_set.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "cli/batch_names.h"
#include "cli/filled_text.h"
#include "foundation/errors.h"
#include "images/image_loader.h"
#include "images/png_writer.h"
#include "streams/replace_file.h"
#include "streams/source_name.h"
#include "tile/cut_blend.h"
#include "tile/deep_tile.h"
#include "tile/map_blend.h"
#include "tile/tile_file.h"
#include "tile/tile_surfaces.h"
#include "tile/working_set.h"

namespace tilomat {

namespace fs = std::filesystem;

namespace {

// Whether two names stand for one file: the same file on the disk, or the same path once links
// and dots are resolved (for files yet to be made).
bool same_file(const std::string& a, const std::string& b) {
    std::error_code unknown;
    if (fs::equivalent(a, b, unknown)) return true;
    const fs::path first = fs::weakly_canonical(a, unknown);
    if (unknown) return false;
    const fs::path second = fs::weakly_canonical(b, unknown);
    return !unknown && first == second;
}

// The maps' numbers: the source's area and overlaps, but only the source's light is evened.
TileParameters map_parameters(const TileParameters& p) {
    TileParameters map = p;
    map.equalize = false;
    map.equalize_radius = 0;
    return map;
}

// A map scaled to W x H lines up with the source only if, scaled to the source's size, it
// would be the source's size: within a pixel of rounding, the smaller of the two scaled to the
// larger's width has the larger's height.
void require_source_proportions(const std::string& map, Size size, Size source) {
    const int64_t apart = int64_t{size.height} * source.width - int64_t{source.height} * size.width;
    if (std::abs(apart) <= std::min(size.width, source.width)) return;
    const auto text = std::make_shared<const std::string>(filled_text(
        Text::ru("Карта %s размером %sx%s не подходит к источнику %sx%s: у карты должны быть "
                 "те же пропорции"),
        {map, std::to_string(size.width), std::to_string(size.height), std::to_string(source.width),
         std::to_string(source.height)}));
    throw c_err_s{text->c_str(), "TILE", text};
}

// Renames every file in. A rename refused after others went in cannot be taken back (their
// old files are gone), so the error names the outputs that hold their new tiles.
void put_all_in_place(std::vector<PendingFile>& files) {
    std::string done;
    for (PendingFile& file : files) {
        if (done.empty()) {
            file.put_in_place();
        } else {
            try {
                file.put_in_place();
            } catch (const c_err_s&) {
                const auto text = std::make_shared<const std::string>(
                    filled_text(Text::ru("Не удалось заменить файл %s; новые плитки уже в %s, "
                                         "остальные файлы набора не изменены"),
                                {file.file_name(), done}));
                throw c_err_s{text->c_str(), "FMEM", text};
            }
        }
        done += (done.empty() ? "" : ", ") + file.file_name();
    }
}

// A PNG file of the tile, written beside output.
PendingFile pending_png(const std::string& output, const DeepPicture& tile) {
    return PendingFile(output, [&](FileMemory& file) { write_png(file, tile); });
}

// The tile of one picture of the set, written beside output: at its own depth, or the depth
// forced, when the output keeps that; cut along paths when given, else along those it finds,
// which it tells in found.
PendingFile pending_tile(SetPicture& picture, const TileParameters& p, const std::string& output,
                         std::optional<int32_t> depth, MapKind kind, const CutPaths* paths,
                         std::optional<CutPaths>& found) {
    const auto deep_file = [&](const DeepPicture& source, const TileParameters& q) {
        DeepPicture tile = with_depth(make_deep_tile(source, q, paths, &found),
                                      depth.value_or(source.format().bits));
        if (kind == MapKind::Normal) unit_normals(tile, q);
        return pending_png(output, tile);
    };
    if (picture.deep) return deep_file(*picture.deep, p);
    std::optional<PendingFile> file;
    TileSurfaces tile;
    tile.with_source_rows(*picture.rows.image(), p, [&](const uint8_t* rows, int32_t step) {
        if (depth == 16 && keeps_depth(output, depth)) {
            // The rows are evened already.
            TileParameters widened = p;
            widened.equalize = false;
            file.emplace(deep_file(deep_of_rgb24(rows, step, {p.W, p.H}, 16), widened));
            return;
        }
        // The file asks for the bottom rows last: when the rows above them come first, in
        // slices of their own, their band is cut meanwhile.
        const Size size{p.W - p.X, p.H - p.Y};
        const MapBlend blend(rows, step, p, paths, kind,
                             tile_slice_rows(size) < size.height ? FootCut::Meanwhile
                                                                 : FootCut::AtOnce);
        file.emplace(
            pending_tile_bands(output, size,
                               [&](int32_t first, int32_t end, uint8_t* out, int32_t out_stride) {
                                   blend.rows(first, end, out, out_stride);
                               }));
        // Complete once the rows are made.
        if (const CutPaths* cut = blend.paths(); cut != nullptr && paths == nullptr) found = *cut;
    });
    return std::move(*file);
}

}  // namespace

std::string set_refusal(const CliOptions& o) {
    if (o.also.empty()) return {};
    std::vector<std::string> read{file_of_source(o.source)}, outputs{o.output};
    for (const SetMap& m : o.also) {
        read.push_back(file_of_source(m.map));
        outputs.push_back(m.output);
    }
    for (size_t i = 0; i < outputs.size(); ++i) {
        for (const std::string& name : read) {
            if (same_file(outputs[i], name)) {
                return filled_text(Text::ru("OUTPUT %s - это SOURCE или MAP набора"), {outputs[i]});
            }
        }
        for (size_t j = 0; j < i; ++j) {
            if (same_file(outputs[i], outputs[j])) {
                return filled_text(Text::ru("OUTPUT %s назван в наборе дважды"), {outputs[i]});
            }
        }
    }
    return {};
}

bool keeps_depth(const std::string& output, std::optional<int32_t> depth) {
    return has_extension(output, ".png") && depth != 8;
}

int64_t maps_working_set(const std::vector<SetMap>& maps, const TileParameters& p,
                         std::optional<int32_t> depth) {
    const TileParameters plain = map_parameters(p);
    int64_t most = 0;
    for (const SetMap& m : maps) {
        // A map whose head cannot be read holds nothing: its load says why.
        if (const auto head = read_source_head(m.map)) {
            most = std::max(most, tile_working_set(*head, plain, has_extension(m.output, ".png"),
                                                   keeps_depth(m.output, depth)));
        }
    }
    return most;
}

void load_set_picture(SetPicture& picture, const std::string& name, bool keeps_depth, bool literal,
                      Size at_least) {
    // One read serves both ways: the deep samples when the picture has any, else its rows.
    picture.rows.load(name, literal, at_least,
                      keeps_depth ? DeepSamples::Instead : DeepSamples::Dropped);
    picture.deep = picture.rows.take_samples();
    if (!picture.deep) picture.rows.make_tile_source();
}

void write_material_set(SetPicture& source, const TileParameters& p, const std::string& output,
                        const std::vector<SetMap>& maps, std::optional<int32_t> depth,
                        Size at_least) {
    const Size source_size = source.size();
    std::vector<PendingFile> written;
    written.reserve(maps.size() + 1);
    std::optional<CutPaths> paths;
    written.push_back(pending_tile(source, p, output, depth, MapKind::Plain, nullptr, paths));
    source.deep.reset();
    source.rows.release();
    const TileParameters plain = map_parameters(p);
    for (const SetMap& m : maps) {
        SetPicture map;
        load_set_picture(map, m.map, keeps_depth(m.output, depth), false, at_least);
        require_source_proportions(m.map, map.size(), source_size);
        std::optional<CutPaths> none;
        written.push_back(
            pending_tile(map, plain, m.output, depth, m.kind, paths ? &*paths : nullptr, none));
    }
    put_all_in_place(written);
}

}  // namespace tilomat
