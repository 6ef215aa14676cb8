#pragma once

#include "foundation/error_collector.h"

namespace tilomat {

// Marks the handling of one event. When the outermost event of the innermost running loop is
// done, the error collector shows what the event left in it.
class EventScope {
  public:
    EventScope();
    ~EventScope();
    EventScope(const EventScope&) = delete;
    EventScope& operator=(const EventScope&) = delete;
};

// Whether some event is being handled, in any loop.
bool events_in_progress();

// Every entry from Qt into the framework runs here: both error kinds are collected, so an error
// never leaves through Qt and never ends a loop.
template <typename Work>
void handle_event(Work&& work) {
    EventScope scope;
    collect_errors(work);
}

}  // namespace tilomat
