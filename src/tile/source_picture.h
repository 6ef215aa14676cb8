#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "images/image.h"
#include "images/still_image.h"
#include "streams/memory_object.h"
#include "streams/url_resolver.h"

namespace tilomat {

// The current source picture with everything opened to read it. Ownership runs one way: the
// image may show the wrapped image, both read the data, and the data belongs to files the
// resolver opened; release destroys them in that order and then resets the resolver.
class SourcePicture {
  public:
    SourcePicture() = default;
    SourcePicture(const SourcePicture&) = delete;
    SourcePicture& operator=(const SourcePicture&) = delete;
    ~SourcePicture() { release(); }

    // Opens the named source (any name the image loader takes; a literal one is a file's path
    // only); its errors pass on and leave no source. A JPEG picture may be decoded smaller, down
    // to no less than at_least. A still picture's deep samples are kept as deep says (see
    // read_still_picture); kept instead of the 24-bit picture, there is no image.
    void load(const std::string& name, bool literal = false, Size at_least = {},
              DeepSamples deep = DeepSamples::Dropped);
    // The deep samples the load kept, handed over once; none when it kept none.
    std::optional<DeepPicture> take_samples() { return std::exchange(samples_, std::nullopt); }
    // Makes the source a raster the tile can be blended from, 24 bits on its Surface side:
    // compressed frames are decoded, and a 16-bit picture is copied into memory, letting its
    // files go.
    void make_tile_source();
    void release();

    Image* image() const { return image_.get(); }

  private:
    UrlResolver resolver_;
    std::unique_ptr<MemoryObject> data_;
    std::optional<DeepPicture> samples_;
    std::unique_ptr<Image> wrapped_;
    std::unique_ptr<Image> image_;
};

}  // namespace tilomat
