/*
 * Builds and drives the connection controls in the window's top bar. Four port panels share one
 * position, and only the selected one is visible; clicking it selects the next port, wrapping from
 * COM 4 to COM 1. The COMCon and USBCon click handlers start a connect or a disconnect. Each link
 * reports back through an event handler, and serialEvent or usbEvent then sets captions, checked
 * states and visibility from the event kind, passes the event on and shows its message. Unchecking
 * a toggle while its link is not connected feeds a Closed event with no message through the same
 * path, so the controls reset. The destructor clears both links' handlers, so no callback reaches
 * a destroyed bar.
 */
#include "app/links/connection_bar.h"

#include <QEvent>
#include <QPushButton>
#include <QWidget>

#include <string>
#include <vector>

#include "app/common/dialogs.h"
#include "app/links/port_panel.h"
#include "link/hid/usb_link.h"
#include "link/serial/port_naming.h"
#include "link/serial/serial_link.h"

namespace {

// COMCon's captions for the closed and the open state.
constexpr auto kComConnectCaption = "COM Connection";
constexpr auto kComDisconnectCaption = "COM Disconnect";

// Maps port number n to the enumerator whose value is n - 1; for example, 3 gives value 2.
TComPortNumber portOf(int portNumber) {
    return static_cast<TComPortNumber>(portNumber - 1);
}

}  // namespace

ConnectionBar::ConnectionBar(QWidget* topPanel, SerialLink& serial, UsbLink& usb, Dialogs& dialogs,
                             QObject* parent)
    : QObject(parent), m_serial(serial), m_usb(usb), m_dialogs(dialogs) {
    // All four panels get the same geometry, so showing one hides the spot for the others. COM 1
    // starts visible, and each panel is filtered here for tooltip events.
    for (int n = 1; n <= 4; ++n) {
        auto* panel = new PortPanel(QStringLiteral("COM %1").arg(n), topPanel);
        panel->setObjectName(QStringLiteral("BtCOM%1").arg(n));
        panel->setGeometry(5, 3, 61, 24);
        panel->setVisible(n == 1);
        panel->installEventFilter(this);
        m_panels.at(n - 1) = panel;
    }
    // Each visible panel advances to the next port.
    connect(m_panels[0], &PortPanel::clicked, this, &ConnectionBar::COM21Click);
    connect(m_panels[1], &PortPanel::clicked, this, &ConnectionBar::COM31Click);
    connect(m_panels[2], &PortPanel::clicked, this, &ConnectionBar::COM41Click);
    connect(m_panels[3], &PortPanel::clicked, this, &ConnectionBar::COM11Click);

    m_comCon = new QPushButton(QString::fromLatin1(kComConnectCaption), topPanel);
    m_comCon->setObjectName(QStringLiteral("COMCon"));
    m_comCon->setGeometry(76, 3, 125, 25);
    // As a checkable button, it has already toggled when clicked arrives, so COMConClick reads the
    // new state.
    m_comCon->setCheckable(true);
    connect(m_comCon, &QAbstractButton::clicked, this, &ConnectionBar::COMConClick);

    m_usbCon = new QPushButton(m_usb.caption(), topPanel);
    m_usbCon->setObjectName(QStringLiteral("USBCon"));
    m_usbCon->setCheckable(true);
    m_usbCon->setGeometry(203, 3, 158, 25);
    connect(m_usbCon, &QAbstractButton::clicked, this, &ConnectionBar::USBConClick);

    // setChecked emits toggled but not clicked. Releasing the other toggle here therefore does not
    // run that link's connect or disconnect handler.
    connect(m_comCon, &QAbstractButton::toggled, this, [this](bool down) {
        if (down && m_usbCon->isChecked()) m_usbCon->setChecked(false);
    });
    connect(m_usbCon, &QAbstractButton::toggled, this, [this](bool down) {
        if (down && m_comCon->isChecked()) m_comCon->setChecked(false);
    });

    // Only COM 1 is visible at start, so only its tooltip needs naming now.
    refreshToolTip(1);
    m_serial.setEventHandler([this](const LinkEvent& event) { serialEvent(event); });
    m_usb.setEventHandler([this](const LinkEvent& event) { usbEvent(event); });
}

ConnectionBar::~ConnectionBar() {
    m_serial.setEventHandler({});
    m_usb.setEventHandler({});
}

void ConnectionBar::COM11Click() {
    selectPort(TComPortNumber::pnCOM1);
}
void ConnectionBar::COM21Click() {
    selectPort(TComPortNumber::pnCOM2);
}
void ConnectionBar::COM31Click() {
    selectPort(TComPortNumber::pnCOM3);
}
void ConnectionBar::COM41Click() {
    selectPort(TComPortNumber::pnCOM4);
}

// Shows the panel of the chosen port alone, rebinds the serial link and renames that panel's
// device in its tooltip.
void ConnectionBar::selectPort(TComPortNumber port) {
    const int selected = comPortNumberValue(port);
    showPortPanel(selected);
    m_serial.selectPort(port);
    refreshToolTip(selected);
}

void ConnectionBar::COMConClick() {
    // Checked: the USB toggle hides and the link connects, and the caption changes later when the
    // Connected event arrives. Unchecked while connected: the link disconnects. Unchecked and not
    // connected: a Closed event with no message resets the controls as if the link had closed.
    if (m_comCon->isChecked()) {
        m_usbCon->hide();
        m_serial.connect();
    } else if (m_serial.connected()) {
        m_serial.disconnect();
    } else {
        serialEvent({LinkEventKind::Closed, LinkMessage::None, {}});
    }
}

