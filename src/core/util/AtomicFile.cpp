#include "core/util/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace t740 {

namespace {

bool Fail(std::string* error, const std::string& what, int code) {
    if (error) *error = what + ": " + std::strerror(code);
    return false;
}

} // namespace

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::string* error) {
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    std::string pattern = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0) return Fail(error, "cannot create a file in " + folder.string(), errno);
    auto abandon = [&](const std::string& what) {
        const int code = errno;
        close(fd);
        unlink(pattern.c_str());
        return Fail(error, what, code);
    };
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return abandon("cannot write " + path.string());
        }
        p += n;
        left -= size_t(n);
    }
    // mkstemp makes the file 0600; user data files keep that, which suits them.
    if (fsync(fd) != 0) return abandon("cannot flush " + path.string());
    if (close(fd) != 0) {
        const int code = errno;
        unlink(pattern.c_str());
        return Fail(error, "cannot close " + path.string(), code);
    }
    if (rename(pattern.c_str(), path.c_str()) != 0) {
        const int code = errno;
        unlink(pattern.c_str());
        return Fail(error, "cannot replace " + path.string(), code);
    }
    // Make the rename itself durable.
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail(error, "cannot open " + path.string(), errno ? errno : ENOENT);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return Fail(error, "cannot read " + path.string(), errno ? errno : EIO);
    return true;
}

} // namespace t740
