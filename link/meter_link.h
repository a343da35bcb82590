#pragma once

#include <QString>

#include <functional>
#include <utility>

/// What happened to a link, as the window and the command line learn it.
enum class LinkEventKind {
    Connected,  ///< the link is open and its bytes reach the session
    Closed,     ///< the user closed it
    Lost,       ///< it ended by itself: the device went away or the meter stayed silent
    Failed,     ///< a connect did not open it
};

/// How a link's text is to be shown to the user.
enum class LinkMessage { None, Information, Error };

/// One event of a link. text is the user's message, worded as the window shows it; empty for
/// an event that has none. reason: the system's own words for a failure, when it gave any.
struct LinkEvent {
    LinkEventKind kind = LinkEventKind::Connected;
    LinkMessage message = LinkMessage::None;
    QString text = {};
    QString reason = {};
};

/// One way in which the meter's bytes arrive: the serial port or the USB cable. A link feeds
/// the meter session it was made for directly; whoever holds it (the window's connection bar,
/// the command line's capture) only connects, disconnects, ticks it and hears its events.
/// Links show nothing themselves. GUI thread only; events are delivered synchronously from
/// inside connect(), disconnect(), tick() or the link's own event handling.
class MeterLink {
public:
    using EventHandler = std::function<void(const LinkEvent&)>;

    virtual ~MeterLink() = default;

    /// Opens the link; the outcome is one Connected or Failed event.
    virtual void connect() = 0;
    /// Closes the link; a Closed event when it was connected.
    virtual void disconnect() = 0;
    virtual bool connected() const = 0;
    /// The 100 ms tick of the link indicator. indicatorWentDark: this tick turned the link
    /// indicator dark (the session's watchdog saw no packet for a while).
    virtual void tick(bool indicatorWentDark) = 0;
    /// The system's name of the device in use or last tried (e.g. "/dev/ttyUSB0"); empty for
    /// none.
    virtual QString deviceName() const = 0;

    void setEventHandler(EventHandler handler) { m_onEvent = std::move(handler); }

protected:
    void emitEvent(const LinkEvent& event) {
        if (m_onEvent) m_onEvent(event);
    }

private:
    EventHandler m_onEvent;
};
