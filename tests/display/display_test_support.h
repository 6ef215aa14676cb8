#pragma once

#include <cstdint>
#include <string>

#include "images/image_loader.h"
#include "streams/url_resolver.h"
#include "support/test_support.h"

namespace tilomat::testing {

// The colour of a source's frame at a point: each frame has its own colour in its top half and
// another in its bottom half, so that a picture shown upside down or a wrong frame is seen.
uint32_t frame_colour(int32_t frame, bool top);

// A raw 24-bit AVI file of the given size, frame count and rate (frames per second), loaded as
// the dialog loads a source.
class Source {
  public:
    Source(int32_t width, int32_t height, int32_t frames, uint32_t rate = 10);
    Image& image() { return *loaded_.image; }

  private:
    TempDir dir_;
    UrlResolver resolver_;
    LoadedSource loaded_;
};

}  // namespace tilomat::testing
