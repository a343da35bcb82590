/*
 * Connects the cable workflow of the host's controls to a THidDeviceController. The controller's
 * callbacks fill a device list that owns the checked-out devices, write history lines and send
 * messages to the host. On a device change the list is released and rebuilt through
 * EnumerateDevices, which calls HidCtlEnumerate for each device; the connected cable survives the
 * rebuild in m_keptDevice and is then found again by identity. USBConClick clears the handler and
 * sends the speed report, then connects or disconnects according to the host's button state.
 * Reports then reach the host through m_reportHandler. m_SelectedDevice and m_connectedDevice
 * point into the list and are cleared whenever it is released.
 */
#include "link/hid/usb_connection.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

#include "link/hid/usb_texts.h"

namespace {

constexpr auto kConnectCaption = "USB Connection";
constexpr auto kDisconnectCaption = "USB Disconnect";

}  // namespace

// The callbacks capture this, and the controller that calls them is owned through m_HidCtl by this
// object.
UsbConnection::UsbConnection(HidPlatform& platform, HidDeviceMonitor& monitor, UsbCableModel model,
                             UsbConnectionHost& host)
    : m_HidCtl(std::make_unique<THidDeviceController>(platform, monitor)),
      m_platform(platform),
      m_model(model),
      m_host(host),
      m_reportHandler(
          [this](THidDevice&, std::uint8_t ReportID, const std::uint8_t* Data, std::uint16_t Size) {
              // Every report goes to the host unchanged; the device argument is ignored.
              m_host.receiveUsbReport(ReportID, Data, Size);
          }) {
    m_HidCtl->setOnArrival([this](THidDevice& HidDev) { HidCtlArrival(HidDev); });
    m_HidCtl->setOnEnumerate(
        [this](THidDevice& HidDev, std::int32_t Idx) { return HidCtlEnumerate(HidDev, Idx); });
    m_HidCtl->setOnDeviceChange([this](THidDeviceController&) { HidCtlDeviceChange(); });
    m_HidCtl->setOnDeviceDataError(
        [this](THidDevice& HidDev, std::uint32_t Error) { HidCtlDeviceDataError(HidDev, Error); });
    m_HidCtl->setOnRemoval([this](THidDevice& HidDev) { HidCtlRemoval(HidDev); });
}

// The listed devices are released in the destructor body, before any member, the controller
// included, is destroyed.
UsbConnection::~UsbConnection() {
    releaseDevices();
}

void UsbConnection::HidCtlArrival(THidDevice& HidDev) {
    addHistoryLine(arrivalLine(DeviceCaption(HidDev)));
}

void UsbConnection::HidCtlRemoval(THidDevice& HidDev) {
    addHistoryLine(removalLine(DeviceCaption(HidDev)));
}

void UsbConnection::HidCtlDeviceDataError(THidDevice&, std::uint32_t Error) {
    addHistoryLine(readErrorLine(m_platform.errorText(Error), Error));
}

// When the controller reaches the device kept across a rebuild, ownership moves back from
// m_keptDevice instead of checking it out again by index. The caption is taken before any move.
bool UsbConnection::HidCtlEnumerate(THidDevice& HidDev, std::int32_t Idx) {
    QString caption = DeviceCaption(HidDev);
    std::unique_ptr<THidDevice> device =
        &HidDev == m_keptDevice.get() ? std::move(m_keptDevice) : m_HidCtl->CheckOutAt(Idx);
    m_devList.push_back({std::move(caption), std::move(device)});
    return true;
}

void UsbConnection::HidCtlDeviceChange() {
    // Taken and cleared at once, so the identity is set again only if followConnection finds the
    // cable still listed.
    const std::string connectedIdentity = std::exchange(m_connectedIdentity, {});
    const QString connectedCaption = m_connectedCaption;
    // The connected cable stays checked out and its reader running while the list is rebuilt:
    // a stopped reader withdraws the report it has taken off the node but not yet handed over,
    // and the packet that report belongs to is lost.
    m_keptDevice = takeConnectedDevice();
    // If the selected line held the connected cable, its entry is already empty after
    // takeConnectedDevice, so this leaves that cable's handler in place.
    ReadBtnClick();
    releaseDevices();
    m_devListIndex = -1;
    m_HidCtl->EnumerateDevices();
    m_keptDevice.reset();  // still here: it is no longer listed, so it is checked in
    selectCableLine();
    if (!connectedIdentity.empty()) followConnection(connectedIdentity, connectedCaption);
}

