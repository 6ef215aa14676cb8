#pragma once

#include <QPointer>
#include <QWidget>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <vector>

namespace tilomat {

// One update asked for by another thread: finished once the window has been painted, or once it
// no longer can be (hidden, gone).
class PaintWait {
  public:
    void finish();
    // Returns when finished, or earlier when token is stopped.
    void wait(const std::stop_token& token);

  private:
    std::mutex mutex_;
    std::condition_variable_any finished_;
    bool done_ = false;
};

// What other threads reach a window's widget through. A Window makes its link once and never
// replaces it, so any thread may copy it; the fields are touched on the GUI thread only.
struct PaintLink {
    QPointer<QWidget> widget;
    std::vector<std::shared_ptr<PaintWait>> waiting;

    void finish_waiting();
};

bool on_gui_thread();
// Runs work on the GUI thread once it gets back to its event loop.
void post_to_gui(std::function<void()> work);

}  // namespace tilomat
