// Calls handed to the event loop of the thread a mailbox lives on, run there
// one per turn of the loop in the order posted, as Qt's queued calls are.
//
// Qt's own queued calls would do, but Qt's library is not built with
// ThreadSanitizer, which then cannot see that a call happens after what its
// poster did before posting it, and reports every hand-off between the
// window and the device threads as a race. Here the calls pass through a
// std::mutex it sees; Qt only wakes the loop, with a call that carries
// nothing.
#pragma once

#include <QObject>
#include <deque>
#include <functional>
#include <mutex>

namespace t740 {

class ThreadMailbox : public QObject {
    Q_OBJECT
public:
    explicit ThreadMailbox(QObject* parent = nullptr) : QObject(parent) {}
    ~ThreadMailbox() override;

    // From any thread. Calls still in the mailbox when it is destroyed, or
    // when its thread's loop has ended, are dropped.
    void Post(std::function<void()> call);
    // Runs call on the mailbox's thread after the calls posted before it
    // and returns once it ran; at once on that thread. The thread's loop
    // must be running.
    void PostAndWait(const std::function<void()>& call);

private slots:
    void RunNext();

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> calls_;
};

} // namespace t740
