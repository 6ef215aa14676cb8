#include "images/image_loader.h"

#include <algorithm>

#include "foundation/errors.h"
#include "images/avi_image.h"
#include "images/bmp_image.h"
#include "images/metafile_image.h"
#include "images/still_image.h"
#include "streams/source_name.h"

namespace tilomat {

namespace {

// The first image class that accepts the data; why the others refused is of no interest.
template <typename Kind>
std::unique_ptr<Image> try_as(MemoryObject& data) {
    try {
        return std::make_unique<Kind>(data);
    } catch (...) {
        return nullptr;
    }
}

// What the first bytes say the data is.
enum class Head { Other, Bmp, StillPicture };

Head head_of(MemoryObject& data) {
    uint8_t head[kStillPictureHeadSize];
    const int32_t size = std::min(data.size(), kStillPictureHeadSize);
    data.read(head, 0, size);
    if (is_bmp_file(head, size)) return Head::Bmp;
    return is_still_picture(head, size) ? Head::StillPicture : Head::Other;
}

}  // namespace

bool is_avi_name(std::string_view name, bool literal) {
    return (literal || name.find("\\\\") == std::string_view::npos) && has_extension(name, ".avi");
}

std::unique_ptr<MemoryObject> resolve_source(UrlResolver& resolver, std::string_view name,
                                             bool literal) {
    return literal ? resolver.resolve_file(name) : resolver.resolve(name);
}

LoadedSource load_image(UrlResolver& resolver, const std::string& name, bool literal, Size at_least,
                        DeepSamples deep) {
    LoadedSource loaded;
    if (is_avi_name(name, literal)) {
        loaded.image = std::make_unique<AviImage>(name);
        return loaded;
    }
    loaded.data = resolve_source(resolver, name, literal);
    loaded.image = try_as<MetafileImage>(*loaded.data);
    if (!loaded.image) loaded.image = try_as<BmpImage>(*loaded.data);
    if (!loaded.image) {
        switch (head_of(*loaded.data)) {
            // A BMP file of a kind that BmpImage does not read in place (palettes, run lengths,
            // 32 bits, ...) goes to the picture decoders; one that neither reads is of no type
            // known here.
            case Head::Bmp:
                loaded.image = try_as<StillImage>(*loaded.data);
                break;
            // A picture file recognised by its first bytes is read as one: when it cannot be,
            // why is worth telling.
            case Head::StillPicture: {
                StillPicture picture =
                    read_still_picture(*loaded.data, deep, StillImage::kMostPixels, at_least);
                loaded.samples = std::move(picture.samples);
                loaded.image = std::move(picture.shown);
                break;
            }
            case Head::Other:
                break;
        }
    }
    if (!loaded.image && !loaded.samples) {
        loaded.data.reset();
        throw_error_with_name(Text::ru("Не удалось установить тип файла:\n\n%s"), name, "IMGLD");
    }
    return loaded;
}

LoadedAnimation load_animation(UrlResolver& resolver, const std::string& name) {
    LoadedAnimation loaded;
    if (is_avi_name(name)) return loaded;  // an AVI source plays as it was loaded
    try {
        loaded.data = resolve_source(resolver, name, false);
        auto picture = std::make_unique<AnimatedPicture>(*loaded.data);
        if (picture->frame_count() > 1) loaded.picture = std::move(picture);
    } catch (...) {
    }
    if (!loaded.picture) loaded.data.reset();
    return loaded;
}

}  // namespace tilomat
