/*
 * Builds the HID platform and the two meter links of a session, and drives the tick they share.
 */
#include "link/meter_links.h"

#include "link/hid/joined_hid_platform.h"
#include "link/hid/linux_hid_platform.h"
#include "session/meter_session.h"

std::unique_ptr<HidPlatform> makeHidPlatform(bool simulatedCable,
                                             const SimulatedCableOptions& cable) {
    std::unique_ptr<HidPlatform> system = makeLinuxHidPlatform();
    // With the simulated cable, the simulated platform is joined first so its cable is listed
    // before the system's devices.
    if (!simulatedCable) return system;
    return std::make_unique<JoinedHidPlatform>(
        std::make_unique<SimulatedCablePlatform>(cable, makeRealTimeCablePacer()),
        std::move(system));
}

MeterLinks::MeterLinks(MeterSession& session, LinkPlatforms platforms, Timers& timers)
    : m_session(session), m_platforms(std::move(platforms)) {
    if (m_platforms.serial) {
        m_serial = std::make_unique<SerialLink>(session, std::move(m_platforms.serial),
                                                m_platforms.comPorts, timers);
    }
    // The USB link needs both the HID platform and its monitor; with either missing it is not made
    // and usb() returns nullptr.
    if (m_platforms.hid && m_platforms.hidMonitor) {
        m_usb = std::make_unique<UsbLink>(session, *m_platforms.hid, *m_platforms.hidMonitor);
    }
}

MeterLinks::~MeterLinks() {
    // The cable's reader stops before the serial link and the platforms go.
    m_usb.reset();
    m_serial.reset();
}

MeterLink* MeterLinks::connectedLink() {
    // The serial link is checked first, so it is the one returned if both report connected.
    if (m_serial && m_serial->connected()) return m_serial.get();
    if (m_usb && m_usb->connected()) return m_usb.get();
    return nullptr;
}

bool MeterLinks::tick() {
    // The session's watchdog runs first so that each link's tick learns whether this tick darkened
    // the indicator.
    const bool wentDark = m_session.ConTimerTick();
    if (m_serial) m_serial->tick(wentDark);
    if (m_usb) m_usb->tick(wentDark);
    return wentDark;
}
