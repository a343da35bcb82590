#pragma once

#include <QString>

#include <memory>

#include "link/meter_link.h"
#include "link/serial/port_naming.h"
#include "link/serial/serial_platform.h"
#include "link/serial/serial_port_driver.h"

class MeterSession;
class Timers;

/// The meter's serial link: the driver `COMM2` on one of COM 1 to COM 4, at the model's speed,
/// polled every 100 ms, its bytes fed straight to the session's serial handler.
/// A port that cannot be opened gives a Failed event, a device that vanishes while open a Lost
/// event; each carries the "Error" text the window shows. GUI thread only; session and timers
/// must outlive the link.
class SerialLink final : public MeterLink {
public:
    static constexpr std::uint16_t kPollDelayMs = 100;

    SerialLink(MeterSession& session, std::unique_ptr<SerialPlatform> platform,
               ComPortDeviceResolver resolver, Timers& timers);
    ~SerialLink() override;
    SerialLink(const SerialLink&) = delete;
    SerialLink& operator=(const SerialLink&) = delete;

    void connect() override;
    void disconnect() override;
    bool connected() const override { return m_driver.IsOpen(); }
    void tick(bool) override {}
    QString deviceName() const override { return m_driver.deviceName(); }

    /// The port the next connect opens; ignored while connected.
    void selectPort(TComPortNumber port) { m_driver.setComPort(port); }
    TComPortNumber port() const { return m_driver.ComPort(); }
    /// The device behind a port now: the open one's for the open port.
    QString portDevice(TComPortNumber port) const;

    TSerialPortDriver& driver() { return m_driver; }
    const TSerialPortDriver& driver() const { return m_driver; }

private:
    void portLost(const QString& device, const QString& reason);

    MeterSession& m_session;
    TSerialPortDriver m_driver;
};

/// The message shown when COM portNumber cannot be opened; device is empty when none is bound.
QString comOpenErrorText(int portNumber, const QString& device, const SerialOpenResult& result);

/// The message shown once when the device of the open COM portNumber vanished.
QString comLostText(int portNumber, const QString& device, const QString& reason);
