// Device work the window asks for, run away from the window's thread: the
// window posts a job and hears its result back on its own thread. Jobs run
// one after the other in the order posted.
#pragma once

#include <QObject>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace t740 {

class DeviceLink;

class DeviceJobs {
public:
    // Runs on the worker; returns a device result code.
    using Job = std::function<int(DeviceLink&)>;
    // Runs on the window's thread with the job's result.
    using Done = std::function<void(int result)>;

    virtual ~DeviceJobs() = default;
    virtual void Post(Job job, Done done) = 0;
};

// One thread of its own over the window's link. Each job holds the per-user
// transfer lock, so another program's transfer is never cut into. Results
// are handed to `receiver`'s thread; the receiver outlives this object, and
// results still queued when it goes are dropped with it.
class JobThread final : public DeviceJobs {
public:
    JobThread(DeviceLink& link, QObject& receiver);
    ~JobThread() override; // finishes the jobs posted, then ends

    void Post(Job job, Done done) override;
    // True while no job waits or runs (for tests and shutdown).
    bool Idle() const;

private:
    void Run();

    DeviceLink& link_;
    QObject& receiver_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<Job, Done>> queue_;
    bool running_ = false;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace t740
