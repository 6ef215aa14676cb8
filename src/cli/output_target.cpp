/*
 * Tests the main output name first and then each map's, and words the refusal for the first name
 * that fails; an empty string means all passed.
 */
#include "cli/output_target.h"

#include "cli/batch_names.h"
#include "cli/filled_text.h"
#include "foundation/translation.h"
#include "streams/source_name.h"

namespace tilomat {

namespace {

bool names_a_tile_format(const std::string& name) {
    return has_extension(name, ".png") || has_extension(name, ".bmp") ||
           has_extension(name, ".dib");
}

}  // namespace

std::string output_refusal(const CliOptions& o) {
    std::vector<std::string> outputs{o.output};
    for (const SetMap& m : o.also)
        outputs.push_back(m.output);
    for (const std::string& name : outputs) {
        // The second test exempts the tile's own formats, so tile.dib passes while photo.jpg is
        // refused.
        if (names_a_picture(name) && !names_a_tile_format(name)) {
            return filled_text(Text::ru("OUTPUT %s: плитка пишется в файл BMP или PNG, а это "
                                        "имя картинки другого формата"),
                               {name});
        }
    }
    return {};
}

}  // namespace tilomat
