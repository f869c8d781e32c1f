// The seam between the transport's logic and the system's HID and hot-plug
// services. The library runs on hidapi and libudev (HidapiLayer); tests put a
// scripted layer in their place to reach what no real device can show.
#pragma once

#include "portmux/ReportDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace t740::portmux {

// One hidraw node of an attached keyboard and the collections it carries.
struct HidNode {
    std::string path;
    std::vector<HidCollection> collections;
};

// An open node. Write and Read are never called at once on one port.
class HidPort {
public:
    virtual ~HidPort() = default;
    // Returns the number of bytes written, or -1.
    virtual int Write(const uint8_t* data, size_t length) = 0;
    virtual int SendFeature(const uint8_t* data, size_t length) = 0;
    // Waits up to timeoutMs for one input report. Returns its length, 0 when
    // none came, -1 when the node failed (the device went away).
    virtual int Read(uint8_t* buffer, size_t capacity, int timeoutMs) = 0;
};

class HidLayer {
public:
    virtual ~HidLayer() = default;
    virtual bool Start() = 0;
    virtual void Stop() = 0;
    // The nodes of the attached devices with these ids.
    virtual std::vector<HidNode> Enumerate(uint16_t vendorId, uint16_t productId) = 0;
    // Opens a node; on failure returns null and sets error to an errno value
    // (EACCES when the user may not open it).
    virtual std::unique_ptr<HidPort> Open(const std::string& path, int& error) = 0;
    // Blocks until the attached devices may have changed (true) or stopFd
    // becomes readable (false).
    virtual bool WaitForChange(int stopFd) = 0;
};

std::unique_ptr<HidLayer> MakeHidapiLayer();

} // namespace t740::portmux
