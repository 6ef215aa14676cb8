#pragma once

#include <cstdint>

namespace tilomat {

// One (key, payload) entry. The key is what the entry stands for (a handler routine or a native
// window handle); the payload is given back to the handler with each call.
struct HandlerNode {
    HandlerNode* link = nullptr;
    const void* key = nullptr;
    void* payload = nullptr;
};

// A singly linked list of handler nodes, newest first. Nodes come from one process-wide pool and
// go back to its spare list, never to the heap. The chain has no invoke operation: its users walk
// it from newest() along link.
class HandlerChain {
  public:
    HandlerChain();
    HandlerChain(const HandlerChain&) = delete;
    HandlerChain& operator=(const HandlerChain&) = delete;
    // A chain does not clear itself; owners call clear when they are done.
    ~HandlerChain() = default;

    void add(const void* key, void* payload);
    HandlerNode* find(const void* key) const;
    void remove_key(const void* key);
    void remove(const void* key, void* payload);
    void clear();

    HandlerNode* newest() const { return newest_; }

  private:
    template <typename Match>
    void remove_first(Match match);

    HandlerNode* newest_ = nullptr;
};

// Routines are stored as keys; on this platform a function address fits a data pointer.
template <typename Function>
const void* handler_key(Function* routine) {
    return reinterpret_cast<const void*>(routine);
}

}  // namespace tilomat
