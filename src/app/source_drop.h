#pragma once

#include <optional>
#include <string>

class QMimeData;

namespace tilomat {

struct Application;

// The source a drop names: the first local file of its list of addresses. Nothing when it names
// no local file (only remote ones, or no addresses at all): such a drop is refused.
std::optional<std::string> dropped_source(const QMimeData& data);

// Lets the dialog take a file dropped onto it, anywhere: its name goes into the name field, which
// opens it as typing would.
void accept_dropped_sources(Application& app);

}  // namespace tilomat
