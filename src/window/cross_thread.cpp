/*
 * Lets another thread sleep until the GUI thread is done with its repaint, and queues work for the
 * GUI thread's event loop.
 */
#include "window/cross_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace tilomat {

void PaintWait::finish() {
    std::lock_guard lock(mutex_);
    done_ = true;
    finished_.notify_all();
}

void PaintWait::wait(const std::stop_token& token) {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, token, [this] { return done_; });
}

void PaintLink::finish_waiting() {
    // The list is emptied before the first waiter is woken, so each wait is finished once and a
    // repeated call finds nothing.
    for (const std::shared_ptr<PaintWait>& wait : std::exchange(waiting, {}))
        wait->finish();
}

bool on_gui_thread() {
    const QCoreApplication* application = QCoreApplication::instance();
    // With no application object there is no GUI thread to compare with, so the calling thread
    // counts as it.
    return application == nullptr || QThread::currentThread() == application->thread();
}

void post_to_gui(std::function<void()> work) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

}  // namespace tilomat
