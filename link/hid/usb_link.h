#pragma once

#include <QString>

#include <cstdint>

#include "link/hid/usb_connection.h"
#include "link/meter_link.h"

class MeterSession;

/// The meter's USB cable link: `UsbConnection` over the HID controller, with the model's cable
/// speed and report handler, the cable's input reports fed straight to the session's HID
/// handler on the GUI thread (the reader thread waits meanwhile), the session's report history
/// kept in the connection's history list, and the empty-report watchdog run on the ticks that
/// turn the link indicator dark.
/// Every message of the connection reaches the owner as an event: during connect() as Failed,
/// otherwise (the cable pulled out, the meter silent) as Lost. GUI thread only; session,
/// platform and monitor must outlive the link.
class UsbLink final : public MeterLink, private UsbConnectionHost {
public:
    UsbLink(MeterSession& session, HidPlatform& platform, HidDeviceMonitor& monitor);
    ~UsbLink() override;
    UsbLink(const UsbLink&) = delete;
    UsbLink& operator=(const UsbLink&) = delete;

    void connect() override;
    void disconnect() override;
    bool connected() const override { return m_usb.connected(); }
    void tick(bool indicatorWentDark) override;
    /// The node of the cable in use or last selected (e.g. "/dev/hidraw3").
    QString deviceName() const override;

    /// The caption of the "USB Connection" toggle as the connection last set it.
    const QString& caption() const { return m_caption; }
    /// The list caption of the cable in use or last selected; empty when none.
    QString cableCaption() const;
    UsbConnection& connection() { return m_usb; }
    const UsbConnection& connection() const { return m_usb; }

private:
    void receiveUsbReport(std::uint8_t ReportID, const std::uint8_t* Data,
                          std::uint16_t Size) override;
    std::int32_t EmptyReportCount() const override;
    void resetEmptyReportCount() override;
    bool USBConDown() const override { return m_down; }
    void setUSBConDown(bool down) override { m_down = down; }
    void setUSBConCaption(const QString& caption) override { m_caption = caption; }
    void hideComControls() override {}
    void showComControls() override {}
    void showMessage(LinkMessage kind, const QString& text) override;

    MeterSession& m_session;
    bool m_down = false;
    bool m_connecting = false;
    QString m_caption;
    LinkEvent m_connectMessage;
    UsbConnection m_usb;  // last: its reader stops before the state it reports into goes
};
