#include "gui/device/ThreadMailbox.h"

#include <QMetaObject>
#include <QThread>
#include <condition_variable>

namespace t740 {

ThreadMailbox::~ThreadMailbox() {
    // Taken, so that the calls other threads left go after their posting.
    std::deque<std::function<void()>> left;
    const std::lock_guard lock(mutex_);
    left.swap(calls_);
}

void ThreadMailbox::Post(std::function<void()> call) {
    // One wake per call, as a queued call has: a call that runs a nested
    // loop (a message box) lets the ones after it run as Qt's would. By name: a
    // functor would be built here and read there, out of ThreadSanitizer's
    // sight again. Under the lock, as a wake posted earlier may run this
    // call at once, and the call may end the mailbox's thread and with it
    // the mailbox.
    const std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
    QMetaObject::invokeMethod(this, "RunNext", Qt::QueuedConnection);
}

void ThreadMailbox::PostAndWait(const std::function<void()>& call) {
    if (QThread::currentThread() == thread()) return call();
    std::mutex m;
    std::condition_variable ran;
    bool done = false;
    Post([&] {
        call();
        const std::lock_guard lock(m);
        done = true;
        ran.notify_all();
    });
    std::unique_lock lock(m);
    ran.wait(lock, [&] { return done; });
}

void ThreadMailbox::RunNext() {
    std::function<void()> call;
    {
        const std::lock_guard lock(mutex_);
        if (calls_.empty()) return;
        call = std::move(calls_.front());
        calls_.pop_front();
    }
    call();
}

} // namespace t740
