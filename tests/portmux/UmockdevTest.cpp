// The real libportmux.so over hidapi and libudev, against a keyboard that
// umockdev presents: sysfs devices with report descriptors, hidraw nodes
// backed by pseudo-terminals (with the descriptor ioctls answered), and
// uevents for plug and unplug. A scripted responder plays the firmware.
#include "KeyboardDescriptor.h"
#include "core/device/Commands.h"
#include "core/device/DeviceLink.h"
#include "core/device/Packet.h"
#include "core/device/Result.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <linux/hidraw.h>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <umockdev.h>
#include <unistd.h>

using namespace t740;
using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

namespace {

std::string g_preloadProblem; // set when the test could not run under umockdev's preload

// Answers the descriptor ioctls hidapi asks of a hidraw node.
gboolean OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer descriptor) {
    const auto& d = *static_cast<const Bytes*>(descriptor);
    const gulong request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    if (request == HIDIOCGRDESCSIZE) {
        UMockdevIoctlData* out = umockdev_ioctl_data_resolve(arg, 0, sizeof(int), nullptr);
        const int size = int(d.size());
        std::memcpy(out->data, &size, sizeof size);
    } else if (request == HIDIOCGRDESC) {
        UMockdevIoctlData* out =
            umockdev_ioctl_data_resolve(arg, 0, sizeof(hidraw_report_descriptor), nullptr);
        std::memcpy(out->data + offsetof(hidraw_report_descriptor, value), d.data(), d.size());
    } else {
        return FALSE;
    }
    umockdev_ioctl_client_complete(client, 0, 0);
    return TRUE;
}

// One hidraw node: its sysfs path and the master side of its terminal.
struct Node {
    std::string devnode;
    const Bytes* descriptor;
    std::string hidraw;
    int master = -1;
    int slave = -1; // kept open so the master reads block instead of failing
};

class MockKeyboard {
public:
    MockKeyboard() : testbed_(umockdev_testbed_new()) {
        nodes_[0] = Node{"/dev/hidraw0", &portmux::sample::kCtrlDescriptor, {}, -1};
        nodes_[1] = Node{"/dev/hidraw1", &portmux::sample::kOtherDescriptor, {}, -1};
        // The ioctl handlers run in a GLib main loop of their own. A promise,
        // as its state outlives this frame while the thread still signals.
        std::promise<void> started;
        std::future<void> ready = started.get_future();
        glib_ = std::thread([this, &started] {
            GMainContext* context = g_main_context_new();
            g_main_context_push_thread_default(context);
            for (Node& n : nodes_) {
                UMockdevIoctlBase* handler = umockdev_ioctl_base_new();
                g_signal_connect(handler, "handle-ioctl", G_CALLBACK(OnIoctl),
                                 const_cast<Bytes*>(n.descriptor));
                umockdev_testbed_attach_ioctl(testbed_, n.devnode.c_str(), handler, nullptr);
            }
            loop_ = g_main_loop_new(context, FALSE);
            started.set_value();
            g_main_loop_run(loop_);
            g_main_context_pop_thread_default(context);
            g_main_context_unref(context);
        });
        ready.wait();
    }
    ~MockKeyboard() {
        Unplug();
        g_main_loop_quit(loop_);
        glib_.join();
        g_main_loop_unref(loop_);
        g_object_unref(testbed_); // removes its folder
    }

