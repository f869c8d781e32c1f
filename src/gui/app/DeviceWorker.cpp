#include "gui/app/DeviceWorker.h"

#include <QDeadlineTimer>
#include <QMetaObject>

namespace t740 {

DeviceWorker::DeviceWorker(QObject* parent) : QObject(parent) {
    thread_.setObjectName(QStringLiteral("t740 device"));
    jobs_ = new QObject;
    jobs_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, jobs_, &QObject::deleteLater);
    thread_.start();
}

DeviceWorker::~DeviceWorker() {
    Stop();
}

void DeviceWorker::Enqueue(Kind kind, Job job) {
    if (stopped_) return;
    ++pending_;
    if (kind == Kind::Whole && whole_++ == 0) emit busyChanged(true);
    QMetaObject::invokeMethod(
        jobs_,
        [this, kind, job = std::move(job)]() mutable {
            std::function<void()> deliver = job();
            // Handed back through this object, which lives on the window's
            // thread: once it is gone nothing is delivered.
            QMetaObject::invokeMethod(
                this, [this, kind, deliver = std::move(deliver)] { Finished(kind, deliver); },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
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
    QMetaObject::invokeMethod(jobs_, work, Qt::BlockingQueuedConnection);
}

void DeviceWorker::Stop(unsigned long limitMs) {
    if (stopped_.exchange(true)) return;
    // Queued after every job posted so far, so they run first.
    QMetaObject::invokeMethod(
        jobs_, [this] { thread_.quit(); }, Qt::QueuedConnection);
    if (!thread_.wait(QDeadlineTimer(qint64(limitMs)))) {
        // A job that does not end (a keyboard that never answers cannot do
        // that: each exchange gives up after three tries) is left behind.
        thread_.quit();
        thread_.wait(QDeadlineTimer(qint64(limitMs)));
    }
}

} // namespace t740
