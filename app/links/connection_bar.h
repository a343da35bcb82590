#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <functional>

#include "link/meter_link.h"
#include "link/serial/serial_types.h"

class QPushButton;
class QWidget;
class Dialogs;
class PortPanel;
class SerialLink;
class UsbLink;

/// The connect controls of the window's top bar over the meter's two links: the port panels
/// BtCOM1..BtCOM4 that cycle through the ports, the toggle COMCon that connects and disconnects
/// the serial link, and the toggle USBCon of the USB link. Only one of COMCon and USBCon is
/// down at a time: while one link is connected the other's controls are hidden, and pressing
/// one toggle releases the other without running its click.
/// The links' messages are shown here ("Error" or "Information"), after the controls have
/// returned to what the link's state is. GUI thread only. The widgets belong to topPanel; the
/// links and dialogs must outlive this.
class ConnectionBar : public QObject {
    Q_OBJECT
public:
    using EventHandler = std::function<void(const MeterLink& link, const LinkEvent& event)>;

    ConnectionBar(QWidget* topPanel, SerialLink& serial, UsbLink& usb, Dialogs& dialogs,
                  QObject* parent = nullptr);
    ~ConnectionBar() override;

    void COM11Click();
    void COM21Click();
    void COM31Click();
    void COM41Click();
    /// Connects or disconnects the serial link according to COMCon's (already toggled) state.
    void COMConClick();
    /// Connects or disconnects the USB link according to USBCon's (already toggled) state.
    void USBConClick();

    /// Told of every link event once the controls show it, before its message.
    void setOnLinkEvent(EventHandler handler) { m_onLinkEvent = std::move(handler); }

    QPushButton* COMCon() const { return m_comCon; }
    QPushButton* USBCon() const { return m_usbCon; }
    /// BtCOM1..BtCOM4 for portNumber 1..4.
    PortPanel* BtCOM(int portNumber) const { return m_panels.at(portNumber - 1); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void selectPort(TComPortNumber port);
    void serialEvent(const LinkEvent& event);
    void usbEvent(const LinkEvent& event);
    /// With several cables present, asks which one the connection takes; false when the user
    /// cancelled. With one, the connection takes it as ever.
    bool chooseCable();
    void showMessage(const LinkEvent& event);
    void setPanelsEnabled(bool enabled);
    void showPortPanel(int portNumber);
    void showComControls();
    void hideComControls();
    void refreshToolTip(int portNumber);

    SerialLink& m_serial;
    UsbLink& m_usb;
    Dialogs& m_dialogs;
    QPushButton* m_comCon = nullptr;
    QPushButton* m_usbCon = nullptr;
    std::array<PortPanel*, 4> m_panels{};
    EventHandler m_onLinkEvent;
};
