#pragma once

#include <cstdint>

namespace tilomat {

struct Application;

// Builds the main dialog from the stored settings and shows it, ready for the message loop.
void start(Application& app);

// The program: start, then the message loop until the dialog is closed. Returns the loop's code,
// or -1 when start-up failed (the error has been shown).
int32_t run_program(Application& app);

}  // namespace tilomat
