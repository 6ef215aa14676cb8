// tilomat-cli: the dialog's tile maker without the dialog, for scripts and batches.

#include <cerrno>
#include <iostream>
#include <new>

#include "cli/cli_options.h"
#include "foundation/error_collector.h"
#include "tile/save_tile.h"
#include "tile/source_picture.h"
#include "tile/tile_surfaces.h"
#include "version.h"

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

int make_tile(const CliOptions& o) {
    SourcePicture source;
    source.load(o.source);
    source.make_tile_source();
    const Size size = source.image()->get_size();
    const TileInput input{!o.width.has_value(), !o.overlap_y.has_value(), size.width,
                          size.height,          o.width.value_or(""),     o.height.value_or(""),
                          o.overlap_x,          o.overlap_y.value_or("")};
    TileField broken = TileField::Width;
    const auto parameters = read_tile_parameters(input, &broken);
    if (!parameters) {
        std::cerr << "tilomat-cli: " << rule_text(broken) << '\n';
        return 1;
    }
    TileSurfaces tile;
    tile.source_image = source.image();
    tile.generate_tile(*parameters);
    save_tile(o.output, tile.tile_surface);
    const Size made = tile.tile_surface.get_size();
    std::cout << tile_status_text(made.width, made.height) << '\n';
    return 0;
}

int run(int argc, const char* const* argv) {
    const CliParse parse = parse_cli(argc - 1, argv + 1);
    if (!parse.options) {
        std::cerr << "tilomat-cli: " << parse.error << "\n\n" << kCliUsage;
        return 1;
    }
    if (parse.options->help) {
        std::cout << kCliUsage;
        return 0;
    }
    if (parse.options->version) {
        std::cout << "tilomat-cli " << kVersion << '\n';
        return 0;
    }
    try {
        return make_tile(*parse.options);
    } catch (SystemCode code) {
        error_collector().collect_code(code);
    } catch (const c_err_s& error) {
        error_collector().collect(error.message, error.tag);
    } catch (const std::bad_alloc&) {
        error_collector().collect_code(ENOMEM);
    }
    error_collector().report();
    return 1;
}

}  // namespace
}  // namespace tilomat

int main(int argc, char** argv) {
    return tilomat::run(argc, argv);
}
