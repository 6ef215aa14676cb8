/*
 * Test helpers around a window's handler chain and Qt's event loop. A fixture owns the probes,
 * hands their addresses to the windows as handler data, and each probe logs what reaches it. Tests
 * then read the log whole, filtered or as counts, after waiting on a condition or queueing work
 * for a nested loop.
 */
#include "window_test_support.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <ostream>

namespace tilomat {
void PrintTo(WindowEvent event, std::ostream* out) {
    *out << "event " << static_cast<int>(event);
}
}  // namespace tilomat

namespace tilomat::testing {

std::vector<WindowEvent> Probe::events() const {
    std::vector<WindowEvent> events;
    for (const Seen& s : seen)
        events.push_back(s.event);
    return events;
}

std::vector<WindowEvent> Probe::events(std::initializer_list<WindowEvent> wanted) const {
    std::vector<WindowEvent> events;
    for (const Seen& s : seen) {
        if (std::find(wanted.begin(), wanted.end(), s.event) != wanted.end()) {
            events.push_back(s.event);
        }
    }
    return events;
}

int Probe::count(WindowEvent event) const {
    int n = 0;
    for (const Seen& s : seen)
        n += s.event == event ? 1 : 0;
    return n;
}

int32_t probe_handler(Window& window, void* data, WindowEvent event, intptr_t arg) {
    auto* probe = static_cast<Probe*>(data);
    // Logged before the answer runs, so events the answer itself raises come later in the log.
    probe->seen.push_back({event, arg});
    return probe->answer ? probe->answer(window, event, arg) : 0;
}

void GuiTest::TearDown() {
    // A null receiver flushes the deferred deletions of all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

Probe& GuiTest::add_probe(Window& window) {
    // A list never moves its elements, so addresses already given to windows survive further
    // additions.
    Probe& probe = probes_.emplace_back();
    window.add_handler(probe_handler, &probe);
    return probe;
}

bool eventually(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, 5000);
}

void when_running(std::function<void()> work) {
    QTimer::singleShot(0, std::move(work));
}

QImage render(Window& window, const QRect& region, QColor fill) {
    QWidget* widget = window.widget();
    // The image has the widget's full size, so image and widget coordinates agree even for a small
    // region.
    QImage image(widget->size(), QImage::Format_RGB32);
    image.fill(fill);
    // Qt puts the region's corner at the offset given: keep it where it is in the window.
    widget->render(&image, region.topLeft(), QRegion(region), QWidget::DrawChildren);
    return image;
}

}  // namespace tilomat::testing
