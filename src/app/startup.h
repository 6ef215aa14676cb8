#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tilomat {

struct Application;

// Builds the main dialog from the stored settings and shows it, ready for the message loop. A
// source name given (the program's argument) takes the place of the stored one.
void start(Application& app, const std::optional<std::string>& source_name = std::nullopt);

// The program: start, then the message loop until the dialog is closed. Returns the loop's code,
// or -1 when start-up failed (the error has been shown).
int32_t run_program(Application& app, const std::optional<std::string>& source_name = std::nullopt);

// A source name as given on the command line, made absolute against folder: a resource name
// ("::TYPE#NAME") and an absolute name stay as they are.
std::string absolute_source_name(const std::string& name, const std::string& folder);

}  // namespace tilomat
