// The SDK server as the desktop program runs it: its thread, its settings,
// and the way from a client's request to the keyboard. Colour updates are
// coalesced, the newest winning, and written at most a few times a
// second, as the keyboard keeps every write across power cycles; a mode
// is written once. Every keyboard exchange is a job of the device worker,
// and what it wrote shows in the window as the keyboard's own change does.
#pragma once

#include "core/lighting/Lighting.h"
#include "core/sdk/SdkKeyboard.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace t740 {

class DeviceSession;
class SdkServer;
class ThreadMailbox;

// [SDK_SERVER] of the application's settings.
struct SdkSettings {
    static constexpr uint16_t kDefaultPort = 6742;
    bool enabled = false;
    uint16_t port = kDefaultPort;
    bool beyondLoopback = false; // every address, not only loopback
    int writesPerSecond = 2;     // 1-10

    static SdkSettings Read();
    static bool WriteEnabled(bool on);
};

class SdkService : public QObject {
    Q_OBJECT
public:
    explicit SdkService(DeviceSession& session, QObject* parent = nullptr);
    ~SdkService() override;

    // Returns at once; started() or failed() tells.
    void Start(uint16_t port, bool beyondLoopback, int writesPerSecond);
    void Stop();
    bool Running() const { return port_ != 0; }
    uint16_t Port() const { return port_; }
    bool BeyondLoopback() const { return beyondLoopback_; }

signals:
    void started(uint16_t port, bool beyondLoopback);
    void failed(const QString& reason);
    void stopped();
    // A client loads a profile: the window switches as its profile button does.
    void profileRequested(int profile);
    // A client's colours are on the keyboard and in the colour set file:
    // the window reads the file again.
    void colorsWritten();

private:
    struct Written;
    // The server's thread keeps the newest colours in the slot and wakes
    // this thread once until they are taken: a client's frame rate never
    // reaches the window's thread.
    struct ColorSlot {
        std::mutex mutex;
        std::optional<std::vector<Color>> colors;
        bool notified = false;
    };
    void OnColors();
    bool ColorsPending();
    void OnMode(int32_t index, sdk::Mode mode);
    void Schedule();
    void WriteColors();
    // Reads what the keyboard holds and gives it to the server.
    void Refresh();
    void Publish(const LightingState& lighting, std::vector<Color> colors, uint16_t firmware);
    void OnServer(std::function<void(SdkServer&)> call);

    DeviceSession& session_;
    QThread thread_;
    ThreadMailbox* serverCalls_ = nullptr; // runs on thread_
    ThreadMailbox* windowCalls_ = nullptr; // runs on this one's thread
    SdkServer* server_ = nullptr;          // lives on thread_
    uint16_t port_ = 0;
    int run_ = 0; // window thread only
    bool beyondLoopback_ = false;

    QTimer writeTimer_;
    std::chrono::milliseconds interval_{500};
    std::shared_ptr<ColorSlot> slot_ = std::make_shared<ColorSlot>();
    // What the keyboard held at the last read or write, for the colour
    // writes' profile and set.
    std::optional<LightingState> lighting_;
    bool writing_ = false;
    uint16_t firmware_ = 0;
};

} // namespace t740
