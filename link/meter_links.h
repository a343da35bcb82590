#pragma once

#include <memory>

#include "link/hid/hid_platform.h"
#include "link/hid/simulated_cable.h"
#include "link/hid/usb_link.h"
#include "link/serial/port_naming.h"
#include "link/serial/serial_link.h"
#include "link/serial/serial_platform.h"

class MeterSession;
class Timers;

/// The HID devices of the system (hidraw and udev); with simulatedCable, the simulated cable
/// (the simulated meter behind it, in real time) is listed first, so that a real cable, listed
/// after it, is the one selected when both are there.
std::unique_ptr<HidPlatform> makeHidPlatform(bool simulatedCable,
                                             const SimulatedCableOptions& cable = {});

/// What a meter's links run on. A link whose platform is missing is not made: the serial link
/// needs `serial`, the USB link `hid` and `hidMonitor`.
struct LinkPlatforms {
    std::unique_ptr<SerialPlatform> serial = nullptr;
    /// The device behind each of COM 1 to COM 4 (empty: none bound).
    ComPortDeviceResolver comPorts = {};
    std::unique_ptr<HidPlatform> hid = nullptr;
    std::unique_ptr<HidDeviceMonitor> hidMonitor = nullptr;
};

/// The links of one meter, made in one place for the window and the command line alike: the
/// serial link and the USB link over their platforms, both feeding one session, and the
/// 100 ms tick they share with the session's link indicator. GUI thread only; session and
/// timers must outlive this.
class MeterLinks {
public:
    static constexpr int kTickMs = 100;

    MeterLinks(MeterSession& session, LinkPlatforms platforms, Timers& timers);
    ~MeterLinks();
    MeterLinks(const MeterLinks&) = delete;
    MeterLinks& operator=(const MeterLinks&) = delete;

    /// nullptr when its platform was not given.
    SerialLink* serial() { return m_serial.get(); }
    UsbLink* usb() { return m_usb.get(); }
    /// The link that is connected; nullptr for none.
    MeterLink* connectedLink();

    /// One tick: the session's watchdog of the link indicator, then each link's tick. True when
    /// this tick turned the indicator dark.
    bool tick();

private:
    MeterSession& m_session;
    LinkPlatforms m_platforms;  // first: the links use them until they go
    std::unique_ptr<SerialLink> m_serial;
    std::unique_ptr<UsbLink> m_usb;
};