    void Plug() {
        char* usb = umockdev_testbed_add_device(testbed_, "usb", "1-1", nullptr, "idVendor", "0c45",
                                                "idProduct", "5004", "manufacturer", "Maker",
                                                "product", "Keyboard", "bcdDevice", "0105", nullptr,
                                                "DEVTYPE", "usb_device", nullptr);
        for (int i = 0; i < 2; ++i) {
            Node& n = nodes_[size_t(i)];
            const std::string suffix = std::to_string(i);
            char* intf = umockdev_testbed_add_device(
                testbed_, "usb", ("1-1:1." + suffix).c_str(), usb, "bInterfaceNumber",
                ("0" + suffix).c_str(), nullptr, "DEVTYPE", "usb_interface", nullptr);
            char* hid = umockdev_testbed_add_device(
                testbed_, "hid", ("0003:0C45:5004.000" + suffix).c_str(), intf, nullptr, "HID_ID",
                "0003:00000C45:00005004", "HID_NAME", "Maker Keyboard", "HID_UNIQ", "", nullptr);
            umockdev_testbed_set_attribute_binary(testbed_, hid, "report_descriptor",
                                                  const_cast<uint8_t*>(n.descriptor->data()),
                                                  n.descriptor->size());
            const std::string name = n.devnode.substr(5);
            char* raw = umockdev_testbed_add_device(testbed_, "hidraw", name.c_str(), hid, "dev",
                                                    ("247:" + suffix).c_str(), nullptr, "DEVNAME",
                                                    n.devnode.c_str(), nullptr);
            umockdev_testbed_set_attribute_link(testbed_, raw, "device", "..");
            n.hidraw = raw;
            devices_.insert(devices_.begin(), {raw, hid, intf});
            // The node is a raw terminal: what the library writes, the
            // master reads, report by report.
            char pty[256];
            ASSERT_EQ(openpty(&n.master, &n.slave, pty, nullptr, nullptr), 0);
            termios t{};
            tcgetattr(n.slave, &t);
            cfmakeraw(&t);
            tcsetattr(n.slave, TCSANOW, &t);
            gchar* root = umockdev_testbed_get_root_dir(testbed_);
            const std::string link = std::string(root) + "/dev/" + name;
            g_free(root);
            unlink(link.c_str());
            ASSERT_EQ(symlink(pty, link.c_str()), 0);
            g_free(raw);
            g_free(hid);
            g_free(intf);
        }
        devices_.push_back(usb);
        g_free(usb);
        ASSERT_EQ(pipe(stop_), 0);
        responder_ = std::thread(&MockKeyboard::Respond, this, nodes_[0].master);
        for (Node& n : nodes_) umockdev_testbed_uevent(testbed_, n.hidraw.c_str(), "add");
    }

    void Unplug() {
        if (nodes_[0].master < 0) return;
        // umockdev sends events only for devices still in sysfs, so here the
        // remove events come before the devices go (the kernel does it the
        // other way round); the hang-up below is what the library sees last.
        for (Node& n : nodes_) umockdev_testbed_uevent(testbed_, n.hidraw.c_str(), "remove");
        // Children first, so each leaves no links behind.
        for (const std::string& d : devices_) umockdev_testbed_remove_device(testbed_, d.c_str());
        devices_.clear();
        close(stop_[1]);
        responder_.join();
        close(stop_[0]);
        // Closing the master hangs the node up, as a vanished device does.
        for (Node& n : nodes_) {
            close(n.master);
            close(n.slave);
            n.master = n.slave = -1;
        }
    }

    // Sends an input report on the second node (the consumer interface).
    void Notify(uint16_t code) {
        const uint8_t report[3] = {3, uint8_t(code & 0xFF), uint8_t(code >> 8)};
        ASSERT_EQ(write(nodes_[1].master, report, sizeof report), 3);
    }
    // What arrived on the second node (status writes).
    Bytes ReadOther(size_t n) {
        Bytes out(n);
        size_t got = 0;
        pollfd p{nodes_[1].master, POLLIN, 0};
        while (got < n && poll(&p, 1, 2000) > 0) {
            const ssize_t r = read(nodes_[1].master, out.data() + got, n - got);
            if (r <= 0) break;
            got += size_t(r);
        }
        out.resize(got);
        return out;
    }

    std::vector<Packet> Requests() {
        std::lock_guard lock(m_);
        return requests_;
    }

private:
    // The scripted firmware: key map writes are kept and read back, anything
    // else is acknowledged.
    void Respond(int master) {
        Packet request{};
        size_t got = 0;
        for (;;) {
            pollfd fds[2] = {{master, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (poll(fds, 2, -1) < 0 && errno == EINTR) continue;
            if (fds[1].revents) return;
            const ssize_t r = read(master, request.data() + got, request.size() - got);
            if (r <= 0) return;
            got += size_t(r);
            if (got < request.size()) continue;
            got = 0;
            Packet reply = request;
            reply[packet::kStatus] = 0;
            const uint16_t address = PacketAddress(request.data());
            const uint8_t length = PacketLength(request.data());
            if (PacketCommand(request.data()) == CMD_WRITE_KEYMAP && address + length <= 1536)
                std::memcpy(keyMaps_.data() + address, request.data() + 8, length);
            if (PacketCommand(request.data()) == CMD_READ_KEYMAP && address + length <= 1536) {
                std::fill(reply.begin() + 8, reply.end(), 0);
                std::memcpy(reply.data() + 8, keyMaps_.data() + address, length);
            }
            SealPacket(reply.data());
            {
                std::lock_guard lock(m_);
                requests_.push_back(request);
            }
            if (write(master, reply.data(), reply.size()) != ssize_t(reply.size())) return;
        }
    }

    UMockdevTestbed* testbed_;
    std::array<Node, 2> nodes_;
    std::vector<std::string> devices_; // sysfs paths, children before parents
    std::thread glib_, responder_;
    int stop_[2] = {-1, -1};
    GMainLoop* loop_ = nullptr;
    std::mutex m_;
    std::vector<Packet> requests_;
    std::array<uint8_t, 1536> keyMaps_{};
};

struct Sink : DeviceEventSink {
    std::mutex m;
    std::condition_variable changed;
    std::vector<int> counts;
    std::vector<uint16_t> codes;
    void OnDeviceCountChanged(int count) override {
        {
            std::lock_guard lock(m);
            counts.push_back(count);
        }
        changed.notify_all();
    }
    void OnNotification(uint16_t code) override {
        {
            std::lock_guard lock(m);
            codes.push_back(code);
        }
        changed.notify_all();
    }
    bool WaitFor(const std::function<bool()>& done) {
        std::unique_lock lock(m);
        return changed.wait_for(lock, 5s, done);
    }
};

class RealLibrary : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!g_preloadProblem.empty()) return;
        keyboard = new MockKeyboard();
        keyboard->Plug();
        link = new DeviceLink();
        link->SetEventSink(&sink);
        bound = link->Bind(kTransportLibrary);
    }
    static void TearDownTestSuite() {
        delete link;
        delete keyboard;
    }
    void SetUp() override {
        if (!g_preloadProblem.empty())
            GTEST_SKIP() << "umockdev's preload library cannot be used: " << g_preloadProblem;
        ASSERT_TRUE(bound.ok) << bound.reason;
    }

    static inline MockKeyboard* keyboard = nullptr;
    static inline DeviceLink* link = nullptr;
    static inline Sink sink;
    static inline BindResult bound;
};

