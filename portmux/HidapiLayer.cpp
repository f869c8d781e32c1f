// HidLayer over hidapi's hidraw backend, with libudev for hot-plug and for
// the report descriptors.
#include "portmux/HidLayer.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <hidapi/hidapi.h>
#include <iterator>
#include <libudev.h>
#include <mutex>
#include <poll.h>
#include <set>
#include <unistd.h>

namespace t740::portmux {

namespace {

// A HidPort that owns one hidapi device handle. Each call passes straight to hidapi, so results
// follow hidapi: the number of bytes moved, 0 when a read times out, and -1 on failure.
class HidapiPort : public HidPort {
public:
    explicit HidapiPort(hid_device* device) : device_(device) {}
    // The handle is closed once, when the port is destroyed.
    ~HidapiPort() override { hid_close(device_); }
    int Write(const uint8_t* data, size_t length) override {
        return hid_write(device_, data, length);
    }
    int SendFeature(const uint8_t* data, size_t length) override {
        return hid_send_feature_report(device_, data, length);
    }
    int Read(uint8_t* buffer, size_t capacity, int timeoutMs) override {
        return hid_read_timeout(device_, buffer, capacity, timeoutMs);
    }

private:
    hid_device* device_;
};

// Holds hidapi's library state, a udev context for finding report descriptors and an optional
// netlink monitor for hidraw events; mutex_ guards all three.
class HidapiLayer : public HidLayer {
public:
    ~HidapiLayer() override { Stop(); }

    // A second call returns true without initialising again. Only a failing hid_init makes Start
    // fail. Without udev, ReadCollections finds nothing and Enumerate uses hidapi's usages.
    // Without a monitor, WaitForChange falls back to a one-second poll.
    bool Start() override {
        std::lock_guard lock(mutex_);
        if (started_) return true;
        if (hid_init() != 0) return false;
        udev_ = udev_new();
        if (udev_) {
            monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
            // If adding the filter or enabling fails, the half-made monitor is dropped, so later
            // code sees either a receiving monitor or null.
            if (monitor_ &&
                (udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr) < 0 ||
                 udev_monitor_enable_receiving(monitor_) < 0)) {
                udev_monitor_unref(monitor_);
                monitor_ = nullptr;
            }
        }
        if (!monitor_)
            std::fprintf(stderr, "%s: no udev monitor; looking for keyboards every second\n",
                         program_invocation_short_name);
        started_ = true;
        return true;
    }

    // Does nothing if not started. It releases the monitor before the udev context it came from,
    // then shuts hidapi down so a later Start can call hid_init again.
    void Stop() override {
        std::lock_guard lock(mutex_);
        if (!started_) return;
        if (monitor_) udev_monitor_unref(monitor_);
        if (udev_) udev_unref(udev_);
        monitor_ = nullptr;
        udev_ = nullptr;
        hid_exit();
        started_ = false;
    }

    std::vector<HidNode> Enumerate(uint16_t vendorId, uint16_t productId) override {
        // hidapi keeps its last error in one global string, so enumeration
        // and opening are never run at the same time.
        std::lock_guard lock(mutex_);
        std::vector<HidNode> nodes;
        hid_device_info* list = hid_enumerate(vendorId, productId);
        // hidapi can list one hidraw path once per top-level collection; seen keeps one node per
        // path.
        std::set<std::string> seen;
        for (hid_device_info* d = list; d; d = d->next) {
            if (!d->path || !seen.insert(d->path).second) continue;
            HidNode node{d->path, ReadCollections(d->path)};
            // Because seen skips repeats, d is the first entry for this path, so scanning on from
            // d finds every entry that shares it.
            if (node.collections.empty()) {
                // No descriptor to read: take the usages hidapi reports.
                for (hid_device_info* e = d; e; e = e->next)
                    if (e->path && node.path == e->path)
                        node.collections.push_back(HidCollection{e->usage_page, e->usage, {}});
            }
            nodes.push_back(std::move(node));
        }
        // The list is freed only after its strings have been copied into nodes.
        hid_free_enumeration(list);
        return nodes;
    }

    // On success error stays 0. When hidapi fails, a direct open finds the cause: it reports that
    // open's errno, for example EACCES, or EIO if the open succeeded and hidapi failed for some
    // other reason.
    std::unique_ptr<HidPort> Open(const std::string& path, int& error) override {
        std::lock_guard lock(mutex_);
        error = 0;
        if (hid_device* device = hid_open_path(path.c_str()))
            return std::make_unique<HidapiPort>(device);
        // hidapi's message is text; a probe open gives the reason as errno.
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            error = errno;
        } else {
            ::close(fd);
            error = EIO;
        }
        return nullptr;
    }

    // Returns false when stopFd becomes readable or poll fails with anything but EINTR, and true
    // when the caller should enumerate again. Without a monitor, monitorFd is -1, only stopFd is
    // polled with a 1000 ms timeout, and true comes back each second.
    bool WaitForChange(int stopFd) override {
        int monitorFd = -1;
        {
            std::lock_guard lock(mutex_);
            // Only the fd is read under the lock; the blocking poll below runs unlocked, so
            // Enumerate and Open are not held up while waiting.
            if (monitor_) monitorFd = udev_monitor_get_fd(monitor_);
        }
        pollfd fds[2] = {{stopFd, POLLIN, 0}, {monitorFd, POLLIN, 0}};
        const nfds_t count = monitorFd >= 0 ? 2 : 1;
        for (;;) {
            const int r = poll(fds, count, monitorFd >= 0 ? -1 : 1000);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) return false;
            // A stop request wins even if a hot-plug event arrived at the same moment.
            if (fds[0].revents) return false;
            if (r == 0) return true; // no monitor: look again every second
            break;
        }
        std::lock_guard lock(mutex_);
        // Take every queued event: one refresh covers them all.
        pollfd pending{monitorFd, POLLIN, 0};
        // A zero-timeout poll tests the queue without blocking. monitor_ is checked again because
        // Stop may have released it while the lock was not held.
        while (monitor_ && poll(&pending, 1, 0) > 0) {
            udev_device* device = udev_monitor_receive_device(monitor_);
            if (!device) break;
            // Events are only drained; Refresh enumerates again, so their contents are never read.
            udev_device_unref(device);
        }
        return true;
    }

private:
    // The node's report descriptor, read from the HID device above it.
    std::vector<HidCollection> ReadCollections(const std::string& path) {
        // No udev context: the empty result makes Enumerate fall back to hidapi's usages.
        if (!udev_) return {};
        // For example, "/dev/hidraw3" gives the sysname "hidraw3".
        const size_t slash = path.rfind('/');
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        udev_device* raw = udev_device_new_from_subsystem_sysname(udev_, "hidraw", name.c_str());
        if (!raw) return {};
        std::vector<uint8_t> bytes;
        // If there is no parent hid device or the file cannot be read, bytes stays empty and the
        // parser returns no collections.
        if (udev_device* hid = udev_device_get_parent_with_subsystem_devtype(raw, "hid", nullptr)) {
            std::ifstream in(std::string(udev_device_get_syspath(hid)) + "/report_descriptor",
                             std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        // Under libudev the parent is borrowed from raw and not referenced, so only raw is
        // released, after the syspath has been used.
        udev_device_unref(raw);
        return ParseTopLevelCollections(bytes);
    }

    std::mutex mutex_;
    bool started_ = false;
    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
};

} // namespace

std::unique_ptr<HidLayer> MakeHidapiLayer() {
    return std::make_unique<HidapiLayer>();
}

} // namespace t740::portmux
