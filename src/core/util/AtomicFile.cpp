#include "core/util/AtomicFile.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace t740 {

namespace {

bool Fail(std::string* error, const std::string& what, int code) {
    if (error) *error = what + ": " + FileErrorReason(code);
    return false;
}

// Temporary names carry the writer's process id and a serial, so two
// writers never pick the same one. A writer holds a lock on its file for as
// long as the name exists; the kernel drops it when the writer dies. A name
// whose lock is free was left by a writer that was killed, even when its
// process id has since gone to another process (or to this one).
std::string TempPrefix(const std::filesystem::path& path) {
    return "." + path.filename().string() + ".tmp-";
}

void SweepDeadWriters(const std::filesystem::path& folder, const std::filesystem::path& path) {
    const std::string prefix = TempPrefix(path);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const int fd = open(entry.path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) unlink(entry.path().c_str());
        close(fd);
    }
}

bool WriteAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= size_t(n);
    }
    return true;
}

} // namespace

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::string* error, unsigned mode) {
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    SweepDeadWriters(folder, path);
    static std::atomic<unsigned> serial{0};
    const std::filesystem::path temp =
        folder / (TempPrefix(path) + std::to_string(getpid()) + "-" + std::to_string(serial++));

    // The data is written to an unnamed file first, so a writer killed
    // while writing leaves nothing behind; it gets a name only for the
    // moment between linking and renaming. Filesystems without unnamed
    // files get a named one from the start.
    bool unnamed = true;
    int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        unnamed = false;
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    }
    // Held until the name is gone: a sweep by another writer sees this one
    // alive, whatever its process id.
    if (fd >= 0) flock(fd, LOCK_EX);
    if (fd < 0) {
        const int code = errno;
        return Fail(error,
                    "cannot write " + path.string() +
                        (code == ENOENT || code == ENOTDIR ? " (its folder)" : ""),
                    code);
    }
    auto abandon = [&](const std::string& what) {
        const int code = errno;
        close(fd);
        if (!unnamed) unlink(temp.c_str());
        return Fail(error, what, code);
    };
    if (!WriteAll(fd, bytes) || (mode != 0600 && fchmod(fd, mode_t(mode)) != 0) || fsync(fd) != 0)
        return abandon("cannot write " + path.string());
    if (unnamed) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) != 0)
            return abandon("cannot name " + path.string());
        unnamed = false;
    }
    // Renamed while still open, so the lock lasts as long as the name.
    if (rename(temp.c_str(), path.c_str()) != 0) {
        const int code = errno;
        unlink(temp.c_str());
        close(fd);
        return Fail(error, "cannot write " + path.string(), code);
    }
    close(fd); // the data was synced before
    // Make the rename itself durable.
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes, std::string* error) {
    // Plain reads: a stream reading a folder throws from inside the library.
    const std::string what = "cannot read " + path.string();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Fail(error, what, errno);
    struct stat st {};
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int code = S_ISDIR(st.st_mode) ? EISDIR : errno;
        close(fd);
        return Fail(error, what, code);
    }
    std::string out;
    if (S_ISREG(st.st_mode)) out.reserve(size_t(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int code = errno;
            close(fd);
            return Fail(error, what, code);
        }
        out.append(buffer, size_t(n));
    }
    close(fd);
    bytes = std::move(out);
    return true;
}

std::string FileErrorReason(int code) {
    switch (code) {
    case ENOENT:
        return "not found";
    case EISDIR:
        return "it is a directory";
    case ENOTDIR:
        return "a part of its path is not a directory";
    case EACCES:
    case EPERM:
        return "permission denied";
    case ENOSPC:
    case EDQUOT:
        return "the disk is full";
    case EROFS:
        return "the file system is read-only";
    case EBADF:
        return "it is closed";
    default: {
        std::string text = std::strerror(code);
        if (!text.empty()) text[0] = char(std::tolower(static_cast<unsigned char>(text[0])));
        return text;
    }
    }
}

} // namespace t740
