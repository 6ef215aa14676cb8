#include "foundation/jpeg_library.h"

namespace tilomat {

namespace {

#define TILOMAT_STRINGIFY(x) #x
#define TILOMAT_JPEG_SONAME(version) "libjpeg.so." TILOMAT_STRINGIFY(version)

}  // namespace

const char* const kJpegLibrary = TILOMAT_JPEG_SONAME(JPEG_LIB_VERSION);

JpegFunctions load_jpeg(const char* library) {
    void* handle = open_library(library, "JPEG");
    JpegFunctions functions;
#define TILOMAT_JPEG_LOOK_UP(name) look_up(handle, library, #name, "JPEG", functions.name);
    TILOMAT_JPEG_FUNCTIONS(TILOMAT_JPEG_LOOK_UP)
#undef TILOMAT_JPEG_LOOK_UP
    return functions;
}

const JpegFunctions& jpeg_library() {
    // A failed load leaves the static unset, so that the next call tries again.
    static const JpegFunctions functions = load_jpeg(kJpegLibrary);
    return functions;
}

}  // namespace tilomat
