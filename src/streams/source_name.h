#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace tilomat {

// The two forms of a source name. A resource of the executable is "::TYPE#NAME": the type runs
// from behind the two colons to the first '#', the name is everything behind it. Anything else
// is a path: components separated by two backslashes, the first a file name (in which a single
// backslash is an ordinary character), each further one a chunk of the container named before.

// File names compare without regard to the case of the letters A to Z, and only of those.
bool same_file_name(std::string_view a, std::string_view b);

// Whether a file name ends in the extension (".avi", ".png"), compared like file names.
bool has_extension(std::string_view name, std::string_view extension);

struct ResourceName {
    std::string_view type;
    std::string_view name;
};

// The parts of a resource name; none for a path, also for one that starts with two colons but
// has no '#'.
std::optional<ResourceName> resource_name(std::string_view name);

// Hands out the components of a path one at a time, so that each can be opened before the next
// is looked at. A component holds at most 255 bytes, one followed by a separator at most 254
// (the first backslash of the separator counts), and three backslashes in a row end the name.
class PathWalk {
  public:
    explicit PathWalk(std::string_view name) : name_(name) {}

    // The next component; a malformed one raises "Неверное имя:\n\n%s" with rest().
    std::string_view next();
    // Whether the component next() gave is the last one.
    bool at_end() const { return at_end_; }
    // The name from the start of the component next() gave, or refused.
    std::string_view rest() const { return name_.substr(start_); }

  private:
    std::string_view name_;
    size_t start_ = 0;
    size_t next_ = 0;
    bool at_end_ = false;
};

}  // namespace tilomat
