#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tilomat {

// A file name as a terminal may safely show it. A name without control characters stays as it
// is; one with them is quoted as the shell reads it back, in the manner of ls: printable runs
// in single quotes, control characters as $'\n' or $'\033'.
std::string shown_name(std::string_view name);

// A message for standard error: each of the names in it shown as shown_name shows it, and any
// other control character but the line break as '?', so that no name can drive the terminal.
std::string shown_text(std::string text, std::vector<std::string> names);

}  // namespace tilomat
