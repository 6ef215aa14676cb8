/*
 * Runs nested Qt event loops and counts the events being handled, so that collected errors are
 * reported when a loop's outermost event ends. run_message_loop registers its loop through a
 * LoopFrame, post_quit exits the innermost registered one, and EventScope keeps both counts. They
 * all share the one LoopState.
 */
#include "window/message_loop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <optional>
#include <vector>

#include "window/event_scope.h"

namespace tilomat {

namespace {

struct LoopState {
    std::vector<QEventLoop*> loops;
    // Events being handled since the innermost loop started, and in all loops together.
    int32_t depth_in_loop = 0;
    int32_t depth_total = 0;
    std::optional<int32_t> pending_quit;
};

LoopState& state() {
    static LoopState instance;
    return instance;
}

// A loop in progress: the events it handles are the outermost ones for reporting.
class LoopFrame {
  public:
    // A handler at depth 1 that starts a loop gets 0 here, so an event in the new loop counts 0,
    // 1, 0 and reports at once; the destructor puts the 1 back.
    explicit LoopFrame(QEventLoop* loop) : saved_depth_(state().depth_in_loop) {
        state().loops.push_back(loop);
        state().depth_in_loop = 0;
    }
    ~LoopFrame() {
        state().loops.pop_back();
        state().depth_in_loop = saved_depth_;
    }
    LoopFrame(const LoopFrame&) = delete;
    LoopFrame& operator=(const LoopFrame&) = delete;

  private:
    int32_t saved_depth_;
};

}  // namespace

EventScope::EventScope() {
    ++state().depth_in_loop;
    ++state().depth_total;
}

EventScope::~EventScope() {
    --state().depth_total;
    if (--state().depth_in_loop == 0) error_collector().report();
}

bool events_in_progress() {
    return state().depth_total > 0;
}

int32_t run_message_loop() {
    // Taken out as it is read, so an early quit ends one loop only.
    if (auto code = state().pending_quit) {
        state().pending_quit.reset();
        return *code;
    }
    QEventLoop loop;
    LoopFrame frame(&loop);
    return loop.exec();
}

void pump_message() {
    QCoreApplication::processEvents();
}

void post_quit(int32_t code) {
    if (state().loops.empty()) {
        state().pending_quit = code;
    } else {
        state().loops.back()->exit(code);
    }
}

}  // namespace tilomat
