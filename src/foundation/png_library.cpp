#include "foundation/png_library.h"

namespace tilomat {

namespace {

#define TILOMAT_STRINGIFY(x) #x
#define TILOMAT_PNG_SONAME(version) \
    "libpng" TILOMAT_STRINGIFY(version) ".so." TILOMAT_STRINGIFY(version)

}  // namespace

const char* const kPngLibrary = TILOMAT_PNG_SONAME(PNG_LIBPNG_VER_SONUM);

PngFunctions load_png(const char* library) {
    void* handle = open_library(library, "PNG");
    PngFunctions functions;
#define TILOMAT_PNG_LOOK_UP(name) look_up(handle, library, #name, "PNG", functions.name);
    TILOMAT_PNG_FUNCTIONS(TILOMAT_PNG_LOOK_UP)
#undef TILOMAT_PNG_LOOK_UP
    return functions;
}

const PngFunctions& png_library() {
    // A failed load leaves the static unset, so that the next call tries again.
    static const PngFunctions functions = load_png(kPngLibrary);
    return functions;
}

}  // namespace tilomat
