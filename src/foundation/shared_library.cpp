/*
 * Wraps dlopen and dlsym so that callers get a non-null pointer or an exception; both failures
 * raise one error, which names the library and not the function.
 */
#include "foundation/shared_library.h"

#include <dlfcn.h>

#include "foundation/errors.h"

namespace tilomat {

namespace {

[[noreturn]] void cannot_load(const char* library, const char* tag) {
    throw_error_with_name(Text::ru("Не удалось загрузить библиотеку:\n\n%s"), library, tag);
}

}  // namespace

void* open_library(const char* library, const char* tag) {
    // RTLD_NOW resolves all undefined symbols here, so an incomplete library fails at loading and
    // not in a later call.
    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) cannot_load(library, tag);
    return handle;
}

void* library_function(void* handle, const char* library, const char* name, const char* tag) {
    void* address = dlsym(handle, name);
    if (address == nullptr) cannot_load(library, tag);
    return address;
}

}  // namespace tilomat
