// The one thread on which the desktop program talks to the keyboard.
//
// To post a job from the window's thread:
//
//     worker.Post(DeviceWorker::Kind::Part, this,
//                 [link] { return ReadSomething(*link); },   // runs on the worker
//                 [this](int result) { Show(result); });     // runs on this's thread
//
// Jobs run one after the other in the order posted. A job holds no lock when
// it starts, must not wait for the window, and hands its result back by
// value; `done` is dropped when its receiver is gone. A Whole job (Apply,
// restore, profile switch) changes the keyboard as a whole: while one is
// queued or running, busy() is true and the window disables the controls
// that would start another.
#pragma once

#include "gui/device/ThreadMailbox.h"

#include <QObject>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <type_traits>

namespace t740 {

class DeviceWorker : public QObject {
    Q_OBJECT
public:
    enum class Kind { Part, Whole };

    explicit DeviceWorker(QObject* parent = nullptr);
    ~DeviceWorker() override;

    template <typename Work, typename Done>
    void Post(Kind kind, QObject* receiver, Work work, Done done) {
        using Result = std::invoke_result_t<Work&>;
        Enqueue(kind,
                [receiver = QPointer<QObject>(receiver), work = std::move(work),
                 done = std::move(done)]() mutable -> std::function<void()> {
                    auto result = std::make_shared<Result>(work());
                    return [receiver, done = std::move(done), result]() mutable {
                        if (receiver) done(std::move(*result));
                    };
                });
    }
    template <typename Work> void Post(Kind kind, Work work) {
        Enqueue(kind, [work = std::move(work)]() mutable -> std::function<void()> {
            work();
            return {};
        });
    }

    // Runs work on the worker after the jobs posted before it, and returns
    // once it ran. For threads other than the window's (the connection
    // worker); on the worker itself it runs at once.
    void RunAndWait(const std::function<void()>& work);

    bool Busy() const { return whole_ > 0; }
    bool Idle() const { return pending_ == 0; }
    bool OnWorkerThread() const { return QThread::currentThread() == &thread_; }

    // Runs the jobs posted so far, then ends the thread; jobs posted later
    // are dropped. Waits at most `limitMs` for the job under way.
    void Stop(unsigned long limitMs = 10000);

signals:
    // A Whole job was posted with none before it, or the last one ended.
    void busyChanged(bool busy);
    // A job's result was handed back (on the window's thread).
    void jobDone();

private:
    using Job = std::function<std::function<void()>()>;
    void Enqueue(Kind kind, Job job);
    void Finished(Kind kind, const std::function<void()>& deliver);

    QThread thread_;
    ThreadMailbox* jobs_ = nullptr;    // lives on thread_: the jobs
    ThreadMailbox* results_ = nullptr; // lives on this one's thread
    std::atomic<int> whole_{0};
    std::atomic<int> pending_{0};
    std::atomic<bool> stopped_{false};
};

} // namespace t740
