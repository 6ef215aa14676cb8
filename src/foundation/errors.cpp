#include "foundation/errors.h"

#include <cerrno>

namespace tilomat {

void throw_error(const char* message, const char* tag) {
    throw c_err_s{message, tag, nullptr};
}

void throw_error_with_name(const char* format, const std::string& name, const char* tag) {
    std::string text = format;
    if (auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, name);
    auto owned = std::make_shared<const std::string>(std::move(text));
    throw c_err_s{owned->c_str(), tag, owned};
}

void throw_system_error() {
    throw static_cast<SystemCode>(errno);
}

void throw_system_code(SystemCode code) {
    throw code;
}

}  // namespace tilomat
