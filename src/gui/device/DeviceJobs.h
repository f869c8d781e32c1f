// Device work the lighting panel asks for, run away from the window's thread:
// the panel posts a job and hears its result back on the window's thread.
// Jobs run one after the other in the order posted, the keyboard's and the
// disk's alike.
#pragma once

#include "core/device/Result.h"

#include <QPointer>
#include <functional>

class QObject;

namespace t740 {

class DeviceLink;
class DeviceWorker;

class DeviceJobs {
public:
    // Runs on the worker.
    using Job = std::function<DeviceResult(DeviceLink&)>;
    // Runs on the window's thread with the job's result.
    using Done = std::function<void(DeviceResult result)>;
    // Disk work (the panel's files): runs on the worker without the
    // keyboard; true when it did what it was for.
    using FileJob = std::function<bool()>;
    using FileDone = std::function<void(bool done)>;

    virtual ~DeviceJobs() = default;
    virtual void Post(Job job, Done done) = 0;
    virtual void PostFileWork(FileJob job, FileDone done) = 0;
};

// The jobs go to the session's device worker, behind whatever it runs
// already. Each keyboard job holds the per-user transfer lock, so another
// program's transfer is never cut into; file work takes no lock, as it
// never waited for one. Results are dropped once `receiver` is gone.
class WorkerJobs final : public DeviceJobs {
public:
    WorkerJobs(DeviceWorker& worker, DeviceLink& link, QObject& receiver);
    void Post(Job job, Done done) override;
    void PostFileWork(FileJob job, FileDone done) override;

private:
    DeviceWorker& worker_;
    DeviceLink& link_;
    QPointer<QObject> receiver_;
};

} // namespace t740
