/*
 * Captures from the USB cable through the USB link of a MeterLinks. The links are built on an HID
 * platform (the simulated cable when simulatedCable is set) and a udev device monitor, and
 * captureLink does the connecting and serving.
 */
#include "cli/capture_usb.h"

#include "cli/capture_link.h"
#include "cli/capture_loop.h"
#include "cli/log_target.h"
#include "link/hid/linux_hid_platform.h"
#include "link/meter_links.h"
#include "timing/qt_timers.h"

CaptureEnd captureUsb(bool simulatedCable, const SimulatedCableOptions& cable,
                      const std::string& cableId, LogTarget& target, StopSignals& stop,
                      StopSignals::Deadline deadline, std::ostream& err) {
    const CommandApplication app;
    QtTimers timers;
    MeterLinks links(target.session(),
                     LinkPlatforms{.hid = makeHidPlatform(simulatedCable, cable),
                                   .hidMonitor = makeUdevHidMonitor()},
                     timers);
    UsbLink& usb = *links.usb();
    // An empty cableId keeps the connection's own choice of cable.
    if (!cableId.empty()) usb.connection().setCableId(cableId);
    return captureLink(links, usb, target, stop, deadline, err, [&] {
        // Runs only once the link is connected, so the caption and device name are read from the
        // cable in use.
        err << "vxm90-cli log: logging from " << usb.cableCaption().toStdString() << " at "
            << usb.deviceName().toStdString() << "; Ctrl+C ends the capture and saves\n"
            << std::flush;
    });
}
