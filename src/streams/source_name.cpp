/*
 * Takes source names apart as text, opening nothing. resource_name splits the resource form, and
 * PathWalk cuts a path at its double backslashes, each call of next setting what at_end and rest
 * report. The parts returned are views into the caller's characters, which must outlive them.
 */
#include "streams/source_name.h"

#include <algorithm>
#include <string>

#include "foundation/errors.h"

namespace tilomat {

namespace {

constexpr std::string_view kSeparator = "\\\\";
constexpr size_t kMaxComponent = 255;

char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool same_file_name(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

bool has_extension(std::string_view name, std::string_view extension) {
    return name.size() >= extension.size() &&
           same_file_name(name.substr(name.size() - extension.size()), extension);
}

std::optional<ResourceName> resource_name(std::string_view name) {
    if (!name.starts_with("::")) return std::nullopt;
    const size_t hash = name.find('#', 2);
    if (hash == std::string_view::npos) return std::nullopt;
    return ResourceName{name.substr(2, hash - 2), name.substr(hash + 1)};
}

std::string_view PathWalk::next() {
    // Set before the checks, so that rest() in the error starts at the refused component.
    start_ = next_;
    const size_t separator = name_.find(kSeparator, start_);
    at_end_ = separator == std::string_view::npos;
    const size_t end = at_end_ ? name_.size() : separator;
    const size_t length = end - start_;
    const bool malformed = at_end_
                               ? length > kMaxComponent
                               : length + 1 > kMaxComponent ||
                                     name_.substr(separator + kSeparator.size()).starts_with('\\');
    if (malformed)
        throw_error_with_name(Text::ru("Неверное имя:\n\n%s"), std::string(rest()), "URL");
    // With a five-byte first component the separator is at 5 and next_ becomes 7. A name ending in
    // a separator yields one more component, an empty one.
    next_ = end + (at_end_ ? 0 : kSeparator.size());
    return name_.substr(start_, length);
}

}  // namespace tilomat
