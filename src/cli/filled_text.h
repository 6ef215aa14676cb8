#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace tilomat {

// The text in the user's language with its "%s" replaced by the values, in order. A value that
// holds "%s" itself is left as it is.
std::string filled_text(const char* format, std::initializer_list<std::string_view> values);

}  // namespace tilomat