void ConnectionBar::serialEvent(const LinkEvent& event) {
    // Any event kind other than Connected counts as closed: the port panels are enabled again,
    // COMCon gets its connect caption back and USBCon reappears.
    const bool open = event.kind == LinkEventKind::Connected;
    setPanelsEnabled(!open);
    m_comCon->setText(QString::fromLatin1(open ? kComDisconnectCaption : kComConnectCaption));
    m_comCon->setChecked(open);
    if (open) {
        m_usbCon->hide();
    } else {
        m_usbCon->show();
    }
    if (m_onLinkEvent) m_onLinkEvent(m_serial, event);
    showMessage(event);
}

void ConnectionBar::USBConClick() {
    if (m_usbCon->isChecked()) {
        // A cancelled cable choice releases USBCon and connects nothing.
        if (!chooseCable()) {
            m_usbCon->setChecked(false);
            return;
        }
        m_usb.connect();
    } else if (m_usb.connected()) {
        m_usb.disconnect();
    } else {
        usbEvent({LinkEventKind::Closed, LinkMessage::None, {}});
    }
}

bool ConnectionBar::chooseCable() {
    UsbConnection& connection = m_usb.connection();
    // The cable line numbers index the device list box texts below.
    const std::vector<int> cables = connection.cableLines();
    // One cable or none: the connection takes the last one as it always has.
    if (cables.size() < 2) {
        // Fewer than two cables clears any chosen cable identity before connecting.
        connection.setCableId({});
        return true;
    }
    // Each item shows the list text, the device path and the serial number, or "none" when that is
    // blank. identities runs parallel to items, so the chosen index picks the device instance of
    // the listed cable.
    const QStringList lines = connection.DevListBox();
    QStringList items;
    std::vector<std::string> identities;
    for (const int line : cables) {
        THidDevice* const device = connection.DevListBoxDevice(line);
        const QString serial = device->SerialString();
        items.push_back(QStringLiteral("%1    %2    serial number: %3")
                            .arg(lines.at(line),
                                 QString::fromStdString(device->PnPInfo().DevicePath()),
                                 serial.isEmpty() ? QStringLiteral("none") : serial));
        identities.push_back(device->PnPInfo().DeviceInstance());
    }
    const std::optional<int> chosen =
        m_dialogs.chooseItem(m_usbCon->window(), QStringLiteral("USB Connection"),
                             QStringLiteral("Several cables are plugged in. Connect to:"), items);
    // No choice, or an index outside the list, counts as a cancel and leaves the cable identity
    // unchanged.
    if (!chosen || *chosen < 0 || *chosen >= static_cast<int>(identities.size())) return false;
    connection.setCableId(identities[static_cast<std::size_t>(*chosen)]);
    return true;
}

void ConnectionBar::usbEvent(const LinkEvent& event) {
    const bool connected = event.kind == LinkEventKind::Connected;
    // The checked state follows the event, and the caption is asked from the link each time.
    m_usbCon->setChecked(connected);
    m_usbCon->setText(m_usb.caption());
    if (connected) {
        // While USB is connected, every COM control is hidden. Otherwise the current port's panel
        // and COMCon return.
        hideComControls();
    } else {
        showComControls();
    }
    if (m_onLinkEvent) m_onLinkEvent(m_usb, event);
    showMessage(event);
}

void ConnectionBar::showMessage(const LinkEvent& event) {
    switch (event.message) {
        case LinkMessage::Error:
            // The message dialogs are given no parent widget.
            m_dialogs.error(nullptr, event.text);
            break;
        case LinkMessage::Information:
            m_dialogs.information(nullptr, event.text);
            break;
        case LinkMessage::None:
            break;
    }
}

void ConnectionBar::setPanelsEnabled(bool enabled) {
    for (PortPanel* panel : m_panels)
        panel->setEnabled(enabled);
}

void ConnectionBar::hideComControls() {
    for (PortPanel* panel : m_panels)
        panel->hide();
    m_comCon->hide();
}

void ConnectionBar::showComControls() {
    // The serial link's current port decides which panel reappears.
    const int selected = comPortNumberValue(m_serial.port());
    showPortPanel(selected);
    refreshToolTip(selected);
    m_comCon->show();
}

void ConnectionBar::showPortPanel(int portNumber) {
    // Exactly one panel, the one for portNumber, is left visible.
    for (int n = 1; n <= 4; ++n)
        m_panels.at(n - 1)->setVisible(n == portNumber);
}

// at() makes a portNumber outside 1 to 4 throw instead of reading past the array.
void ConnectionBar::refreshToolTip(int portNumber) {
    m_panels.at(portNumber - 1)
        ->setToolTip(comPortToolTip(portNumber, m_serial.portDevice(portOf(portNumber))));
}

bool ConnectionBar::eventFilter(QObject* watched, QEvent* event) {
    // Adapters come and go while the program runs; name the device as it is now.
    if (event->type() == QEvent::ToolTip) {
        // The tooltip is renamed just before it shows. The base eventFilter's result is returned,
        // so the event goes on and the tooltip still appears.
        for (int n = 1; n <= 4; ++n) {
            if (watched == m_panels.at(n - 1)) refreshToolTip(n);
        }
    }
    return QObject::eventFilter(watched, event);
}
