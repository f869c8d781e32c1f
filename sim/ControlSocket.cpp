/*
 * Runs a per-user Unix stream socket on which each connection carries one command line and gets
 * one reply, and sends such lines as a client. Start claims the path: it refuses a live socket or
 * any other file there and replaces a stale socket. A thread then waits in Serve on both the
 * listening socket and an eventfd, and answers clients one at a time through Answer, which checks
 * the peer's uid, reads one line under a timeout and writes back the handler's text. The
 * destructor signals the eventfd, joins the thread and removes the socket file only if its inode
 * is unchanged.
 */
#include "sim/ControlSocket.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace t740::sim {

namespace {

constexpr size_t kMaxLine = 4096;
constexpr int kClientTimeoutMs = 2000; // a client that stalls cannot hold the keyboard

std::string Reason(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// sun_path needs room for the terminating zero, so a path as long as the array is refused; the
// copy includes that zero.
bool Fill(sockaddr_un& address, const std::string& path, std::string* error) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        if (error) *error = "the socket path " + path + " is too long";
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

int Connect(const std::string& path, std::string* error) {
    sockaddr_un address;
    if (!Fill(address, path, error)) return -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (error) *error = Reason("socket");
        return -1;
    }
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (error) *error = Reason(path);
        close(fd);
        return -1;
    }
    return fd;
}

// Sends until all of text is out, retrying after a signal interrupt; MSG_NOSIGNAL turns a closed
// peer into a false return instead of SIGPIPE.
bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// A folder only this user can use: created 0700 if missing, refused when it
// is a link, another user's, or open to others.
bool PrivateFolder(const std::string& folder, std::string* error) {
    // An existing entry is accepted here and checked below; lstat makes a symlink fail the
    // directory test.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        if (error) *error = Reason("cannot create " + folder);
        return false;
    }
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & 077)) {
        if (error) *error = folder + " is not a private folder of this user";
        return false;
    }
    return true;
}

} // namespace

std::string DefaultControlSocketPath(std::string* error) {
    // A path set in the environment is used as given, with no check of its folder.
    if (const char* chosen = std::getenv("T740LMX_SIM_SOCKET"); chosen && *chosen) return chosen;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        struct stat st {};
        if (stat(runtime, &st) == 0 && S_ISDIR(st.st_mode))
            return std::string(runtime) + "/t740lmx-sim.sock";
    }
    const std::string folder = "/tmp/t740lmx-sim-" + std::to_string(getuid());
    if (!PrivateFolder(folder, error)) return {};
    return folder + "/sim.sock";
}

std::unique_ptr<ControlServer> ControlServer::Start(const std::string& path, Handler handler,
                                                    std::string* error) {
    sockaddr_un address;
    if (!Fill(address, path, error)) return nullptr;
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            if (error) *error = path + " exists and is not a socket";
            return nullptr;
        }
        std::string ignored;
        // A socket that accepts a connection belongs to a running server; one that refuses is
        // taken as stale.
        const int live = Connect(path, &ignored);
        if (live >= 0) {
            close(live);
            if (error) *error = "another simulated keyboard answers on " + path;
            return nullptr;
        }
        unlink(path.c_str()); // left behind by a simulator that ended without cleaning up
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (error) *error = Reason("socket");
        return nullptr;
    }
    // Owner-only; until the chmod the default mode denies others the write
    // access a connect needs, and the peer's uid is checked on every accept.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        chmod(path.c_str(), 0600) != 0 || listen(fd, 4) != 0) {
        if (error) *error = Reason("cannot listen on " + path);
        close(fd);
        return nullptr;
    }
    // When the eventfd could not be made no thread was started; returning nullptr destroys the
    // server, whose destructor closes the listening socket and removes the file.
    std::unique_ptr<ControlServer> server(new ControlServer(path, fd, std::move(handler)));
    if (server->stop_ < 0) {
        if (error) *error = Reason("eventfd");
        return nullptr;
    }
    return server;
}

ControlServer::ControlServer(std::string path, int listenFd, Handler handler)
    : path_(std::move(path)), listen_(listenFd), stop_(eventfd(0, EFD_CLOEXEC)),
      handler_(std::move(handler)) {
    struct stat st {};
    // Recorded right after bind, so the destructor can tell this socket from one another simulator
    // later placed at the same path.
    if (lstat(path_.c_str(), &st) == 0) inode_ = st.st_ino;
    if (stop_ >= 0) thread_ = std::thread(&ControlServer::Serve, this);
}

ControlServer::~ControlServer() {
    if (thread_.joinable()) {
        const uint64_t one = 1;
        // The eventfd write wakes the poll in Serve; without it join would wait forever.
        if (write(stop_, &one, sizeof one) < 0) std::abort();
        thread_.join();
    }
    close(listen_);
    if (stop_ >= 0) close(stop_);
    // Remove the socket only if it is still ours.
    struct stat st {};
    if (lstat(path_.c_str(), &st) == 0 && st.st_ino == inode_) unlink(path_.c_str());
}

void ControlServer::Serve() {
    for (;;) {
        // The stop descriptor is checked first, so a pending stop wins over a waiting client.
        pollfd fds[2] = {{stop_, POLLIN, 0}, {listen_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[0].revents) return;
        const int client = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        // A failed accept is retried by polling again rather than ending the server.
        if (client < 0) continue;
        Answer(client);
        close(client);
    }
}

void ControlServer::Answer(int client) {
    ucred peer{};
    socklen_t size = sizeof peer;
    // Connections from another uid are closed without a reply.
    if (getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != getuid())
        return;
    std::string line;
    char buffer[512];
    // Reads until a newline or until the line exceeds kMaxLine, each wait limited to
    // kClientTimeoutMs; a timeout drops the client, while end of stream still gets the line
    // answered. E.g. 4096 bytes without a newline allow one more read, and any further byte makes
    // it too long.
    while (line.find('\n') == std::string::npos && line.size() <= kMaxLine) {
        pollfd p{client, POLLIN, 0};
        if (poll(&p, 1, kClientTimeoutMs) <= 0) return;
        const ssize_t n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        line.append(buffer, size_t(n));
    }
    if (line.size() > kMaxLine) {
        WriteAll(client, "error: the command is too long\n");
        return;
    }
    if (const size_t end = line.find('\n'); end != std::string::npos) line.resize(end);
    // The send timeout keeps a client that does not read its reply from holding the serving
    // thread.
    timeval timeout{kClientTimeoutMs / 1000, 0};
    setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    WriteAll(client, handler_(line));
}

bool SendControlCommand(const std::string& path, const std::string& line, std::string& reply,
                        std::string* error) {
    const int fd = Connect(path, error);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, line + "\n");
    // Shutting the write side ends the request for the server while the reply stays readable until
    // the server closes.
    shutdown(fd, SHUT_WR);
    reply.clear();
    char buffer[4096];
    for (;;) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        reply.append(buffer, size_t(n));
    }
    close(fd);
    // An empty reply is treated as no answer even when the send succeeded.
    if (!ok || reply.empty()) {
        if (error) *error = "the simulated keyboard at " + path + " did not answer";
        return false;
    }
    return true;
}

} // namespace t740::sim
