#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Throw sites mark their messages with Text::ru.
#include "foundation/translation.h"

namespace tilomat {

// The error record every module throws. message and tag point at static texts, or, for the
// messages formatted with a name, at a copy the record shares, so the text lives until a catch
// site has copied it. Both null is the empty error: its cause was already collected.
struct c_err_s {
    const char* message = nullptr;
    const char* tag = nullptr;
    std::shared_ptr<const std::string> owned_message;
};

// System errors travel as the bare errno value.
using SystemCode = uint32_t;

[[noreturn]] void throw_error(const char* message, const char* tag);

// The message in the user's language with its single "%s" replaced by name.
std::string message_with_name(const char* format, const std::string& name);

// Throws a message whose single "%s" is replaced by name.
[[noreturn]] void throw_error_with_name(const char* format, const std::string& name,
                                        const char* tag);

// Throws the calling thread's errno.
[[noreturn]] void throw_system_error();

[[noreturn]] void throw_system_code(SystemCode code);

}  // namespace tilomat
