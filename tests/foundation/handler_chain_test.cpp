/*
 * Checks a chain of handlers kept newest first, in which an entry is found or removed by key, or
 * by key and payload together. Nodes go back to a common store when a chain is cleared, so each
 * test clears its chains before it ends.
 */
#include "foundation/handler_chain.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tilomat {
namespace {

using testing::error;
using testing::thrown_by;

// Only the addresses of these serve as keys; their values are not used.
int key_a, key_b;
// Carries a small number in the pointer itself, which is never dereferenced.
void* payload(intptr_t v) {
    return reinterpret_cast<void*>(v);
}

std::vector<intptr_t> payloads(const HandlerChain& chain) {
    std::vector<intptr_t> result;
    for (HandlerNode* n = chain.newest(); n != nullptr; n = n->link) {
        result.push_back(reinterpret_cast<intptr_t>(n->payload));
    }
    return result;
}

TEST(HandlerChain, NewestFirstAndRemovalByKeyAndPayload) {
    HandlerChain chain;
    chain.add(&key_a, payload(1));
    chain.add(&key_a, payload(2));
    chain.add(&key_b, payload(3));
    EXPECT_EQ(payloads(chain), (std::vector<intptr_t>{3, 2, 1}));
    // With two entries under one key, find gives the newer, 2 and not 1.
    EXPECT_EQ(chain.find(&key_a)->payload, payload(2));

    chain.remove(&key_a, payload(1));
    EXPECT_EQ(payloads(chain), (std::vector<intptr_t>{3, 2}));
    chain.remove_key(&key_a);
    EXPECT_EQ(payloads(chain), (std::vector<intptr_t>{3}));
    chain.clear();
}

TEST(HandlerChain, MissingEntriesRaiseAndLeaveTheChainAlone) {
    HandlerChain chain;
    const auto chain_error = error("Ошибка общей цепи", "STACK");
    EXPECT_EQ(thrown_by([&] { chain.remove_key(&key_a); }), chain_error);
    chain.add(&key_a, payload(1));
    // The key is present but with another payload, so this is a miss too.
    EXPECT_EQ(thrown_by([&] { chain.remove(&key_a, payload(2)); }), chain_error);
    EXPECT_EQ(thrown_by([&] { chain.find(&key_b); }), chain_error);
    EXPECT_EQ(payloads(chain), (std::vector<intptr_t>{1}));
    chain.clear();
}

TEST(HandlerChain, ClearedNodesAreReusedByAnyChain) {
    HandlerChain first;
    first.add(&key_a, payload(1));
    HandlerNode* given_back = first.newest();
    first.clear();
    EXPECT_EQ(first.newest(), nullptr);

    HandlerChain second;
    second.add(&key_b, payload(2));
    // Compares addresses: the second chain received the very node the first gave back.
    EXPECT_EQ(second.newest(), given_back);
    second.clear();
}

}  // namespace
}  // namespace tilomat
