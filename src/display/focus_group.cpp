/*
 * Moves the focus between member windows through one handler attached to each, which reacts to Tab
 * and to a member's destruction. The chain is the only record of the members and runs from newest
 * to oldest, so Tab follows that order.
 */
#include "display/focus_group.h"

namespace tilomat {

namespace {

constexpr int32_t kTabKey = 0x09;

// Any non-null payload marks a member that takes the focus.
void* focus_flag(bool takes_focus) {
    static char marker;
    return takes_focus ? &marker : nullptr;
}

Window& member_of(const HandlerNode& node) {
    return *static_cast<Window*>(const_cast<void*>(node.key));
}

}  // namespace

void FocusGroup::add(Window& member, bool takes_focus) {
    member.add_handler(member_handler, this);
    members_.add(&member, focus_flag(takes_focus));
}

void FocusGroup::clear() {
    // Detaches the handlers while the chain still names the windows; one left behind would be
    // called with a group that may be gone.
    for (HandlerNode* node = members_.newest(); node != nullptr; node = node->link)
        member_of(*node).remove_handler(member_handler, this);
    members_.clear();
}

void FocusGroup::focus_next(Window& from) {
    HandlerNode* start = members_.find(&from);
    if (start == nullptr) return;
    // With A, B, C added in turn, Tab goes from C to B to A and back to C. Returning to the start
    // ends the search and leaves the focus alone.
    for (HandlerNode* node = start->link != nullptr ? start->link : members_.newest();
         node != start; node = node->link != nullptr ? node->link : members_.newest()) {
        Window& member = member_of(*node);
        if (node->payload != nullptr && member.is_enabled()) {
            member.set_focus();
            return;
        }
    }
}

int32_t FocusGroup::member_handler(Window& window, void* user_data, WindowEvent event,
                                   intptr_t arg) {
    auto& group = *static_cast<FocusGroup*>(user_data);
    if (event == WindowEvent::Destroyed) {
        // A destroyed window must leave the chain, or later walks would use it.
        group.members_.remove_key(&window);
    } else if (event == WindowEvent::KeyDown && arg == kTabKey) {
        group.focus_next(window);
    }
    return 0;
}

}  // namespace tilomat
