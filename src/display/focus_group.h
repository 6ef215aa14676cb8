#pragma once

#include "foundation/handler_chain.h"
#include "window/window.h"

namespace tilomat {

// Windows that pass the keyboard focus on with Tab: always forward, from the last member back to
// the first, skipping disabled members and those that take no focus. Shift is not looked at.
class FocusGroup {
  public:
    FocusGroup() = default;
    ~FocusGroup() { clear(); }
    FocusGroup(const FocusGroup&) = delete;
    FocusGroup& operator=(const FocusGroup&) = delete;

    // New members go to the head of the list.
    void add(Window& member, bool takes_focus);
    void clear();

  private:
    static int32_t member_handler(Window& window, void* user_data, WindowEvent event, intptr_t arg);
    void focus_next(Window& from);

    // key: the member window; payload: non-null when it takes the focus.
    HandlerChain members_;
};

}  // namespace tilomat
