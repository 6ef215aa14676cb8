#pragma once

#include <cstdint>

namespace tilomat {

// Runs Qt's event loop until post_quit ends it; returns the code given to post_quit. Errors
// raised while an event is handled are shown once that event is done.
int32_t run_message_loop();

// Handles the events that are waiting, without waiting for more.
void pump_message();

// Ends the innermost running loop with code. With no loop running, the next loop to start
// returns the code at once.
void post_quit(int32_t code);

}  // namespace tilomat
