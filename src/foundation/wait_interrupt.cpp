/*
 * Keeps one stop token per thread; each scope swaps its own in and puts the outer one back, so
 * nested scopes must end in reverse order.
 */
#include "foundation/wait_interrupt.h"

#include <utility>

namespace tilomat {

namespace {

thread_local std::stop_token current_token;

}  // namespace

std::stop_token current_wait_token() {
    return current_token;
}

WaitTokenScope::WaitTokenScope(std::stop_token token)
    : saved_(std::exchange(current_token, std::move(token))) {}

WaitTokenScope::~WaitTokenScope() {
    current_token = std::move(saved_);
}

}  // namespace tilomat
