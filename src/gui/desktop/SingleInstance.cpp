/*
 * Holds the pieces of the instance protocol that both ends share: the fixed 12-byte request
 * encoding, the lock that makes one process the running instance, and the client side that
 * connects, checks the peer's uid and exchanges a request and its answer. TryClaim takes the flock
 * before it touches the socket path, so only the lock holder replaces or removes the socket file.
 */
#include "gui/desktop/SingleInstance.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace t740 {

namespace fs = std::filesystem;

namespace {

constexpr uint8_t kMagic[4] = {'T', '7', 'I', 'M'};

// Little-endian: 0x5350 is written as 50 53 00 00, the order GetU32 reads back.
void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

uint32_t GetU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Reads errno, so it must run before any other call that could change it; the callers close
// descriptors only afterwards.
void SetError(std::string* error, const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
}

bool MakeAddress(const fs::path& path, sockaddr_un& address, std::string* error) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const std::string p = path.string();
    // The path must leave room for the terminating NUL copied below, so a path exactly as long as
    // sun_path is refused too.
    if (p.size() >= sizeof address.sun_path) {
        if (error) *error = "the socket path " + p + " is too long";
        return false;
    }
    std::memcpy(address.sun_path, p.c_str(), p.size() + 1);
    return true;
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        // MSG_NOSIGNAL makes a write to a closed peer fail with EPIPE instead of raising SIGPIPE,
        // which lets ExchangeWithInstance look at errno.
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool ReadAll(int fd, uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = read(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

} // namespace

bool ValidActivationToken(std::string_view token) {
    if (token.empty() || token.size() > kMaxActivationTokenSize) return false;
    // Only 0x21 to 0x7e pass: a space, control characters and any byte above 0x7e are refused,
    // whether char is signed or not.
    for (const char c : token)
        if (c < 0x21 || c > 0x7e) return false;
    return true;
}

std::array<uint8_t, kInstanceMessageSize> EncodeInstanceMessage(const InstanceMessage& m) {
    std::array<uint8_t, kInstanceMessageSize> out{};
    std::memcpy(out.data(), kMagic, 4);
    PutU32(out.data() + 4, m.message);
    PutU32(out.data() + 8, m.guard);
    return out;
}

std::optional<InstanceMessage> DecodeInstanceMessage(std::span<const uint8_t> bytes) {
    if (bytes.size() != kInstanceMessageSize || std::memcmp(bytes.data(), kMagic, 4) != 0)
        return std::nullopt;
    return InstanceMessage{GetU32(bytes.data() + 4), GetU32(bytes.data() + 8)};
}

InstancePaths InstancePaths::In(const fs::path& folder) {
    const std::string name = kInstanceMutexName;
    return {folder / (name + ".lock"), folder / (name + ".sock")};
}

std::optional<uid_t> PeerUid(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return std::nullopt;
    return peer.uid;
}

InstanceLock::InstanceLock(fs::path folder) : paths_(InstancePaths::In(folder)) {}

InstanceLock::~InstanceLock() {
    Release();
}

InstanceLock::Claim InstanceLock::TryClaim(std::string* error) {
    if (Held()) return Claim::Ours;
    // O_NOFOLLOW refuses a symbolic link at the lock path rather than opening its target.
    const int fd =
        open(paths_.lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (fd < 0) {
        SetError(error, paths_.lock.string());
        return Claim::Failed;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // EWOULDBLOCK from the non-blocking flock means another process holds the lock; any other
        // error is a failure with its reason.
        const bool taken = errno == EWOULDBLOCK;
        if (!taken) SetError(error, "locking " + paths_.lock.string());
        close(fd);
        return taken ? Claim::Taken : Claim::Failed;
    }

    // The lock is ours, so a socket file still there was left by an
    // instance that ended without removing it: take its place.
    struct stat st {};
    if (lstat(paths_.socket.c_str(), &st) == 0) {
        // lstat does not follow links, so anything at the socket path that is not itself a socket,
        // a link included, is refused rather than removed.
        if (!S_ISSOCK(st.st_mode)) {
            if (error) *error = paths_.socket.string() + " exists and is not a socket";
            close(fd);
            return Claim::Failed;
        }
        unlink(paths_.socket.c_str());
    }
    // Bound and listening under a name of its own first, then renamed into
    // place: whoever sees the socket can connect to it.
    const fs::path fresh = paths_.socket.string() + "." + std::to_string(getpid());
    unlink(fresh.c_str());
    sockaddr_un address{};
    if (!MakeAddress(fresh, address, error)) {
        close(fd);
        return Claim::Failed;
    }
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0) {
        SetError(error, "socket");
        close(fd);
        return Claim::Failed;
    }
    // Nobody else may connect, not even between bind and chmod. Start-up runs
    // this before any other thread exists, so the process-wide umask is ours.
    const mode_t old = umask(0177);
    const bool bound = bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    umask(old);
    // Any failing step stops the chain; rename then replaces the path atomically, so a connecting
    // client finds either no socket or a listening one.
    if (!bound || chmod(fresh.c_str(), 0600) != 0 || listen(s, 8) != 0 ||
        rename(fresh.c_str(), paths_.socket.c_str()) != 0) {
        SetError(error, paths_.socket.string());
        close(s);
        unlink(fresh.c_str());
        close(fd);
        return Claim::Failed;
    }
    // Stored only on success, so after any failure Held stays false and Release has nothing to
    // undo.
    lockFd_ = fd;
    listenFd_ = s;
    return Claim::Ours;
}

void InstanceLock::Release() {
    // The socket file is removed before the lock is let go, so a process that claims the lock next
    // cannot lose its fresh socket to this unlink.
    if (listenFd_ >= 0) {
        close(listenFd_);
        listenFd_ = -1;
        unlink(paths_.socket.c_str());
    }
    if (lockFd_ >= 0) {
        close(lockFd_); // lets the lock go
        lockFd_ = -1;
    }
}

namespace {

SendResult SendOnce(const fs::path& folder, const InstanceMessage& m, std::string* error) {
    const fs::path path = InstancePaths::In(folder).socket;
    sockaddr_un address{};
    if (!MakeAddress(path, address, error)) return SendResult::Failed;
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        SetError(error, "socket");
        return SendResult::Failed;
    }
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{s};
    if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno == ENOENT || errno == ECONNREFUSED) return SendResult::NoInstance;
        SetError(error, "connecting to " + path.string());
        return SendResult::Failed;
    }
    // A socket some other user made in our place gets nothing from us.
    const std::optional<uid_t> peer = PeerUid(s);
    if (!peer || *peer != getuid()) {
        if (error) *error = path.string() + " belongs to another user";
        return SendResult::Failed;
    }
    return ExchangeWithInstance(s, m, error);
}

} // namespace

