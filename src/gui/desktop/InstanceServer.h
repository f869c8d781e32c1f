// The running instance's end of the instance socket: takes connections on
// the event loop, drops those of other users and anything that is not one
// whole request, hands each request to the handler and answers once the
// handler has returned.
#pragma once

#include "gui/desktop/SingleInstance.h"

#include <QObject>
#include <functional>
#include <sys/types.h>

class QSocketNotifier;

namespace t740 {

class InstanceServer : public QObject {
    Q_OBJECT
public:
    // True when the request was acted on (its guard value was right).
    using Handler = std::function<bool(const InstanceMessage&)>;

    // listenFd stays owned by the caller (the instance lock).
    InstanceServer(int listenFd, Handler handler, QObject* parent = nullptr);
    ~InstanceServer() override;

    // Connections from processes of this uid only; the process's own by default.
    void SetAllowedUid(uid_t uid) { allowedUid_ = uid; }
    // Takes no further connections; a request being handled is still answered.
    void Stop();

    // A request must arrive whole within this time of connecting.
    static constexpr int kRequestTimeoutMs = 2000;

private:
    void Accept();

    QSocketNotifier* listener_ = nullptr;
    Handler handler_;
    uid_t allowedUid_;
};

} // namespace t740