// Keeps only a connected device still plugged in. Its list entry is left empty, so releaseDevices
// does not check it in.
std::unique_ptr<THidDevice> UsbConnection::takeConnectedDevice() {
    if (m_connectedDevice == nullptr || !m_connectedDevice->PluggedIn()) return nullptr;
    for (DevListLine& line : m_devList) {
        if (line.device.get() == m_connectedDevice) return std::move(line.device);
    }
    return nullptr;
}

// Searches from the last line, so with several cables the last match wins. Without a cable ID it
// matches the line text; with one it needs the cable's product string and cableMatches. It gives
// -1 when nothing matches.
void UsbConnection::selectCableLine() {
    m_devListIndex = -1;
    for (int line = static_cast<int>(m_devList.size()) - 1; line >= 0; --line) {
        const DevListLine& entry = m_devList[static_cast<std::size_t>(line)];
        const bool chosen = m_cableId.empty() ? entry.text == QLatin1String(kUsbCableProduct)
                                              : entry.device &&
                                                    entry.device->ProductString() ==
                                                        QLatin1String(kUsbCableProduct) &&
                                                    cableMatches(*entry.device, m_cableId);
        if (chosen) {
            m_devListIndex = line;
            break;
        }
    }
}

void UsbConnection::setCableId(std::string id) {
    m_cableId = std::move(id);
    selectCableLine();
}

std::vector<int> UsbConnection::cableLines() const {
    std::vector<int> lines;
    for (std::size_t line = 0; line < m_devList.size(); ++line) {
        const auto& device = m_devList[line].device;
        if (device && device->ProductString() == QLatin1String(kUsbCableProduct))
            lines.push_back(static_cast<int>(line));
    }
    return lines;
}

// An ID matches the device path, the whole identity, a non-empty serial number or any
// '/'-separated segment of the identity. Example: identity "a/b/c" and ID "b": at start 2 the
// slash is at 3, compare(2, 1, "b") is 0, so it matches. An empty ID never matches.
bool UsbConnection::cableMatches(THidDevice& device, const std::string& id) {
    if (id.empty()) return false;
    const std::string& identity = device.PnPInfo().DeviceInstance();
    if (id == device.PnPInfo().DevicePath() || id == identity) return true;
    const QString serial = device.SerialString();
    if (!serial.isEmpty() && id == serial.toStdString()) return true;
    std::size_t start = 0;
    while (start <= identity.size()) {
        const std::size_t slash = std::min(identity.find('/', start), identity.size());
        if (identity.compare(start, slash - start, id) == 0) return true;
        start = slash + 1;
    }
    return false;
}

// If the remembered identity is no longer listed, the connection is shown as ended and the error
// names the caption saved at connect time.
void UsbConnection::followConnection(const std::string& identity, const QString& caption) {
    for (const DevListLine& line : m_devList) {
        if (line.device && line.device->PnPInfo().DeviceInstance() == identity) {
            // Still plugged in: the connection goes on, its reader never stopped.
            m_connectedDevice = line.device.get();
            m_connectedIdentity = identity;
            if (m_model.hasUsbHandler) m_connectedDevice->SetDataHandler(m_reportHandler);
            return;
        }
    }
    showDisconnected();
    m_host.showMessage(LinkMessage::Error, cableRemovedText(caption));
}

// SetFeatureClick runs before the branch and may force the button up when no cable is selected, so
// the branch below then disconnects. A device without read-write access is refused, with a message
// only if the user was connecting.
void UsbConnection::USBConClick() {
    ReadBtnClick();
    SetFeatureClick();
    m_host.resetEmptyReportCount();
    m_SelectedDevice = nullptr;
    THidDevice* const device = selectedLineDevice();
    if (device == nullptr) return;
    m_SelectedDevice = device;
    if (!device->ReadWriteAccess()) {
        const bool connecting = m_host.USBConDown();
        m_host.setUSBConDown(false);
        // The plain flow comes back up without a word; the user could not tell why.
        if (connecting) {
            m_host.showMessage(
                LinkMessage::Error,
                cablePermissionText(QString::fromStdString(device->PnPInfo().DevicePath()), {},
                                    true));
        }
        return;
    }
    if (m_host.USBConDown()) {
        m_host.hideComControls();
        m_host.setUSBConCaption(QString::fromLatin1(kDisconnectCaption));
        if (m_model.hasUsbHandler) device->SetDataHandler(m_reportHandler);
        m_connectedDevice = device;
        m_connectedIdentity = device->PnPInfo().DeviceInstance();
        // m_devListIndex is valid here, since device came from that line.
        m_connectedCaption = m_devList[static_cast<std::size_t>(m_devListIndex)].text;
    } else {
        m_host.showComControls();
        device->SetDataHandler({});
        detachConnection();
        m_host.setUSBConCaption(QString::fromLatin1(kConnectCaption));
    }
}

