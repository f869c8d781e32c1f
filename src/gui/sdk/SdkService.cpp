/*
 * Bridges the device session and an SdkServer that lives on its own QThread. Calls into the server
 * go through serverCalls_, a mailbox on that thread, by OnServer; the server's Events come back
 * through windowCalls_ to this object's thread. Client colours are merged in a mutex-guarded slot
 * and written through the session's worker at most writesPerSecond times a second, while each mode
 * change is posted to the worker as it comes. Refresh reads the keyboard and publishes it to the
 * server; run_ counts starts so that replies from a stopped server are ignored.
 */
#include "gui/sdk/SdkService.h"

#include "core/device/Commands.h"
#include "core/device/DeviceLink.h"
#include "core/device/TransferLock.h"
#include "core/lighting/ColorSetFile.h"
#include "core/lighting/InfoBlock.h"
#include "core/lighting/KeyColors.h"
#include "core/util/Settings.h"
#include "gui/device/DeviceSession.h"
#include "gui/device/ThreadMailbox.h"
#include "gui/sdk/SdkServer.h"

#include <algorithm>
#include <cstdio>

namespace t740 {

namespace {

// How long a job waits for the transfer lock before giving up with kResultBusy.
constexpr std::chrono::seconds kTransferWait{30};
constexpr const char* kSection = "SDK_SERVER";

// "6743" reads as 6743; an empty string or one with trailing characters such as "6743x" reads as
// absent.
std::optional<uint32_t> Number(const SettingsKey& key, std::string_view name) {
    if (const auto v = key.ReadDword(name)) return v;
    // A hand-written "Port=6743" is a string, and means the same.
    if (const auto s = key.ReadString(name)) {
        char* end = nullptr;
        const unsigned long v = std::strtoul(s->c_str(), &end, 10);
        if (!s->empty() && end && *end == '\0') return uint32_t(v);
    }
    return std::nullopt;
}

sdk::KeyboardIdentity Identity(uint16_t firmware) {
    std::string vendor(kSettingsRootName);
    // The vendor shown to clients is kSettingsRootName with underscores turned into spaces.
    std::replace(vendor.begin(), vendor.end(), '_', ' ');
    return {"T740 RGB Mechanical Gaming Keyboard",
            vendor,
            std::string(kApplicationTitle),
            "",
            "HID: USB 0C45:5004",
            firmware};
}

// The colours of the current profile's colour set, LED by LED.
std::vector<Color> LedColorsOf(const std::filesystem::path& storeFolder, const LightingState& l) {
    const ColorSetFile file(ColorSetFilePath(storeFolder, l.currentProfile));
    std::vector<Color> colors;
    // One colour per LED in LedPositions order; WriteColors maps client colours back with the same
    // order.
    for (int position : sdk::LedPositions())
        colors.push_back(file.KeyEntry(l.colorSet, position).color);
    return colors;
}

} // namespace

SdkSettings SdkSettings::Read() {
    const SettingsKey key = SettingsKey::AppSection(kSection);
    SdkSettings s;
    s.enabled = Number(key, "Enabled").value_or(0) != 0;
    // A port of 0 or above 65535 keeps the default from SdkSettings.
    if (const auto port = Number(key, "Port"); port && *port > 0 && *port <= 65535)
        s.port = uint16_t(*port);
    s.beyondLoopback = Number(key, "ListenBeyondLoopback").value_or(0) != 0;
    // Two writes a second when unset, always held within 1 to 10.
    s.writesPerSecond =
        int(std::clamp<uint32_t>(Number(key, "WritesPerSecond").value_or(2), 1, 10));
    return s;
}

bool SdkSettings::WriteEnabled(bool on) {
    return SettingsKey::AppSection(kSection).WriteDword("Enabled", on ? 1 : 0);
}

// What a job wrote, and what the keyboard holds after it.
struct SdkService::Written {
    DeviceResult result = kResultOk;
    LightingState lighting;
    std::vector<Color> colors;
    uint16_t firmware = 0;
};

SdkService::SdkService(DeviceSession& session, QObject* parent)
    : QObject(parent), session_(session), windowCalls_(new ThreadMailbox(this)) {
    thread_.setObjectName(QStringLiteral("sdk-server"));
    // Single-shot: Schedule starts it once per write, and it fires WriteColors.
    writeTimer_.setSingleShot(true);
    connect(&writeTimer_, &QTimer::timeout, this, &SdkService::WriteColors);
    // What the keyboard holds changed elsewhere: clients see it.
    for (auto signal : {&DeviceSession::lightingChangedOnKeyboard, &DeviceSession::storeChanged,
                        &DeviceSession::settled})
        connect(&session_, signal, this, &SdkService::Refresh);
    connect(&session_, &DeviceSession::lightingChanged, this, &SdkService::Refresh);
    connect(&session_, &DeviceSession::profileReloaded, this, &SdkService::Refresh);
    // Runs on the server thread, so clients are told there is no controller.
    connect(&session_, &DeviceSession::detached, this,
            [this] { OnServer([](SdkServer& s) { s.Unplugged(); }); });
}

SdkService::~SdkService() {
    Stop();
}

void SdkService::OnServer(std::function<void(SdkServer&)> call) {
    // Nothing is posted while stopped; server_ is checked again on the server thread, where it is
    // created and deleted.
    if (!serverCalls_) return;
    serverCalls_->Post([this, call = std::move(call)] {
        if (server_) call(*server_);
    });
}

void SdkService::Start(uint16_t port, bool beyondLoopback, int writesPerSecond) {
    Stop();
    // 2 writes a second give 500 ms, 3 give 333 ms.
    interval_ = std::chrono::milliseconds(1000 / std::clamp(writesPerSecond, 1, 10));
    // Made and moved before the thread starts, so that the start orders
    // them before anything the thread does with them.
    serverCalls_ = new ThreadMailbox;
    serverCalls_->moveToThread(&thread_);
    thread_.start();
    // The events run on the server's thread and only post on.
    SdkServer::Events events;
    // Newer colours replace unwritten ones; only the first since the last write posts OnColors, so
    // a burst of any size costs one post.
    events.colors = [this, slot = slot_](std::vector<Color> c) {
        bool wake;
        {
            std::lock_guard lock(slot->mutex);
            slot->colors = std::move(c);
            wake = !std::exchange(slot->notified, true);
        }
        if (wake) windowCalls_->Post([this] { OnColors(); });
    };
    events.mode = [this](int32_t index, sdk::Mode mode) {
        windowCalls_->Post(
            [this, index, mode = std::move(mode)]() mutable { OnMode(index, std::move(mode)); });
    };
    events.profile = [this](int profile) {
        windowCalls_->Post([this, profile] { emit profileRequested(profile); });
    };
    // Each start gets its own number; the reply below compares it with run_ to see whether Stop
    // came first.
    const int run = ++run_;
    serverCalls_->Post([this, events, port, beyondLoopback, run] {
        // Created on the server thread, so its listening and client sockets belong to that thread.
        server_ = new SdkServer(events);
        std::string error;
        const uint16_t bound = server_->Listen(port, beyondLoopback, &error);
        windowCalls_->Post([this, bound, beyondLoopback, error, run] {
            if (run != run_) return; // stopped meanwhile
            if (bound == 0) {
                std::fprintf(stderr, "t740lmx: the SDK server is off: %s\n", error.c_str());
                // port_ is still 0 here, so Stop emits no stopped(); only failed() is sent.
                Stop();
                emit failed(QString::fromStdString(error));
                return;
            }
            port_ = bound;
            beyondLoopback_ = beyondLoopback;
            std::fprintf(stderr, "t740lmx: SDK server listening on %s port %u\n",
                         beyondLoopback ? "every address" : "127.0.0.1 and ::1", unsigned(bound));
            // Publishes the keyboard so clients that connect early see a controller.
            Refresh();
            emit started(bound, beyondLoopback);
        });
    });
}

void SdkService::Stop() {
    writeTimer_.stop();
    {
        // Pending colours are dropped so nothing is written for a stopped server.
        std::lock_guard lock(slot_->mutex);
        slot_->colors.reset();
        slot_->notified = false;
    }
    if (!thread_.isRunning()) return;
    // The server goes on its own thread, then the thread.
    serverCalls_->PostAndWait([this] {
        delete server_;
        server_ = nullptr;
    });
    thread_.quit();
    thread_.wait();
    // Raised after the wait, so replies still queued from this run fail the check in Start.
    ++run_; // what the server posted before it went is not acted on
    delete serverCalls_;
    serverCalls_ = nullptr;
    const bool was = port_ != 0;
    port_ = 0;
    if (was) emit stopped();
}

void SdkService::OnColors() {
    if (Running()) Schedule();
}

bool SdkService::ColorsPending() {
    std::lock_guard lock(slot_->mutex);
    return slot_->colors.has_value();
}

// Example: at 500 ms, colours at t=0 are written at t=500; colours arriving during that write wait
// for its result, then another 500 ms.
void SdkService::Schedule() {
    // The first write of a burst waits the interval too, so that a burst of
    // any length costs at most the allowed writes a second.
    if (writing_ || writeTimer_.isActive() || !ColorsPending()) return;
    writeTimer_.start(interval_);
}

void SdkService::WriteColors() {
    std::vector<Color> colors;
    {
        std::lock_guard lock(slot_->mutex);
        // With no bound session the colours stay in the slot, and the next Schedule tries them
        // again.
        if (!slot_->colors || !session_.Bound()) return;
        colors = std::move(*slot_->colors);
        slot_->colors.reset();
        // Reset so the next client colours post OnColors again.
        slot_->notified = false;
    }
    writing_ = true;
    DeviceLink& link = *session_.Context().link;
    const std::filesystem::path store = session_.Context().storeFolder;
    session_.Worker().Post(
        DeviceWorker::Kind::Part, this,
        [&link, store, colors = std::move(colors), known = lighting_] {
            Written w;
            const TransferLock transfer(kTransferWait);
            if (!transfer.Held()) return w.result = kResultBusy, w;
            if (known)
                w.lighting = *known;
            else
                w.result = ReadLightingState(link, w.lighting, store / kLightingViewFile);
            if (w.result != kResultOk) return w;
            const int profile = w.lighting.currentProfile, set = w.lighting.colorSet;
            ColorSetFile file(ColorSetFilePath(store, profile));
            std::array<Color, kKeyPositions> page{};
            // The whole page starts from the colour set file, so keys without an SDK LED keep
            // their stored colours.
            for (int p = 0; p < kKeyPositions; ++p) page[size_t(p)] = file.KeyEntry(set, p).color;
            const auto& positions = sdk::LedPositions();
            for (size_t i = 0; i < positions.size() && i < colors.size(); ++i)
                page[size_t(positions[i])] = colors[i];
            w.result = UploadColorSet(link, set, page);
            if (w.result != kResultOk) return w;
            // The colour set file follows what the keyboard took.
            for (size_t i = 0; i < positions.size() && i < colors.size(); ++i)
                file.StoreKeyColor(set, positions[i], {colors[i], false});
            // A save failure is only logged; the write still counts as done.
            if (!file.Save())
                std::fprintf(stderr, "t740lmx: %s (the colour set file)\n",
                             file.SaveError().c_str());
            w.colors = std::move(colors);
            return w;
        },
        [this](Written w) {
            // Cleared before Schedule, so colours that arrived during the write are picked up.
            writing_ = false;
            if (w.result != kResultOk) {
                std::fprintf(stderr,
                             "t740lmx: an SDK client's colours did not reach the keyboard: %s\n",
                             DeviceResultName(w.result));
            } else {
                // The file is this program's own change, not another's.
                session_.RememberStore();
                emit colorsWritten();
            }
            Schedule();
        });
}

void SdkService::OnMode(int32_t index, sdk::Mode mode) {
    if (!Running() || !session_.Bound()) return;
    DeviceLink& link = *session_.Context().link;
    const std::filesystem::path store = session_.Context().storeFolder;
    session_.Worker().Post(
        DeviceWorker::Kind::Part, this,
        [&link, store, index, mode = std::move(mode)] {
            Written w;
            const TransferLock transfer(kTransferWait);
            if (!transfer.Held()) return w.result = kResultBusy, w;
            w.result = ReadLightingState(link, w.lighting, store / kLightingViewFile);
            if (w.result != kResultOk) return w;
            const auto fields = sdk::ModeWrite(w.lighting, index, mode);
            // Nothing is written and the result stays ok; the state just read is still reported.
            if (!fields) return w; // the keyboard's modes changed meanwhile
            w.result = WriteBlockBytes(link, w.lighting, *fields);
            // The fields show what the block now holds.
            DecodeCurrentBlock(w.lighting, false);
            w.colors = LedColorsOf(store, w.lighting);
            return w;
        },
        [this](Written w) {
            if (w.result != kResultOk)
                std::fprintf(stderr,
                             "t740lmx: an SDK client's mode did not reach the keyboard: %s\n",
                             DeviceResultName(w.result));
            // The panel shows what the keyboard holds now; so do the clients.
            if (w.result == kResultOk) lighting_ = w.lighting;
            // lightingChanged is connected to Refresh, so clients see the new state through it.
            emit session_.lightingChanged(w.lighting, w.result);
        });
}

void SdkService::Refresh() {
    if (!Running() || !session_.Bound() || !session_.Connected()) return;
    DeviceLink& link = *session_.Context().link;
    const std::filesystem::path store = session_.Context().storeFolder;
    session_.Worker().Post(
        DeviceWorker::Kind::Part, this,
        [&link, store] {
            Written w;
            const TransferLock transfer(kTransferWait);
            if (!transfer.Held()) return w.result = kResultBusy, w;
            std::array<uint8_t, InfoBlock::kSize> info{};
            if (ReadInfoBlock(link, info) == kResultOk)
                w.firmware = InfoBlock::Decode(info).firmwareVersion;
            w.result = ReadLightingState(link, w.lighting, store / kLightingViewFile);
            w.colors = LedColorsOf(store, w.lighting);
            return w;
        },
        [this](Written w) {
            // On failure clients keep what they were last given.
            if (w.result != kResultOk) return;
            firmware_ = w.firmware;
            lighting_ = w.lighting;
            // Colours a client sent that are not written yet stay what it sees.
            {
                std::lock_guard lock(slot_->mutex);
                if (slot_->colors) w.colors = *slot_->colors;
            }
            Publish(w.lighting, std::move(w.colors), firmware_);
        });
}

void SdkService::Publish(const LightingState& lighting, std::vector<Color> colors,
                         uint16_t firmware) {
    // Built on this thread and moved into the call that runs on the server thread.
    sdk::Controller c = sdk::KeyboardController(Identity(firmware), lighting, colors);
    OnServer([c = std::move(c), lighting](SdkServer& s) mutable {
        s.SetKeyboard(std::move(c), lighting);
    });
}

} // namespace t740
