#include "foundation/deflate_library.h"

namespace tilomat {

const char* const kDeflateLibrary = "libdeflate.so.0";

DeflateFunctions load_deflate(const char* library) {
    void* handle = open_library(library, "DEFLATE");
    DeflateFunctions functions;
#define TILOMAT_DEFLATE_LOOK_UP(name) look_up(handle, library, #name, "DEFLATE", functions.name);
    TILOMAT_DEFLATE_FUNCTIONS(TILOMAT_DEFLATE_LOOK_UP)
#undef TILOMAT_DEFLATE_LOOK_UP
    return functions;
}

const DeflateFunctions& deflate_library() {
    // A failed load leaves the static unset, so that the next call tries again.
    static const DeflateFunctions functions = load_deflate(kDeflateLibrary);
    return functions;
}

}  // namespace tilomat