// With no cable selected it reports why (a permission message if a cable was denied, else not
// connected) and forces the button up.
void UsbConnection::SetFeatureClick() {
    m_SelectedDevice = nullptr;
    THidDevice* const device = selectedLineDevice();
    if (device == nullptr) {
        reportCableMissing();
        m_host.setUSBConDown(false);
        return;
    }
    m_SelectedDevice = device;
    const auto report = speedReport(m_model.UsbCableSpeed);
    // A refused report is not reported: the cable gives no answer to tell it by.
    device->SendFeatureReport(report.data(), static_cast<std::uint16_t>(report.size()));
    // The ten bytes after the report ID: bytes 1 to 9 and one more zero byte.
    std::array<std::uint8_t, 10> shown{};
    std::copy(report.begin() + 1, report.end(), shown.begin());
    addHistoryLine(hexPairsLine(shown));
}

// Read-only devices are left untouched.
void UsbConnection::ReadBtnClick() {
    m_SelectedDevice = nullptr;
    THidDevice* const device = selectedLineDevice();
    if (device == nullptr) return;
    m_SelectedDevice = device;
    if (!device->ReadWriteAccess()) return;
    device->SetDataHandler({});
}

// Acts only once the host's count of empty reports reaches kEmptyReportLimit. It resets the count,
// stops reports from the selected device and shows the meter-not-ready message.
void UsbConnection::emptyReportWatchdog() {
    if (m_host.EmptyReportCount() < kEmptyReportLimit) return;
    m_host.resetEmptyReportCount();
    m_host.setUSBConDown(false);
    if (m_SelectedDevice != nullptr) m_SelectedDevice->SetDataHandler({});
    // Caption and COM controls follow the button instead of still saying "connected".
    if (connected()) showDisconnected();
    m_host.showMessage(LinkMessage::Information, QString::fromLatin1(kMeterNotReadyText));
}

// Keeps at most kHistoryLines lines, dropping the oldest first.
void UsbConnection::addHistoryLine(const QString& line) {
    m_history.push_back(line);
    if (m_history.size() > kHistoryLines) m_history.pop_front();
}

QStringList UsbConnection::DevListBox() const {
    QStringList lines;
    for (const DevListLine& line : m_devList)
        lines.push_back(line.text);
    return lines;
}

// Any index out of range, -1 included, gives nullptr, which callers treat as no cable selected.
THidDevice* UsbConnection::DevListBoxDevice(int line) const {
    if (line < 0 || line >= static_cast<int>(m_devList.size())) return nullptr;
    return m_devList[static_cast<std::size_t>(line)].device.get();
}

THidDevice* UsbConnection::selectedLineDevice() const {
    return DevListBoxDevice(m_devListIndex);
}

void UsbConnection::releaseDevices() {
    // Cleared first, since both point into the list released below.
    m_SelectedDevice = nullptr;
    m_connectedDevice = nullptr;
    // In line order; each release checks the device in (its reader stops first).
    for (DevListLine& line : m_devList)
        line.device.reset();
    m_devList.clear();
}

// The handler is removed before the pointer is forgotten, so no report reaches the host
// afterwards.
void UsbConnection::detachConnection() {
    if (m_connectedDevice != nullptr) m_connectedDevice->SetDataHandler({});
    m_connectedDevice = nullptr;
    m_connectedIdentity.clear();
    m_connectedCaption.clear();
}

void UsbConnection::showDisconnected() {
    detachConnection();
    m_host.setUSBConDown(false);
    m_host.setUSBConCaption(QString::fromLatin1(kConnectCaption));
    m_host.showComControls();
}

// Finds the first device the controller could not open because of EACCES or EPERM and whose system
// product string is the cable's.
const HidUnopenedDevice* UsbConnection::cableWithoutPermission() const {
    for (const HidUnopenedDevice& device : m_HidCtl->UnopenedDevices()) {
        if ((device.error == EACCES || device.error == EPERM) &&
            device.device.system.product == kUsbCableProduct) {
            return &device;
        }
    }
    return nullptr;
}

void UsbConnection::reportCableMissing() {
    if (const HidUnopenedDevice* cable = cableWithoutPermission()) {
        m_host.showMessage(
            LinkMessage::Error,
            cablePermissionText(QString::fromStdString(cable->device.path), cable->reason, false));
        return;
    }
    m_host.showMessage(LinkMessage::Information, QString::fromLatin1(kCableNotConnectedText));
}