SendResult SendToRunningInstance(const fs::path& folder, const InstanceMessage& m,
                                 std::string* error) {
    // The token request is tried only for an open with a valid token; only an Ignored answer leads
    // to the plain retry, while Handled, NoInstance and Failed are returned at once.
    if (m.message == kOpenMessage && ValidActivationToken(m.token)) {
        const SendResult sent =
            SendOnce(folder, {kOpenWithTokenMessage, kOpenWithTokenGuard, m.token}, error);
        if (sent != SendResult::Ignored) return sent;
        // An instance from before tokens: it opens the window all the same.
    }
    return SendOnce(folder, {m.message, m.guard, {}}, error);
}

SendResult ExchangeWithInstance(int socket, const InstanceMessage& m, std::string* error) {
    const auto bytes = EncodeInstanceMessage(m);
    // A peer that closes before it has read the request (one that refuses
    // us) did not answer either: which of the two the write sees is a race.
    if (!WriteAll(socket, bytes.data(), bytes.size()) && errno != EPIPE && errno != ECONNRESET) {
        SetError(error, "writing to the running instance");
        return SendResult::Failed;
    }
    uint8_t reply[kInstanceReplySize];
    if (!ReadAll(socket, reply, sizeof reply)) {
        if (error) *error = "the running instance did not answer";
        return SendResult::Failed;
    }
    // Only a token request answered with kInstanceReplyGoOn sends the token; for any other request
    // that answer is not 1 and ends as Ignored.
    if (GetU32(reply) == kInstanceReplyGoOn && m.message == kOpenWithTokenMessage &&
        ValidActivationToken(m.token)) {
        // The length goes low byte first: a 300-byte token is preceded by 2C 01.
        std::vector<uint8_t> token{uint8_t(m.token.size()), uint8_t(m.token.size() >> 8)};
        token.insert(token.end(), m.token.begin(), m.token.end());
        if (!WriteAll(socket, token.data(), token.size()) ||
            !ReadAll(socket, reply, sizeof reply)) {
            if (error) *error = "the running instance did not answer";
            return SendResult::Failed;
        }
    }
    return GetU32(reply) == 1 ? SendResult::Handled : SendResult::Ignored;
}

} // namespace t740
