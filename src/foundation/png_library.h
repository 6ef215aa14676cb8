#pragma once

// libpng, loaded like the FFmpeg libraries (foundation/ffmpeg.h) when a PNG source first needs
// it. Code calls it as lp::name(...), with every name listed in TILOMAT_PNG_FUNCTIONS; a missing
// library throws "Не удалось загрузить библиотеку:\n\n<soname>" with tag "PNG", and the next call
// tries again.

#include <png.h>

#include "foundation/shared_library.h"

#define TILOMAT_PNG_FUNCTIONS(X)  \
    X(png_create_info_struct)     \
    X(png_create_read_struct)     \
    X(png_destroy_read_struct)    \
    X(png_get_IHDR)               \
    X(png_get_error_ptr)          \
    X(png_get_io_ptr)             \
    X(png_get_rowbytes)           \
    X(png_get_valid)              \
    X(png_read_end)               \
    X(png_read_image)             \
    X(png_read_info)              \
    X(png_read_row)               \
    X(png_read_update_info)       \
    X(png_set_add_alpha)          \
    X(png_set_bgr)                \
    X(png_set_crc_action)         \
    X(png_set_expand)             \
    X(png_set_gray_to_rgb)        \
    X(png_set_interlace_handling) \
    X(png_set_read_fn)            \
    X(png_set_swap)               \
    X(png_set_user_limits)

namespace tilomat {

struct PngFunctions {
#define TILOMAT_PNG_POINTER(name) decltype(&::name) name = nullptr;
    TILOMAT_PNG_FUNCTIONS(TILOMAT_PNG_POINTER)
#undef TILOMAT_PNG_POINTER
};

// The soname of the version the program was built against.
extern const char* const kPngLibrary;

// Loads the library (it stays loaded) and looks every function up, or throws the load error.
PngFunctions load_png(const char* library);

// The functions of kPngLibrary, loaded on the first call.
const PngFunctions& png_library();

namespace lp {
#define TILOMAT_PNG_FORWARD(name) \
    inline constexpr auto name =  \
        &LibraryCall<&png_library, &PngFunctions::name, decltype(&::name)>::call;
TILOMAT_PNG_FUNCTIONS(TILOMAT_PNG_FORWARD)
#undef TILOMAT_PNG_FORWARD
}  // namespace lp

}  // namespace tilomat
