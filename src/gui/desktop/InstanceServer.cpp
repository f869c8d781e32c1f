#include "gui/desktop/InstanceServer.h"

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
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
    // The request, the token's length, the token (a token request only).
    enum class Part { Header, Length, Token };

    void Read() {
        for (;;) {
            // One byte more than the part still missing, when nothing may
            // follow it before the answer: more is not a request. The token
            // follows its length at once.
            uint8_t chunk[kMaxActivationTokenSize + 1];
            const size_t missing = need_ - bytes_.size() + (part_ == Part::Length ? 0 : 1);
            const ssize_t n = read(fd_, chunk, std::min(sizeof chunk, missing));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            if (n <= 0) return Drop(); // closed before the request was whole
            bytes_.insert(bytes_.end(), chunk, chunk + n);
            if (bytes_.size() > need_) return Drop();
            if (bytes_.size() == need_ && !PartDone()) return;
        }
    }

    // A part of the request is whole; false once it was answered or dropped.
    bool PartDone() {
        switch (part_) {
        case Part::Header: {
            const auto message = DecodeInstanceMessage(bytes_);
            if (!message) {
                Drop();
                return false;
            }
            message_ = *message;
            if (message_.message != kOpenWithTokenMessage ||
                message_.guard != kOpenWithTokenGuard) {
                Answer();
                return false;
            }
            // The token follows once asked for.
            const uint8_t goOn[kInstanceReplySize] = {uint8_t(kInstanceReplyGoOn), 0, 0, 0};
            if (send(fd_, goOn, sizeof goOn, MSG_NOSIGNAL | MSG_DONTWAIT) != sizeof goOn) {
                Drop();
                return false;
            }
            Next(Part::Length, 2);
            return true;
        }
        case Part::Length: {
            const size_t size = size_t(bytes_[0]) | size_t(bytes_[1]) << 8;
            if (size == 0 || size > kMaxActivationTokenSize) {
                Drop();
                return false;
            }
            Next(Part::Token, size);
            return true;
        }
        case Part::Token:
            message_.token.assign(bytes_.begin(), bytes_.end());
            if (!ValidActivationToken(message_.token)) {
                Drop();
                return false;
            }
            Answer();
            return false;
        }
        Drop();
        return false;
    }

    void Next(Part part, size_t need) {
        part_ = part;
        need_ = need;
        bytes_.clear();
        deadline_.start(InstanceServer::kRequestTimeoutMs);
    }

    void Answer() {
        notifier_.setEnabled(false);
        deadline_.stop();
        // The handler may run a dialog of its own; the peer waits meanwhile.
        const bool handled = handler_(message_);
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
    Part part_ = Part::Header;
    size_t need_ = kInstanceMessageSize;
    std::vector<uint8_t> bytes_;
    InstanceMessage message_;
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
