/*
 * Works out names from names: the tile file a source gets, whether a name has a picture's
 * extension, and which file a source is read from. The literal flag turns off the reading of
 * resource names and container paths, so that a walked file with such characters in its name is
 * taken as it stands.
 */
#include "cli/batch_names.h"

#include <string_view>

#include "streams/source_name.h"

namespace tilomat {

namespace {

std::string_view without_extension(std::string_view name) {
    // A dot in first place starts a hidden file's name, not an extension: .png stays whole, while
    // a.tar.gz gives a.tar.
    const size_t dot = name.rfind('.');
    return dot != std::string_view::npos && dot > 0 ? name.substr(0, dot) : name;
}

// The part of a name behind its last separator, never one that climbs out of a folder.
std::string_view last_part(std::string_view name, const char* separators) {
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
    // name.
    name = name.substr(name.find_last_of(separators) + 1);
    return name == "." || name == ".." ? std::string_view() : name;
}

}  // namespace

std::string batch_output_name(const std::string& folder, const std::string& source,
                              const std::string& format, bool literal) {
    std::string_view stem;
    if (literal) {
        stem = without_extension(last_part(source, "/"));
    } else if (const auto resource = resource_name(source)) {
        stem = last_part(resource->name, "/\\");
    } else {
        // Folders end at a slash or a backslash, containers at two backslashes.
        stem = without_extension(last_part(source, "/\\"));
    }
    // A source that ends in a separator gets here too: photos/ gives tile.
    if (stem.empty()) stem = "tile";
    const bool has_slash = !folder.empty() && folder.back() == '/';
    return folder + (has_slash ? "" : "/") + std::string(stem) + "." + format;
}

bool names_a_picture(const std::string& name) {
    static const char* const extensions[] = {".bmp",  ".dib",  ".png", ".jpg",  ".jpeg", ".jpe",
                                             ".jfif", ".webp", ".tif", ".tiff", ".gif",  ".tga",
                                             ".pnm",  ".ppm",  ".pgm", ".pbm",  ".avi"};
    for (const char* extension : extensions) {
        if (has_extension(name, extension)) return true;
    }
    return false;
}

std::string file_of_source(const std::string& source, bool literal) {
    if (literal) return source;
    // Without two backslashes find gives npos, and substr returns the whole source.
    return resource_name(source) ? "/proc/self/exe" : source.substr(0, source.find("\\\\"));
}

}  // namespace tilomat
