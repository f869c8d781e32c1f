/*
 * Runs posted device jobs one at a time on a thread of its own, in the order they were posted.
 * Each job runs only while the per-user transfer lock is held, waiting up to kTransferWait for it;
 * if the lock is not gained, the result is kResultBusy. The done callback is queued to the
 * receiver's thread. On destruction the worker empties its queue and then exits.
 */
#include "gui/lighting/DeviceJobs.h"

#include "core/device/Result.h"
#include "core/device/TransferLock.h"

#include <chrono>

namespace t740 {

namespace {
// Another program's transfer (t740ctl) is waited for this long.
constexpr std::chrono::seconds kTransferWait{30};
} // namespace

JobThread::JobThread(DeviceLink& link, QObject& receiver)
    : link_(link), receiver_(receiver), thread_([this] { Run(); }) {}

JobThread::~JobThread() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    // Run returns only once the queue is empty with stop_ set, so every job already posted runs
    // before the join ends.
    thread_.join();
}

void JobThread::Post(Job job, Done done) {
    {
        std::lock_guard lock(mutex_);
        queue_.emplace_back(std::move(job), std::move(done));
    }
    wake_.notify_all();
}

bool JobThread::Idle() const {
    std::lock_guard lock(mutex_);
    return queue_.empty() && !running_;
}

void JobThread::Run() {
    for (;;) {
        std::pair<Job, Done> next;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            // The wait ends with work queued or with stop_ set, so an empty queue here can only
            // mean stopping.
            if (queue_.empty()) return; // stopping, and nothing left to do
            next = std::move(queue_.front());
            queue_.pop_front();
            running_ = true;
        }
        // The result stays kResultBusy when the lock is not gained, and then the job is never run.
        int result = kResultBusy;
        {
            const TransferLock transfer(kTransferWait);
            if (transfer.Held()) result = next.first(link_);
        }
        if (next.second) {
            // Queued, so done runs on the receiver's thread and not on this worker.
            QMetaObject::invokeMethod(
                &receiver_, [done = std::move(next.second), result] { done(result); },
                Qt::QueuedConnection);
        }
        std::lock_guard lock(mutex_);
        // running_ is cleared only after the result is handed on, so Idle stays false until then.
        running_ = false;
    }
}

} // namespace t740
