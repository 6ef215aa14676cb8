#pragma once

#include "foundation/handler_chain.h"

namespace tilomat {

// The open modeless dialogs, newest first: each node's key is a dialog's native window. A dialog
// enters when it is created and leaves when its native window goes.
HandlerChain& dialog_registry();

}  // namespace tilomat
