#pragma once

#include <string>

namespace tilomat {

// The folder of the running executable, with its trailing slash.
std::string program_folder();

// The program's folder; when it cannot be found (no /proc), the error is shown and the current
// folder, the empty text, serves in its place.
std::string program_folder_or_current();

// Where the settings live: "tlmat.cfg" beside the executable when it is there already, or when
// the folder is writable and not that of an installed copy (a portable copy); otherwise under
// $XDG_CONFIG_HOME/tilomat/ (~/.config/tilomat/ by default).
std::string settings_file_name(const std::string& folder);

// Makes the folders that hold the settings file, parents first, when they are missing.
void make_settings_folders(const std::string& file_name);

}  // namespace tilomat
