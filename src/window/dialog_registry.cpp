#include "window/dialog_registry.h"

namespace tilomat {

HandlerChain& dialog_registry() {
    // Nodes go back to the shared pool when the process ends, like every chain's.
    static struct Registry {
        HandlerChain chain;
        ~Registry() { chain.clear(); }
    } registry;
    return registry.chain;
}

}  // namespace tilomat
