#include "gui/desktop/InstanceServer.h"

#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace t740 {

namespace {

// One connection until its request is answered or dropped.
class Connection : public QObject {
public:
    Connection(int fd, InstanceServer::Handler handler, QObject* parent)
        : QObject(parent), fd_(fd), handler_(std::move(handler)),
          notifier_(fd, QSocketNotifier::Read, this) {
        connect(&notifier_, &QSocketNotifier::activated, this, [this] { Read(); });
        // A peer that never finishes its request is not waited for.
        deadline_.setSingleShot(true);
        connect(&deadline_, &QTimer::timeout, this, [this] { Drop(); });
        deadline_.start(InstanceServer::kRequestTimeoutMs);
    }
    ~Connection() override { Close(); }

private:
    void Read() {
        // One byte more than a request: a longer message is not one.
        uint8_t chunk[kInstanceMessageSize + 1];
        for (;;) {
            const ssize_t n = read(fd_, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            if (n <= 0) return Drop(); // closed before the request was whole
            bytes_.insert(bytes_.end(), chunk, chunk + n);
            if (bytes_.size() > kInstanceMessageSize) return Drop();
            if (bytes_.size() == kInstanceMessageSize) break;
        }
        notifier_.setEnabled(false);
        deadline_.stop();
        const auto message = DecodeInstanceMessage(bytes_);
        if (!message) return Drop();
        // The handler may run a dialog of its own; the peer waits meanwhile.
        const bool handled = handler_(*message);
        const uint8_t reply[kInstanceReplySize] = {uint8_t(handled ? 1 : 0), 0, 0, 0};
        send(fd_, reply, sizeof reply, MSG_NOSIGNAL | MSG_DONTWAIT);
        Drop();
    }

    void Drop() {
        notifier_.setEnabled(false);
        deadline_.stop();
        Close();
        deleteLater();
    }

    void Close() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

    int fd_;
    InstanceServer::Handler handler_;
    QSocketNotifier notifier_;
    QTimer deadline_;
    std::vector<uint8_t> bytes_;
};

} // namespace

InstanceServer::InstanceServer(int listenFd, Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)), allowedUid_(getuid()) {
    if (listenFd < 0) return;
    listener_ = new QSocketNotifier(listenFd, QSocketNotifier::Read, this);
    connect(listener_, &QSocketNotifier::activated, this, [this] { Accept(); });
}

InstanceServer::~InstanceServer() = default;

void InstanceServer::Stop() {
    if (!listener_) return;
    listener_->setEnabled(false);
    listener_->deleteLater();
    listener_ = nullptr;
}

void InstanceServer::Accept() {
    if (!listener_) return;
    for (;;) {
        const int fd =
            accept4(int(listener_->socket()), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return; // EAGAIN: nothing more waiting
        }
        const std::optional<uid_t> peer = PeerUid(fd);
        if (!peer || *peer != allowedUid_) {
            close(fd); // another user's process: refused unanswered
            continue;
        }
        new Connection(fd, handler_, this);
    }
}

} // namespace t740
