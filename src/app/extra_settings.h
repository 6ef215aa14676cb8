#pragma once

#include <string>
#include <string_view>

#include "tile/tile_blend.h"

namespace tilomat {

// What the dialog remembers beyond the fixed record of tlmat.cfg, which keeps its format: a small
// text file "tlmat.ini" beside it, one "key=value" a line.
struct ExtraSettings {
    BlendMode blend = BlendMode::Linear;  // blend=linear|cut
    bool equalize = false;                // equalize=0|1
    friend bool operator==(const ExtraSettings&, const ExtraSettings&) = default;
};

// The file beside the settings file of that name, in the same folder.
std::string extra_settings_file_name(const std::string& settings_file);

// The settings a text holds: keys it does not know and values it cannot read are passed over,
// and what is missing keeps its default.
ExtraSettings parse_extra_settings(std::string_view text);
std::string format_extra_settings(const ExtraSettings& settings);

// The file's settings, or the defaults when it is missing or unreadable. Never fails.
ExtraSettings load_extra_settings(const std::string& file_name);
// Replaces the file once the new one is whole, as the settings file is.
void save_extra_settings(const std::string& file_name, const ExtraSettings& settings);

}  // namespace tilomat
