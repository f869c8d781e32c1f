// Device work the lighting panel asks for, run away from the window's thread:
// the panel posts a job and hears its result back on the window's thread.
// Jobs run one after the other in the order posted.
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

    virtual ~DeviceJobs() = default;
    virtual void Post(Job job, Done done) = 0;
};

// The jobs go to the session's device worker, behind whatever it runs
// already. Each holds the per-user transfer lock, so another program's
// transfer is never cut into. Results are dropped once `receiver` is gone.
class WorkerJobs final : public DeviceJobs {
public:
    WorkerJobs(DeviceWorker& worker, DeviceLink& link, QObject& receiver);
    void Post(Job job, Done done) override;

private:
    DeviceWorker& worker_;
    DeviceLink& link_;
    QPointer<QObject> receiver_;
};

} // namespace t740
