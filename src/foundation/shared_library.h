#pragma once

// Shared libraries loaded when a source first needs them rather than when the program starts,
// so that runs that never touch a codec neither wait for nor need them. Each library has a table
// of function pointers, filled by look_up at its first use, and calls go through LibraryCall.

namespace tilomat {

// Loads the library; it stays loaded for the rest of the process, whose code uses its functions
// until exit. Throws "Не удалось загрузить библиотеку:\n\n<library>" with the tag when it cannot.
void* open_library(const char* library, const char* tag);

// The address of the named function of a loaded library, or the same error.
void* library_function(void* handle, const char* library, const char* name, const char* tag);

template <typename Pointer>
void look_up(void* handle, const char* library, const char* name, const char* tag,
             Pointer& pointer) {
    pointer = reinterpret_cast<Pointer>(library_function(handle, library, name, tag));
}

// LibraryCall<table, &Functions::name, decltype(&::name)>::call(arguments) calls the library's
// name through the table that table() gives, with the function's own parameter types, so that
// arguments convert as in a direct call.
template <auto Table, auto Member, typename Function>
struct LibraryCall;

template <auto Table, auto Member, typename Result, typename... Parameters>
struct LibraryCall<Table, Member, Result (*)(Parameters...)> {
    static Result call(Parameters... parameters) { return (Table().*Member)(parameters...); }
};

}  // namespace tilomat
