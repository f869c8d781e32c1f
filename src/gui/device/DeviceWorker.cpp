#include "gui/device/DeviceWorker.h"

#include <QDeadlineTimer>

namespace t740 {

DeviceWorker::DeviceWorker(QObject* parent) : QObject(parent) {
    thread_.setObjectName(QStringLiteral("t740 device"));
    jobs_ = new ThreadMailbox;
    jobs_->moveToThread(&thread_);
    results_ = new ThreadMailbox(this);
    thread_.start();
}

DeviceWorker::~DeviceWorker() {
    Stop();
}

void DeviceWorker::Enqueue(Kind kind, Job job) {
    if (stopped_) return;
    ++pending_;
    if (kind == Kind::Whole && whole_++ == 0) emit busyChanged(true);
    jobs_->Post([this, kind, job = std::move(job)]() mutable {
        std::function<void()> deliver = job();
        // Handed back through this object's mailbox, which lives on the
        // window's thread: once it is gone nothing is delivered.
        results_->Post([this, kind, deliver = std::move(deliver)] { Finished(kind, deliver); });
    });
}

void DeviceWorker::Finished(Kind kind, const std::function<void()>& deliver) {
    // The job no longer counts when its result arrives, so the receiver may
    // start the next one (or the exit that waited for it).
    --pending_;
    // Not busy before the result is handed on: a message it shows does not
    // have the progress picture turning behind it. A whole job the receiver
    // posts makes it busy again.
    if (kind == Kind::Whole && --whole_ == 0) emit busyChanged(false);
    if (deliver) deliver();
    emit jobDone();
}

void DeviceWorker::RunAndWait(const std::function<void()>& work) {
    if (OnWorkerThread() || stopped_) {
        if (!stopped_) work();
        return;
    }
    jobs_->PostAndWait(work);
}

void DeviceWorker::Stop(unsigned long limitMs) {
    if (stopped_.exchange(true)) return;
    // Queued after every job posted so far, so they run first.
    jobs_->Post([this] { thread_.quit(); });
    if (!thread_.wait(QDeadlineTimer(qint64(limitMs)))) {
        // A job that does not end (a keyboard that never answers cannot do
        // that: each exchange gives up after three tries) is left behind,
        // with its mailbox.
        thread_.quit();
        if (!thread_.wait(QDeadlineTimer(qint64(limitMs)))) return;
    }
    // The thread is gone. Its mailbox goes here rather than there: the
    // mailbox's lock, which the thread took last, then orders everything it
    // did before what this thread does next, in ThreadSanitizer's view too.
    delete jobs_;
    jobs_ = nullptr;
}

} // namespace t740