TEST_F(RealLibrary, CountsFindsTheInterfacesAndExchangesKeyMaps) {
    EXPECT_EQ(bound.deviceCount, 1);
    EXPECT_EQ(link->DeviceCount(), 1);

    std::array<uint8_t, kKeyMapSize> map{};
    for (size_t i = 0; i < map.size(); ++i) map[i] = uint8_t(i * 7 + 1);
    ASSERT_EQ(WriteKeyMap(*link, map, 1), kResultOk);
    const auto requests = keyboard->Requests();
    ASSERT_EQ(requests.size(), 8u);
    for (size_t k = 0; k < 8; ++k) {
        EXPECT_EQ(PacketCommand(requests[k].data()), CMD_WRITE_KEYMAP);
        EXPECT_EQ(PacketAddress(requests[k].data()), 512 + 56 * k);
        EXPECT_EQ(PacketLength(requests[k].data()), k < 7 ? 56 : 28);
        EXPECT_EQ(StoredChecksum(requests[k].data()), PacketChecksum(requests[k].data()));
    }
    std::array<uint8_t, kKeyMapSize> back{};
    ASSERT_EQ(ReadKeyMap(*link, back, 1), kResultOk);
    EXPECT_EQ(back, map);

    // The consumer interface is found on its own node, by its usage.
    keyboard->Notify(767);
    EXPECT_TRUE(sink.WaitFor([] { return !sink.codes.empty(); }));
    EXPECT_EQ(sink.codes.at(0), 767);
    const uint8_t status[2] = {0x05, 0x03};
    link->WriteStatus(status, 2);
    EXPECT_EQ(keyboard->ReadOther(2), (Bytes{0x05, 0x03}));
}

TEST_F(RealLibrary, SeesTheKeyboardGoAndComeBack) {
    keyboard->Unplug();
    ASSERT_TRUE(sink.WaitFor([] { return !sink.counts.empty() && sink.counts.back() == 0; }));
    EXPECT_EQ(link->DeviceCount(), 0);
    std::array<uint8_t, kInfoBlockSize> info{};
    EXPECT_EQ(ReadInfoBlock(*link, info), kResultNoDevice);

    keyboard->Plug();
    ASSERT_TRUE(sink.WaitFor([] { return !sink.counts.empty() && sink.counts.back() == 1; }));
    EXPECT_EQ(link->DeviceCount(), 1);
    // The reader may still be reopening the node; the exchange's retry
    // covers a reply that came before it.
    EXPECT_EQ(ReadInfoBlock(*link, info), kResultOk);
}

} // namespace

int main(int argc, char** argv) {
    // umockdev works through a preload library; start again under it.
    const char* preload = std::getenv("LD_PRELOAD");
    if (!preload || !std::strstr(preload, "libumockdev-preload")) {
        std::string value = "libumockdev-preload.so.0";
        if (preload && *preload) value += std::string(":") + preload;
        setenv("LD_PRELOAD", value.c_str(), 1);
        execv("/proc/self/exe", argv);
        g_preloadProblem = std::string("cannot restart under it: ") + std::strerror(errno);
    } else if (!dlopen("libumockdev-preload.so.0", RTLD_NOW | RTLD_NOLOAD)) {
        g_preloadProblem = "the dynamic loader did not preload it";
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
