// One instance per user: the lock, the socket and the requests between
// instances, with a client on a thread of its own while the running
// instance's event loop answers.
#include "gui/desktop/SingleInstance.h"

#include "gui/desktop/InstanceServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstring>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace t740;
namespace fs = std::filesystem;

namespace {

// Runs the event loop until the future is ready.
template <typename T> T Await(std::future<T>& f, int limitMs = 5000) {
    // The future is polled while the event loop runs in 10 ms slices, because the running instance
    // answers on this thread's loop. If the limit passes, the EXPECT fails, but f.get() still
    // blocks until the future is ready.
    QElapsedTimer t;
    t.start();
    while (f.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready &&
           t.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    EXPECT_EQ(f.wait_for(std::chrono::milliseconds(0)), std::future_status::ready);
    return f.get();
}

// A connection to the instance socket; -1 when nobody listens.
int Connect(const fs::path& socketPath) {
    // sun_path is zero-filled and copied with one byte to spare, so it always ends in a
    // terminator. A failed connect, whether to no file or to a file nobody listens on, closes the
    // socket and returns -1.
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, socketPath.c_str(), sizeof a.sun_path - 1);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return s;
    close(s);
    return -1;
}

// What comes back until the other end closes; closes the connection.
std::string ReadToEnd(int s) {
    std::string back;
    char buffer[16];
    // Reads in 16-byte pieces until end of stream or an error, then closes, so an empty result
    // means the other end closed without writing.
    for (ssize_t n; (n = read(s, buffer, sizeof buffer)) > 0;) back.append(buffer, size_t(n));
    close(s);
    return back;
}

// Connects and writes raw bytes; returns what came back before the close.
std::string Raw(const fs::path& socketPath, const std::string& bytes) {
    const int s = Connect(socketPath);
    if (s < 0) return "no connection";
    send(s, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    // Shutting the write side gives the server end of stream after the bytes, so the short and
    // oversized cases are not left waiting for more.
    shutdown(s, SHUT_WR); // all there is
    return ReadToEnd(s);
}

std::string Bytes(const InstanceMessage& m) {
    const auto b = EncodeInstanceMessage(m);
    return std::string(b.begin(), b.end());
}

class SingleInstance : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name includes the pid, so separate test processes do not share a lock or
        // socket; TearDown removes the whole folder.
        folder = fs::temp_directory_path() / ("t740-instance-" + std::to_string(getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // The running instance: holds the lock and answers with `handler`.
    void Run(InstanceServer::Handler handler) {
        // The lock must be claimed first, because the server answers on the lock's listening
        // descriptor.
        lock = std::make_unique<InstanceLock>(folder);
        ASSERT_EQ(lock->TryClaim(), InstanceLock::Claim::Ours);
        server = std::make_unique<InstanceServer>(lock->ListenFd(), std::move(handler));
    }

    SendResult Send(const InstanceMessage& m) {
        // The sender blocks until it gets a reply, so it runs on another thread while Await keeps
        // this thread's event loop turning for the server.
        auto f = std::async(std::launch::async, [&] { return SendToRunningInstance(folder, m); });
        return Await(f);
    }

    fs::path folder;
    std::unique_ptr<InstanceLock> lock;
    std::unique_ptr<InstanceServer> server;
    std::vector<InstanceMessage> received;
};

TEST_F(SingleInstance, OnlyOneHoldsTheLockAndItsSocketIsTheUsersAlone) {
    InstanceLock first(folder), second(folder);
    ASSERT_EQ(first.TryClaim(), InstanceLock::Claim::Ours);
    // Both locks share one folder, so the second is refused while the first holds it. After
    // Release the socket file is gone and the second can claim.
    EXPECT_EQ(second.TryClaim(), InstanceLock::Claim::Taken);
    struct stat st {};
    ASSERT_EQ(lstat(first.Paths().socket.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    first.Release();
    EXPECT_FALSE(fs::exists(first.Paths().socket));
    EXPECT_EQ(second.TryClaim(), InstanceLock::Claim::Ours);
}

TEST_F(SingleInstance, ASocketLeftByACrashedInstanceIsTakenOver) {
    // A bound socket whose owner is gone: the file stays, nobody listens.
    const fs::path path = InstancePaths::In(folder).socket;
    // The socket is bound and closed without a listen call, so a file is left that refuses
    // connections. A sender takes this for no instance, and claiming the lock must take the file
    // over.
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    close(s);
    EXPECT_EQ(SendToRunningInstance(folder, {kOpenMessage, kOpenGuard}), SendResult::NoInstance);

    Run([this](const InstanceMessage& m) {
        received.push_back(m);
        return true;
    });
    EXPECT_EQ(Send({kOpenMessage, kOpenGuard}), SendResult::Handled);
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(SingleInstance, ARequestIsAnsweredOnceHandled) {
    bool handling = false;
    Run([&](const InstanceMessage& m) {
        // The sender is still waiting while the handler runs.
        handling = true;
        received.push_back(m);
        // The handler accepts only a guard that matches its message. A kill request carrying the
        // open guard is still handed over but answered as Ignored.
        return m.guard == (m.message == kOpenMessage ? kOpenGuard : kKillGuard);
    });
    EXPECT_EQ(Send({kOpenMessage, kOpenGuard}), SendResult::Handled);
    // `handling` is already set when Send returns, so the reply came after the handler ran.
    EXPECT_TRUE(handling);
    EXPECT_EQ(Send({kKillMessage, kOpenGuard}), SendResult::Ignored);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], (InstanceMessage{kOpenMessage, kOpenGuard}));
    EXPECT_EQ(received[1], (InstanceMessage{kKillMessage, kOpenGuard}));
}

TEST_F(SingleInstance, GarbledShortAndOversizedMessagesAreDroppedUnanswered) {
    Run([this](const InstanceMessage& m) {
        received.push_back(m);
        return true;
    });
    const fs::path path = lock->Paths().socket;
    // Three malformed requests: one with its first byte changed, one with four extra bytes, and
    // one only four bytes long. Each is closed with nothing written back.
    std::string wrongMagic = Bytes({kOpenMessage, kOpenGuard});
    wrongMagic[0] = 'X';
    const std::string oversized = Bytes({kOpenMessage, kOpenGuard}) + "more";
    for (const std::string& bytes : {wrongMagic, oversized, std::string("T7IM")}) {
        auto f = std::async(std::launch::async, [&] { return Raw(path, bytes); });
        EXPECT_EQ(Await(f), "") << bytes.size() << " bytes";
    }
    EXPECT_TRUE(received.empty());
    // The server still answers a proper request afterwards.
    EXPECT_EQ(Send({kOpenMessage, kOpenGuard}), SendResult::Handled);
}

TEST_F(SingleInstance, AnotherUsersConnectionIsRefused) {
    Run([this](const InstanceMessage& m) {
        received.push_back(m);
        return true;
    });
    // Connections are taken from this uid only: pretend ours is another's.
    server->SetAllowedUid(getuid() + 1);
    EXPECT_EQ(Send({kKillMessage, kKillGuard}), SendResult::Failed);
    EXPECT_TRUE(received.empty());
}

// Refused or gone, before or after it read the request: the same answer,
// whichever the write happened to see.
TEST(InstanceExchange, APeerThatClosesWithoutAnsweringDidNotAnswer) {
    // The peer either closes at once or first reads the whole request with MSG_WAITALL and then
    // closes. Both must give the same failure and error text.
    for (const bool readFirst : {false, true}) {
        SCOPED_TRACE(readFirst ? "closed after reading" : "closed before reading");
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        std::future<ssize_t> peer;
        if (readFirst) {
            peer = std::async(std::launch::async, [fd = pair[1]] {
                char request[kInstanceMessageSize];
                const ssize_t n = recv(fd, request, sizeof request, MSG_WAITALL);
                close(fd);
                return n;
            });
        } else {
            close(pair[1]);
        }
        std::string error;
        EXPECT_EQ(ExchangeWithInstance(pair[0], {kOpenMessage, kOpenGuard}, &error),
                  SendResult::Failed);
        EXPECT_EQ(error, "the running instance did not answer");
        if (peer.valid()) {
            // The reading peer got the full request, so the failure came from the missing answer,
            // not from a short write.
            EXPECT_EQ(peer.get(), ssize_t(kInstanceMessageSize));
        }
        close(pair[0]);
    }
}

TEST_F(SingleInstance, NobodyListeningIsNoInstance) {
    EXPECT_EQ(SendToRunningInstance(folder, {kKillMessage, kKillGuard}), SendResult::NoInstance);
    // A send with nobody listening leaves no socket file behind.
    EXPECT_FALSE(fs::exists(InstancePaths::In(folder).socket));
}

TEST_F(SingleInstance, MessagesRoundTripAndOnlyWholeOnesDecode) {
    const InstanceMessage m{kKillMessage, kKillGuard};
    const auto bytes = EncodeInstanceMessage(m);
    EXPECT_EQ(DecodeInstanceMessage(bytes), m);
    // A message one byte short of the encoded size does not decode, and neither does one with a
    // byte added.
    EXPECT_FALSE(DecodeInstanceMessage(std::span(bytes).first(11)));
    std::vector<uint8_t> longer(bytes.begin(), bytes.end());
    longer.push_back(0);
    EXPECT_FALSE(DecodeInstanceMessage(longer));
}

// Speaks the token request step by step: the request, the answer to it,
// then `payload`; returns the answer to the request and what came after.
std::pair<std::string, std::string> TokenExchange(const fs::path& socketPath,
                                                  const std::string& payload) {
    // Sends the open-with-token request and waits with MSG_WAITALL for a whole reply. Only then
    // does it write the token payload and read until the server closes. A short first reply is
    // kept as far as it got.
    const int s = Connect(socketPath);
    if (s < 0) return {"no connection", ""};
    const std::string request = Bytes({kOpenWithTokenMessage, kOpenWithTokenGuard});
    send(s, request.data(), request.size(), MSG_NOSIGNAL);
    char first[kInstanceReplySize] = {};
    const ssize_t got = recv(s, first, sizeof first, MSG_WAITALL);
    send(s, payload.data(), payload.size(), MSG_NOSIGNAL);
    const std::string back = ReadToEnd(s);
    return {std::string(first, size_t(std::max<ssize_t>(got, 0))), back};
}

std::string Token(const std::string& token) {
    // The length is a two-byte little-endian prefix before the token bytes, so "abc" becomes 3, 0,
    // 'a', 'b', 'c'.
    return std::string{char(token.size() & 0xff), char(token.size() >> 8)} + token;
}

TEST_F(SingleInstance, TheActivationTokenTravelsWithTheOpenRequest) {
    Run([this](const InstanceMessage& m) {
        received.push_back(m);
        return true;
    });
    const std::string token = "kwin-42_0x7f:abc.def";
    // A printable token turns the open request into the token request and is delivered with it.
    // "two words" holds a space, so it goes as the plain open request with no token.
    EXPECT_EQ(Send({kOpenMessage, kOpenGuard, token}), SendResult::Handled);
    // No token, or one that is not printable: the plain request.
    EXPECT_EQ(Send({kOpenMessage, kOpenGuard, "two words"}), SendResult::Handled);
    EXPECT_EQ(Send({kOpenMessage, kOpenGuard}), SendResult::Handled);
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0], (InstanceMessage{kOpenWithTokenMessage, kOpenWithTokenGuard, token}));
    EXPECT_EQ(received[1], (InstanceMessage{kOpenMessage, kOpenGuard}));
    EXPECT_EQ(received[2], (InstanceMessage{kOpenMessage, kOpenGuard}));
}

TEST_F(SingleInstance, ABadTokenIsDroppedUnanswered) {
    Run([this](const InstanceMessage& m) {
        received.push_back(m);
        return true;
    });
    // Every bad token is first answered with the go-on reply, a code byte and three zeros, and the
    // connection is then closed with nothing more written.
    const std::string goOn{char(kInstanceReplyGoOn), 0, 0, 0};
    const std::string tooLong(kMaxActivationTokenSize + 1, 'x');
    // The bad tokens are empty, one with a space, one with an embedded NUL, one over the size
    // limit, a prefix claiming 3 bytes with only one sent, and a valid token followed by extra
    // bytes.
    for (const std::string& payload :
         {Token(""), Token("a b"), Token(std::string("a\0b", 3)), Token(tooLong),
          Token("abc").substr(0, 4), Token("abc") + "more"}) {
        auto f = std::async(std::launch::async,
                            [&] { return TokenExchange(lock->Paths().socket, payload); });
        const auto [first, rest] = Await(f);
        EXPECT_EQ(first, goOn);
        EXPECT_EQ(rest, "") << payload.size() << " bytes";
    }
    EXPECT_TRUE(received.empty());
    // After all of these the server still takes a well-formed token request.
    EXPECT_EQ(Send({kOpenMessage, kOpenGuard, "ok"}), SendResult::Handled);
    EXPECT_EQ(received.size(), 1u);
}

// An instance started before tokens existed: one request of twelve bytes,
// answered 1 for the requests it knows and 0 for the others.
TEST_F(SingleInstance, AnInstanceThatTakesNoTokenIsAskedThePlainWay) {
    // The lock is claimed, but the connections are served by a thread that knows only the plain
    // requests. A failed accept is retried after 1 ms. Each connection is counted whether or not a
    // whole request came.
    InstanceLock old(folder);
    ASSERT_EQ(old.TryClaim(), InstanceLock::Claim::Ours);
    std::vector<InstanceMessage> seen;
    std::thread serve([&] {
        for (int served = 0; served < 2;) {
            const int fd = accept4(old.ListenFd(), nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                QThread::msleep(1);
                continue;
            }
            uint8_t request[kInstanceMessageSize];
            if (recv(fd, request, sizeof request, MSG_WAITALL) == ssize_t(sizeof request)) {
                const auto m = DecodeInstanceMessage(request);
                seen.push_back(m.value_or(InstanceMessage{}));
                const uint8_t reply[kInstanceReplySize] = {
                    uint8_t(m && m->message == kOpenMessage && m->guard == kOpenGuard), 0, 0, 0};
                send(fd, reply, sizeof reply, MSG_NOSIGNAL);
            }
            close(fd);
            ++served;
        }
    });
    // Handled needs two connections, the token request refused with 0 and then the plain open
    // request, both in that order.
    EXPECT_EQ(SendToRunningInstance(folder, {kOpenMessage, kOpenGuard, "token"}),
              SendResult::Handled);
    serve.join();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], (InstanceMessage{kOpenWithTokenMessage, kOpenWithTokenGuard}));
    EXPECT_EQ(seen[1], (InstanceMessage{kOpenMessage, kOpenGuard}));
}

} // namespace
