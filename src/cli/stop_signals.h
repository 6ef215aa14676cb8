#pragma once

#include <csignal>

namespace tilomat {

// Ctrl+C (SIGINT) and SIGTERM, while this lives, only ask the batch to stop: it begins no more
// sources and lets those in progress finish, so that every tile is complete or absent and no
// temporary file is left. The process then ends by the signal, as it would have at once, so
// that a shell or job runner sees how it ended.
class StopSignals {
  public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    bool requested() const;
    // Ends the process by the signal that asked it to stop, if one did.
    void end_if_requested();

  private:
    struct sigaction saved_interrupt_ {
    }, saved_terminate_{};
};

}  // namespace tilomat
