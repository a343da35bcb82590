/*
 * Adapts the USB connection to the meter link interface, acting as its host with plain state:
 * reports and empty-report counts go to the session and its frame assembler, and every user
 * message becomes an event. connect() and disconnect() set the toggle before running the click,
 * which reads it. During connect() messages are held and become its Failed event; otherwise each
 * is emitted as Lost at once.
 */
#include "link/hid/usb_link.h"

#include "decode/frame_assembler.h"
#include "session/meter_session.h"

namespace {

UsbCableModel cableModel(const TModelProfile& model) {
    return {model.UsbHandler != UsbHandlerKind::None,
            static_cast<std::uint32_t>(model.UsbCableSpeed)};
}

}  // namespace

UsbLink::UsbLink(MeterSession& session, HidPlatform& platform, HidDeviceMonitor& monitor)
    : m_session(session),
      m_caption(QStringLiteral("USB Connection")),
      m_usb(platform, monitor, cableModel(session.profile()),
            static_cast<UsbConnectionHost&>(*this)) {
    // The frame assembler's report texts land in the connection's history list.
    m_session.frames().setHistorySink([this](std::string_view reportText) {
        m_usb.addHistoryLine(QString::fromLatin1(reportText));
    });
}

UsbLink::~UsbLink() {
    // Clears the sink, whose lambda captures this link, before the link is gone.
    m_session.frames().setHistorySink({});
}

void UsbLink::connect() {
    m_down = true;
    m_connecting = true;
    // The Failed event sent when nothing reports why; showMessage replaces it during the click.
    m_connectMessage = {LinkEventKind::Failed, LinkMessage::None, {}};
    m_usb.USBConClick();
    m_connecting = false;
    if (m_usb.connected()) {
        emitEvent({LinkEventKind::Connected, LinkMessage::None, {}});
    } else {
        m_down = false;
        emitEvent(m_connectMessage);
    }
}

void UsbLink::disconnect() {
    // Read before the click, which detaches the connection and makes connected() false.
    const bool wasConnected = m_usb.connected();
    m_down = false;
    m_usb.USBConClick();
    if (wasConnected) emitEvent({LinkEventKind::Closed, LinkMessage::None, {}});
}

void UsbLink::tick(bool indicatorWentDark) {
    // The cable's watchdog looks at the empty reports on the ticks that darken the indicator.
    if (indicatorWentDark) m_usb.emptyReportWatchdog();
}

QString UsbLink::deviceName() const {
    const THidDevice* device = m_usb.DevListBoxDevice(m_usb.DevListBoxItemIndex());
    return device != nullptr ? QString::fromStdString(device->PnPInfo().DevicePath()) : QString();
}

QString UsbLink::cableCaption() const {
    const QStringList lines = m_usb.DevListBox();
    const int line = m_usb.DevListBoxItemIndex();
    return line >= 0 && line < lines.size() ? lines.at(line) : QString();
}

void UsbLink::receiveUsbReport(std::uint8_t ReportID, const std::uint8_t* Data,
                               std::uint16_t Size) {
    m_session.receiveHidReport(ReportID, Data, Size);
}

std::int32_t UsbLink::EmptyReportCount() const {
    return m_session.frames().EmptyReportCount();
}

void UsbLink::resetEmptyReportCount() {
    m_session.frames().resetEmptyReportCount();
}

void UsbLink::showMessage(LinkMessage kind, const QString& text) {
    if (m_connecting) {
        m_connectMessage = {LinkEventKind::Failed, kind, text};
        return;
    }
    emitEvent({LinkEventKind::Lost, kind, text});
}
