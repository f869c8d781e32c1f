// t740ctl: every function of the keyboard from the command line.
#include "cli/Cli.h"
#include "cli/Failure.h"
#include "core/util/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace {

// A standard stream that was closed gets a stand-in, so no file the program
// opens takes its number (and output meant for the terminal lands in the
// profile store). Closed output gets one that refuses writes, so output
// that goes nowhere is noticed. True when it was closed.
bool ReserveStream(int fd, const char* standIn) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) return false;
    const int null = open(standIn, fd == 0 ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
        dup2(null, fd);
        close(null);
    }
    return true;
}

// Standard output that remembers why its first write failed.
class OutputBuffer : public std::streambuf {
public:
    OutputBuffer() { setp(buffer_, buffer_ + sizeof buffer_); }
    ~OutputBuffer() override { sync(); }
    int Error() const { return error_; }

protected:
    int overflow(int c) override {
        if (sync() != 0) return traits_type::eof();
        if (c != traits_type::eof()) {
            *pptr() = char(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override {
        const char* p = pbase();
        while (p < pptr() && !error_) {
            const ssize_t n = write(1, p, size_t(pptr() - p));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0)
                error_ = n < 0 ? errno : EIO;
            else
                p += n;
        }
        setp(buffer_, buffer_ + sizeof buffer_);
        return error_ ? -1 : 0;
    }

private:
    char buffer_[65536];
    int error_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    ReserveStream(0, "/dev/null");
    const bool outClosed = ReserveStream(1, "/dev/full");
    ReserveStream(2, "/dev/null");
    std::vector<std::string> args(argv, argv + argc);
    OutputBuffer buffer;
    std::ostream out(&buffer);
    t740::cli::Environment env{out, std::cerr, nullptr, isatty(0) && isatty(2)};
    int status = t740::cli::RunCli(args, env);
    // Output that did not arrive whole is a failure, even when the command
    // did its work: a script reading it would take a part for the whole.
    out.flush();
    if (buffer.Error()) {
        std::fprintf(stderr, "t740ctl: Cannot write the output: %s.\n",
                     t740::FileErrorReason(outClosed ? EBADF : buffer.Error()).c_str());
        if (status == t740::cli::kExitOk) status = t740::cli::kExitFile;
    }
    return status;
}
