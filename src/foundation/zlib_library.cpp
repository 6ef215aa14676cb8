#include "foundation/zlib_library.h"

namespace tilomat {

const char* const kZlibLibrary = "libz.so.1";

ZlibFunctions load_zlib(const char* library) {
    void* handle = open_library(library, "ZLIB");
    ZlibFunctions functions;
#define TILOMAT_ZLIB_LOOK_UP(name) look_up(handle, library, #name, "ZLIB", functions.name);
    TILOMAT_ZLIB_FUNCTIONS(TILOMAT_ZLIB_LOOK_UP)
#undef TILOMAT_ZLIB_LOOK_UP
    return functions;
}

const ZlibFunctions& zlib_library() {
    // A failed load leaves the static unset, so that the next call tries again.
    static const ZlibFunctions functions = load_zlib(kZlibLibrary);
    return functions;
}

}  // namespace tilomat
