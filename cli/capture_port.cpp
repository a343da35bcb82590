/*
 * Captures from one named serial device. It uses the serial link of a MeterLinks whose port list
 * maps COM1 to that name. The link's Failed and loss events are worded with the device, and
 * captureLink does the connecting, serving and disconnecting.
 */
#include "cli/capture_port.h"

#include <QString>

#include "cli/capture_link.h"
#include "cli/capture_loop.h"
#include "cli/log_target.h"
#include "link/meter_links.h"
#include "link/serial/serial_platform.h"
#include "timing/qt_timers.h"

CaptureEnd capturePort(const std::string& device, LogTarget& target, StopSignals& stop,
                       StopSignals::Deadline deadline, std::ostream& err) {
    const CommandApplication app;
    const QString name = QString::fromStdString(device);
    QtTimers timers;
    MeterLinks links(target.session(),
                     LinkPlatforms{.serial = makeQtSerialPlatform(),
                                   .comPorts =
                                       [name](TComPortNumber port) {
                                           // Every other port number gets an empty name, so COM1
                                           // is the one port that names a device.
                                           return port == TComPortNumber::pnCOM1 ? name : QString();
                                       }},
                     timers);
    SerialLink& serial = *links.serial();
    const auto words = [&](const LinkEvent& event, std::ostream& out) {
        if (event.kind == LinkEventKind::Failed) {
            out << "vxm90-cli log: cannot open " << device << ": " << event.reason.toStdString()
                << '\n';
            // The driver's last open result tells a permission failure apart, and only that
            // failure adds the dialout advice.
            if (serial.driver().lastOpenResult().error == SerialOpenError::PermissionDenied) {
                out << "vxm90-cli log: to get access, add your user to the dialout group: sudo "
                       "usermod -aG dialout $USER, then log in again\n";
            }
        } else {
            // Any kind but Failed is worded as a disconnection; Connected and Closed never reach
            // this, because captureLink skips them first.
            out << "vxm90-cli log: " << serial.deviceName().toStdString()
                << " was disconnected: " << event.reason.toStdString() << '\n';
        }
        return true;
    };
    return captureLink(
        links, serial, target, stop, deadline, err,
        [&] {
            err << "vxm90-cli log: logging from " << device
                << "; Ctrl+C ends the capture and saves\n"
                << std::flush;
        },
        words);
}
