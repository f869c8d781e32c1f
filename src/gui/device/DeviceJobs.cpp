/*
 * Hands the panel's jobs to the device worker: a keyboard job runs only under the per-user
 * transfer lock, and each result reaches its callback only when one was given.
 */
#include "gui/device/DeviceJobs.h"

#include "core/device/Result.h"
#include "core/device/TransferLock.h"
#include "gui/device/DeviceWorker.h"

#include <chrono>

namespace t740 {

namespace {
// Another program's transfer (t740ctl) is waited for this long.
constexpr std::chrono::seconds kTransferWait{30};
} // namespace

WorkerJobs::WorkerJobs(DeviceWorker& worker, DeviceLink& link, QObject& receiver)
    : worker_(worker), link_(link), receiver_(&receiver) {}

void WorkerJobs::Post(Job job, Done done) {
    worker_.Post(
        DeviceWorker::Kind::Part, receiver_.data(),
        [&link = link_, job = std::move(job)] {
            const TransferLock transfer(kTransferWait);
            // A lock not got within kTransferWait gives kResultBusy, and the job never touches the
            // keyboard.
            return transfer.Held() ? job(link) : kResultBusy;
        },
        [done = std::move(done)](DeviceResult result) {
            if (done) done(result);
        });
}

void WorkerJobs::PostFileWork(FileJob job, FileDone done) {
    worker_.Post(
        DeviceWorker::Kind::Part, receiver_.data(), [job = std::move(job)] { return job(); },
        [done = std::move(done)](bool result) {
            // An empty FileDone is allowed: the job still runs, and its result is dropped.
            if (done) done(result);
        });
}

} // namespace t740
