#pragma once

#include <string>

#include "tile/settings_record.h"

namespace tilomat {

struct Application;

// The stored record, or the defaults when the file is missing, short, foreign or unreadable.
// Never fails and reports nothing.
SettingsRecord load_settings(const std::string& file_name);

// Writes the dialog's current state, and beside it the settings beyond the record (tlmat.ini).
// Numbers that are no numbers are refused before either file is touched.
void save_settings(Application& app);

}  // namespace tilomat
