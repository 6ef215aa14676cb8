#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRect>
#include <functional>
#include <list>
#include <vector>

#include "support/test_support.h"
#include "window/window.h"

namespace tilomat {
void PrintTo(WindowEvent event, std::ostream* out);
}

namespace tilomat::testing {

// Records the events a window raises, with their arguments, and answers as told (0 unless told).
struct Probe {
    struct Seen {
        WindowEvent event;
        intptr_t arg;
    };
    std::vector<Seen> seen;
    std::function<int32_t(Window&, WindowEvent, intptr_t)> answer;

    std::vector<WindowEvent> events() const;
    // The events among wanted, in the order they came.
    std::vector<WindowEvent> events(std::initializer_list<WindowEvent> wanted) const;
    int count(WindowEvent event) const;
};

int32_t probe_handler(Window& window, void* probe, WindowEvent event, intptr_t arg);

// Error boxes go to a recorder, and widgets whose deletion the framework left to the event loop
// are gone before the next test.
class GuiTest : public ::testing::Test {
  protected:
    void TearDown() override;

    // A probe on the window's chain that outlives every window of the test.
    Probe& add_probe(Window& window);

    ShownBoxes boxes;

  private:
    std::list<Probe> probes_;
};

// Processes events until condition holds, for at most five seconds; whether it came to hold.
// (Qt's own QTRY macros report to Qt's test framework, which GoogleTest does not hear.)
bool eventually(const std::function<bool()>& condition);

// Runs work once control is back in an event loop: the modal run or dialog the test starts next.
void when_running(std::function<void()> work);

// What the window shows in region, painted over an image filled with fill: pixels nothing
// painted keep it.
QImage render(Window& window, const QRect& region, QColor fill);

}  // namespace tilomat::testing
