#pragma once

// libdeflate, loaded like the FFmpeg libraries (foundation/ffmpeg.h) when a PNG file is first
// written. Code calls it as ld::name(...), with
// every name listed in TILOMAT_DEFLATE_FUNCTIONS; a missing library throws "Не удалось загрузить
// библиотеку:\n\n<soname>" with tag "DEFLATE", and the next call tries again.

#include <libdeflate.h>

#include "foundation/shared_library.h"

#define TILOMAT_DEFLATE_FUNCTIONS(X)     \
    X(libdeflate_adler32)                \
    X(libdeflate_alloc_compressor)       \
    X(libdeflate_crc32)                  \
    X(libdeflate_deflate_compress)       \
    X(libdeflate_deflate_compress_bound) \
    X(libdeflate_free_compressor)

namespace tilomat {

struct DeflateFunctions {
#define TILOMAT_DEFLATE_POINTER(name) decltype(&::name) name = nullptr;
    TILOMAT_DEFLATE_FUNCTIONS(TILOMAT_DEFLATE_POINTER)
#undef TILOMAT_DEFLATE_POINTER
};

// The soname of the library; its interface has kept that soname since its first release.
extern const char* const kDeflateLibrary;

// Loads the library (it stays loaded) and looks every function up, or throws the load error.
DeflateFunctions load_deflate(const char* library);

// The functions of kDeflateLibrary, loaded on the first call.
const DeflateFunctions& deflate_library();

namespace ld {
#define TILOMAT_DEFLATE_FORWARD(name) \
    inline constexpr auto name =      \
        &LibraryCall<&deflate_library, &DeflateFunctions::name, decltype(&::name)>::call;
TILOMAT_DEFLATE_FUNCTIONS(TILOMAT_DEFLATE_FORWARD)
#undef TILOMAT_DEFLATE_FORWARD
}  // namespace ld

}  // namespace tilomat
