#include "foundation/errors.h"

#include <cerrno>

#include "foundation/translation.h"

namespace tilomat {

// A message is translated where it is thrown: the record then carries the text the user reads,
// and a name put into a translated format stays as it is.
void throw_error(const char* message, const char* tag) {
    if (message == nullptr || !has_translator()) throw c_err_s{message, tag, nullptr};
    auto owned = std::make_shared<const std::string>(Text::tr(message));
    throw c_err_s{owned->c_str(), tag, owned};
}

std::string message_with_name(const char* format, const std::string& name) {
    std::string text = Text::tr(format);
    if (auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, name);
    return text;
}

void throw_error_with_name(const char* format, const std::string& name, const char* tag) {
    auto owned = std::make_shared<const std::string>(message_with_name(format, name));
    throw c_err_s{owned->c_str(), tag, owned};
}

void throw_system_error() {
    throw static_cast<SystemCode>(errno);
}

void throw_system_code(SystemCode code) {
    throw code;
}

}  // namespace tilomat
