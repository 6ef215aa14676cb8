#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "images/animated_picture.h"
#include "images/image.h"
#include "images/still_image.h"
#include "raster/deep_picture.h"
#include "streams/memory_object.h"
#include "streams/url_resolver.h"

namespace tilomat {

// A loaded source: the image and the memory object it reads (none for an AVI file, which the
// image opens itself). The image goes first, then its data, and both before the resolver that
// opened them is reset.
struct LoadedSource {
    std::unique_ptr<MemoryObject> data;
    std::optional<DeepPicture> samples;  // a still picture's deep samples, when kept
    std::unique_ptr<Image> image;        // declared last, so destroyed first
};

// Whether a name is taken for an AVI file: it ends in ".avi" in any letter case and is not a
// path into a container. A literal name (a file found by walking a folder) is a file's path
// whatever characters it holds.
bool is_avi_name(std::string_view name, bool literal = false);

// The bytes of a named source that is not an AVI file: a file, a container's chunk or a
// resource, or with a literal name only the file of that path.
std::unique_ptr<MemoryObject> resolve_source(UrlResolver& resolver, std::string_view name,
                                             bool literal);

// Opens a named source as the right kind of image: an AVI file by its name, otherwise a
// metafile picture, a BMP file or one of the common picture files (PNG, JPEG, WebP, TIFF, GIF,
// TGA, PNM), tried in that order on the bytes the resolver gives for the name. A literal name is
// a file's path and nothing else (a file found by walking a folder): never a container path or
// a resource, whatever characters it holds. A JPEG picture may be decoded smaller, down to no
// less than at_least (see decode_jpeg). A still picture with deep samples keeps them or not as
// deep says (see read_still_picture): kept instead of the 24-bit picture, there is no image.
LoadedSource load_image(UrlResolver& resolver, const std::string& name, bool literal = false,
                        Size at_least = {}, DeepSamples deep = DeepSamples::Dropped);

// A named source as the viewer plays it, with the bytes it reads; both go before the resolver is
// reset.
struct LoadedAnimation {
    std::unique_ptr<MemoryObject> data;
    std::unique_ptr<AnimatedPicture> picture;  // declared last, so destroyed first
};

// The named source as an animation, when it is a GIF of more than one frame whose first frame
// decodes; otherwise no picture and no data, whatever the reason: the source is then shown as
// it was loaded.
LoadedAnimation load_animation(UrlResolver& resolver, const std::string& name);

}  // namespace tilomat
