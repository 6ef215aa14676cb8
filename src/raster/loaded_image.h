#pragma once

#include <string>

#include "images/image_loader.h"
#include "raster/decoded_image.h"

namespace tilomat {

// A decompressing image that opens its source itself, by name, and owns it with its data.
class LoadedImage : public DecodedImage {
  public:
    LoadedImage() = default;
    ~LoadedImage() override { unload(); }

    // Loads and shows the named source; when any step fails, whatever was loaded is let go.
    void load(UrlResolver& resolver, const std::string& name, PixelFormat format);
    void unload();

  private:
    LoadedSource loaded_;
};

}  // namespace tilomat
