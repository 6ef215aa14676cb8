#include "cli/batch_names.h"

#include <string_view>

namespace tilomat {

std::string batch_output_name(const std::string& folder, const std::string& source,
                              const std::string& format) {
    std::string_view stem = source;
    const size_t hash = stem.starts_with("::") ? stem.find('#') : std::string_view::npos;
    if (hash != std::string_view::npos) {
        stem = stem.substr(hash + 1);  // a resource
    } else {
        // Folders end at a slash or a backslash, containers at two backslashes.
        stem = stem.substr(stem.find_last_of("/\\") + 1);
        const size_t dot = stem.rfind('.');
        if (dot != std::string_view::npos && dot > 0) stem = stem.substr(0, dot);
    }
    if (stem.empty()) stem = "tile";
    const bool has_slash = !folder.empty() && folder.back() == '/';
    return folder + (has_slash ? "" : "/") + std::string(stem) + "." + format;
}

}  // namespace tilomat
