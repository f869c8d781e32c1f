// One running instance per user. The instance holds a lock file and listens
// on a local socket, both named after the instance mutex, in the user's
// runtime folder. A later start hands its request (open the window, or exit)
// to the running instance over that socket and waits until it was handled.
//
// Only the same user can connect: the socket is made with mode 0600 and
// both ends check the other's uid. A request is one fixed-size message that
// carries its guard value; anything longer, shorter or not of that form is
// dropped unanswered.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace t740 {

inline constexpr const char* kInstanceMutexName = "PD27T31C";

// Requests between instances, each with its guard value.
inline constexpr uint32_t kOpenMessage = 0x5350;
inline constexpr uint32_t kKillMessage = 0x4D4B;
inline constexpr uint32_t kOpenGuard = 0x6F9A21C4;
inline constexpr uint32_t kKillGuard = 0x2B7E5D13;
// Opens the firmware update dialog.
inline constexpr uint32_t kFirmwareUpdateMessage = 32780;
inline constexpr uint32_t kFirmwareUpdateGuard = 0x5D08C3A7;
// Opens the window as kOpenMessage does, with the activation token of the
// start that asks (XDG_ACTIVATION_TOKEN), so that a Wayland compositor lets
// the window take the focus. The request goes first; only an instance that
// answers kInstanceReplyGoOn is sent the token (a little-endian u16 length,
// then the token), and its answer to that is the request's. An instance
// that does not know the request answers 0, and gets kOpenMessage instead.
inline constexpr uint32_t kOpenWithTokenMessage = 0x5354;
inline constexpr uint32_t kOpenWithTokenGuard = 0x3C61E9B5;
// A token is printable ASCII without spaces, at most this long.
inline constexpr size_t kMaxActivationTokenSize = 512;
bool ValidActivationToken(std::string_view token);

struct InstanceMessage {
    uint32_t message = 0;
    uint32_t guard = 0;
    std::string token = {}; // kOpenWithTokenMessage's
    bool operator==(const InstanceMessage&) const = default;
};

// "T7IM", then the message and the guard, little-endian.
inline constexpr size_t kInstanceMessageSize = 12;
std::array<uint8_t, kInstanceMessageSize> EncodeInstanceMessage(const InstanceMessage& m);
// Empty unless the bytes are exactly one message.
std::optional<InstanceMessage> DecodeInstanceMessage(std::span<const uint8_t> bytes);

// The answer: 1 when the running instance acted on the request, 0 when it
// did not (a guard value it does not know).
inline constexpr size_t kInstanceReplySize = 4;
inline constexpr uint32_t kInstanceReplyGoOn = 2; // send the token

struct InstancePaths {
    std::filesystem::path lock;   // <folder>/PD27T31C.lock
    std::filesystem::path socket; // <folder>/PD27T31C.sock
    static InstancePaths In(const std::filesystem::path& folder);
};

class InstanceLock {
public:
    explicit InstanceLock(std::filesystem::path folder);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    enum class Claim {
        Ours,   // this process is the instance; the socket listens
        Taken,  // another process holds the lock
        Failed, // neither: the lock or the socket could not be made
    };
    // Takes the lock without waiting; when it is ours, replaces a socket
    // left by an instance that ended without removing it, and listens.
    Claim TryClaim(std::string* error = nullptr);

    bool Held() const { return lockFd_ >= 0; }
    int ListenFd() const { return listenFd_; }
    const InstancePaths& Paths() const { return paths_; }

    // Stops listening, removes the socket file and lets the lock go.
    void Release();

private:
    InstancePaths paths_;
    int lockFd_ = -1;
    int listenFd_ = -1;
};

enum class SendResult {
    Handled,    // the running instance acted on it
    Ignored,    // it answered that it did not
    NoInstance, // nobody listens
    Failed,     // a socket that is not ours, or the connection broke
};
// Sends one request and waits for the answer, however long the running
// instance takes to handle it. An open request with a token falls back to
// the plain one when the running instance does not take tokens.
SendResult SendToRunningInstance(const std::filesystem::path& folder, const InstanceMessage& m,
                                 std::string* error = nullptr);
// The request and its answer over a connection made to the running
// instance.
SendResult ExchangeWithInstance(int socket, const InstanceMessage& m, std::string* error = nullptr);

// The uid of the process at the other end of a connected local socket.
std::optional<uid_t> PeerUid(int fd);

} // namespace t740
