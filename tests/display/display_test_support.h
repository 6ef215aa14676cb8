#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// The colour that fills frame n of a GifSource.
uint32_t gif_colour(int32_t frame);

// An animated GIF file of the given size, frame n filled with gif_colour(n) and shown for
// delays[n] hundredths of a second, loaded as the dialog loads a source: its first frame. With
// cut_in_frame, the file ends in the middle of that frame's coded data.
class GifSource {
  public:
    GifSource(int32_t width, int32_t height, const std::vector<int32_t>& delays, bool loops,
              int32_t cut_in_frame = -1);
    Image& image() { return *loaded_.image; }
    const std::string& path() const { return path_; }

  private:
    TempDir dir_;
    std::string path_;
    UrlResolver resolver_;
    LoadedSource loaded_;
};

}  // namespace tilomat::testing
