/*
 * A QLabel that emits clicked on a left press followed by a left release inside its rectangle, and
 * only while it is enabled.
 */
#include "app/links/port_panel.h"

#include <QMouseEvent>

PortPanel::PortPanel(const QString& caption, QWidget* parent) : QLabel(caption, parent) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setAlignment(Qt::AlignCenter);
    setCursor(Qt::PointingHandCursor);
}

void PortPanel::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void PortPanel::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = m_pressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    // The press state is cleared on every release, so a later release alone never counts as a
    // click.
    m_pressed = false;
    QLabel::mouseReleaseEvent(event);
    if (click && isEnabled()) emit clicked();
}
