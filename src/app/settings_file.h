#pragma once

#include <string>

#include "tile/settings_record.h"

namespace tilomat {

struct Application;

// The folder of the running executable, with its trailing slash.
std::string program_folder();

// Where the settings live: "tlmat.cfg" beside the executable when it is there already, or when
// the folder is writable and not that of an installed copy (a portable copy); otherwise under
// $XDG_CONFIG_HOME/tilomat/ (~/.config/tilomat/ by default).
std::string settings_file_name(const std::string& folder);

// The stored record, or the defaults when the file is missing, short, foreign or unreadable.
// Never fails and reports nothing.
SettingsRecord load_settings(const std::string& file_name);

// Writes the dialog's current state, and beside it the settings beyond the record (tlmat.ini).
// Numbers that are no numbers are refused before either file is touched.
void save_settings(Application& app);

}  // namespace tilomat
