#include "images/image_loader.h"

#include "foundation/errors.h"
#include "images/avi_image.h"
#include "images/bmp_image.h"
#include "images/metafile_image.h"

namespace tilomat {

namespace {

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The first image class that accepts the data; why the others refused is of no interest.
template <typename Kind>
std::unique_ptr<Image> try_as(MemoryObject& data) {
    try {
        return std::make_unique<Kind>(data);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

bool is_avi_name(std::string_view name) {
    if (name.empty() || name.find("\\\\") != std::string_view::npos || name.size() < 4) {
        return false;
    }
    const std::string_view ending = name.substr(name.size() - 4);
    const std::string_view avi = ".avi";
    for (size_t i = 0; i < 4; ++i) {
        if (lower(ending[i]) != avi[i]) return false;
    }
    return true;
}

LoadedSource load_image(UrlResolver& resolver, const std::string& name) {
    LoadedSource loaded;
    if (is_avi_name(name)) {
        loaded.image = std::make_unique<AviImage>(name);
        return loaded;
    }
    loaded.data = resolver.resolve(name);
    loaded.image = try_as<MetafileImage>(*loaded.data);
    if (!loaded.image) loaded.image = try_as<BmpImage>(*loaded.data);
    if (!loaded.image) {
        loaded.data.reset();
        throw_error_with_name("Не удалось установить тип файла:\n\n%s", name, "IMGLD");
    }
    return loaded;
}

}  // namespace tilomat
