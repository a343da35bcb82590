/*
 * Connects the meter session to a serial port through TSerialPortDriver. The constructor picks
 * COM1, takes the speed from the session's profile and sets the poll delay. It also wires the
 * driver's callbacks, so polled bytes go straight to the session and a vanished device becomes a
 * Lost event. connect and disconnect turn the driver's open and close into Failed, Connected and
 * Closed events. The free functions build the texts those events carry.
 */
#include "link/serial/serial_link.h"

#include "session/meter_session.h"

namespace {

// Trims whitespace and drops every trailing period, so a system reason can sit before a period of
// the caller's own; for example "Device busy.. " becomes "Device busy".
QString withoutFinalStop(QString text) {
    text = text.trimmed();
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

}  // namespace

SerialLink::SerialLink(MeterSession& session, std::unique_ptr<SerialPlatform> platform,
                       ComPortDeviceResolver resolver, Timers& timers)
    : m_session(session), m_driver(std::move(platform), std::move(resolver), timers) {
    m_driver.setComPort(TComPortNumber::pnCOM1);
    // A profile without a speed falls back to 2400 baud.
    m_driver.setComPortSpeed(m_session.profile().ComPortSpeed.value_or(TComPortBaudRate::br2400));
    m_driver.setComPortPollingDelay(kPollDelayMs);
    m_driver.setOnReceiveData(
        [this](TSerialPortDriver&, const std::uint8_t* bytes, std::int32_t size) {
            // The size is checked before the cast, so a negative size never turns into a huge
            // unsigned length.
            if (size > 0) m_session.receiveSerial(bytes, static_cast<std::size_t>(size));
        });
    m_driver.setOnPortLost(
        [this](const QString& device, const QString& reason) { portLost(device, reason); });
}

SerialLink::~SerialLink() {
    // Both lambdas capture this; clearing them leaves the driver, which is destroyed after this
    // body, with no handler that points back at the link.
    m_driver.setOnPortLost({});
    m_driver.setOnReceiveData({});
}

void SerialLink::connect() {
    if (!m_driver.OpenPort()) {
        emitEvent({LinkEventKind::Failed, LinkMessage::Error,
                   comOpenErrorText(comPortNumberValue(m_driver.ComPort()), m_driver.deviceName(),
                                    m_driver.lastOpenResult()),
                   m_driver.lastOpenResult().reason});
        return;
    }
    emitEvent({LinkEventKind::Connected, LinkMessage::None, {}});
}

void SerialLink::disconnect() {
    // Read before closing, so only a real close emits Closed; a second disconnect emits nothing.
    const bool wasOpen = m_driver.IsOpen();
    m_driver.ClosePort();  // nothing when the port is already closed
    if (wasOpen) emitEvent({LinkEventKind::Closed, LinkMessage::None, {}});
}

QString SerialLink::portDevice(TComPortNumber port) const {
    // For the open port this is the device actually opened; otherwise it is what the resolver
    // names now, which can differ.
    return m_driver.IsOpen() && m_driver.ComPort() == port ? m_driver.deviceName()
                                                           : m_driver.resolveDevice(port);
}

void SerialLink::portLost(const QString& device, const QString& reason) {
    emitEvent({LinkEventKind::Lost, LinkMessage::Error,
               comLostText(comPortNumberValue(m_driver.ComPort()), device, reason), reason});
}

QString comOpenErrorText(int portNumber, const QString& device, const SerialOpenResult& result) {
    // With no device bound, the system's reason is left out and only the missing port is reported;
    // off Windows, a line on binding the port to a device is added.
    if (result.error == SerialOpenError::NoDevice || device.isEmpty()) {
        QString text =
            QStringLiteral("Cannot open COM %1: no serial port present.").arg(portNumber);
#ifndef Q_OS_WIN
        text += QStringLiteral(
                    "\nConnect the meter's cable, or bind the port to a device, e.g. "
                    "VXM90_COM%1=/dev/ttyUSB0.")
                    .arg(portNumber);
#endif
        return text;
    }
    // Port 2, device "/dev/ttyUSB0" and reason "Permission denied." give "Cannot open COM 2
    // (/dev/ttyUSB0): Permission denied."; both strings are substituted in one arg call, so a "%1"
    // inside the device name is not replaced again.
    QString text = QStringLiteral("Cannot open COM %1 (%2): %3.")
                       .arg(portNumber)
                       .arg(device, withoutFinalStop(result.reason));
    switch (result.error) {
        case SerialOpenError::PermissionDenied:
#ifdef Q_OS_WIN
            text += QStringLiteral("\nYou have no permission to use this port.");
#else
            text += QStringLiteral(
                "\nTo get access, add your user to the dialout group: "
                "sudo usermod -aG dialout $USER, then log in again.");
#endif
            break;
        case SerialOpenError::Busy:
            text += QStringLiteral("\nAnother program is using the port; close it and try again.");
            break;
        case SerialOpenError::NotFound:
            text += QStringLiteral("\nCheck that the meter's cable is plugged in.");
            break;
        default:
            break;
    }
    return text;
}

QString comLostText(int portNumber, const QString& device, const QString& reason) {
    // With an empty reason the text is "COM 1 (dev) was disconnected. The port has been closed."
    QString text = QStringLiteral("COM %1 (%2) was disconnected").arg(portNumber).arg(device);
    const QString why = withoutFinalStop(reason);
    if (!why.isEmpty()) text += QStringLiteral(": ") + why;
    return text + QStringLiteral(". The port has been closed.");
}
