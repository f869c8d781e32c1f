// The per-user control socket of a running simulated keyboard: one command
// line in, one reply out, then the connection closes. Only the same user may
// connect.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace t740::sim {

// T740LMX_SIM_SOCKET when set; else t740lmx-sim.sock in $XDG_RUNTIME_DIR;
// else sim.sock in a folder /tmp/t740lmx-sim-UID that only the user may
// enter. Empty with a reason in *error when no safe place is found.
std::string DefaultControlSocketPath(std::string* error);

class ControlServer {
public:
    using Handler = std::function<std::string(const std::string& line)>;
    // Listens at path. A live socket there (another simulator) is left
    // alone; a stale one is replaced; any other file there is an error.
    static std::unique_ptr<ControlServer> Start(const std::string& path, Handler handler,
                                                std::string* error);
    ~ControlServer(); // stops listening and removes the socket
    const std::string& Path() const { return path_; }

private:
    ControlServer(std::string path, int listenFd, Handler handler);
    void Serve();
    void Answer(int client);

    std::string path_;
    int listen_;
    int stop_;
    unsigned long inode_ = 0; // of our socket file, so only ours is removed
    Handler handler_;
    std::thread thread_;
};

// Sends one command line and returns the whole reply; false with a reason
// when no simulator answers.
bool SendControlCommand(const std::string& path, const std::string& line, std::string& reply,
                        std::string* error);

} // namespace t740::sim
