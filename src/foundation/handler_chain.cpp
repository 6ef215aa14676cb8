#include "foundation/handler_chain.h"

#include "foundation/block_pool.h"
#include "foundation/errors.h"

namespace tilomat {

namespace {

const char* const kTag = "STACK";
constexpr int32_t kNodeBlockSize = 16384;

// The node pool with its list of spare nodes. It is built on first use, so it outlives every
// chain made after it, and its storage goes back to the heap only at process end.
struct NodePool {
    BlockPool pool;
    HandlerNode* spare_nodes = nullptr;

    NodePool() { pool.init(kNodeBlockSize); }
};

NodePool& node_pool() {
    static NodePool instance;
    return instance;
}

HandlerNode* take_node() {
    NodePool& nodes = node_pool();
    if (HandlerNode* node = nodes.spare_nodes) {
        nodes.spare_nodes = node->link;
        return node;
    }
    // Every allocation from this pool is one node, so nodes stay pointer-aligned.
    return new (nodes.pool.allocate(sizeof(HandlerNode))) HandlerNode;
}

void give_back(HandlerNode* node) {
    NodePool& nodes = node_pool();
    node->link = nodes.spare_nodes;
    nodes.spare_nodes = node;
}

}  // namespace

HandlerChain::HandlerChain() {
    node_pool();
}

void HandlerChain::add(const void* key, void* payload) {
    HandlerNode* node = take_node();
    node->link = newest_;
    node->key = key;
    node->payload = payload;
    newest_ = node;
}

HandlerNode* HandlerChain::find(const void* key) const {
    for (HandlerNode* node = newest_; node != nullptr; node = node->link) {
        if (node->key == key) return node;
    }
    throw_error(Text::ru("Ошибка общей цепи"), kTag);
}

template <typename Match>
void HandlerChain::remove_first(Match match) {
    for (HandlerNode** previous = &newest_; *previous != nullptr; previous = &(*previous)->link) {
        HandlerNode* node = *previous;
        if (match(*node)) {
            *previous = node->link;
            give_back(node);
            return;
        }
    }
    throw_error(Text::ru("Ошибка общей цепи"), kTag);
}

void HandlerChain::remove_key(const void* key) {
    remove_first([key](const HandlerNode& node) { return node.key == key; });
}

void HandlerChain::remove(const void* key, void* payload) {
    remove_first([key, payload](const HandlerNode& node) {
        return node.key == key && node.payload == payload;
    });
}

void HandlerChain::clear() {
    while (HandlerNode* node = newest_) {
        newest_ = node->link;
        give_back(node);
    }
}

}  // namespace tilomat
