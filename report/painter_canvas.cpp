/*
 * Adapts a QPainter to the ReportCanvas calls, measuring fonts against the painter's device so
 * that ascent and advance match what is drawn. The painter's state is saved on construction and
 * restored on destruction, so font and pen changes made through setFace do not reach the caller.
 */
#include "report/painter_canvas.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

PainterCanvas::PainterCanvas(QPainter& painter) : m_painter(painter) {
    m_painter.save();
}

PainterCanvas::~PainterCanvas() {
    m_painter.restore();
}

int PainterCanvas::dpiX() const {
    return m_painter.device()->logicalDpiX();
}

int PainterCanvas::dpiY() const {
    return m_painter.device()->logicalDpiY();
}

void PainterCanvas::setFace(const QFont& font, const QColor& colour) {
    m_painter.setFont(font);
    m_painter.setPen(colour);
}

double PainterCanvas::ascent() const {
    return QFontMetricsF(m_painter.font(), m_painter.device()).ascent();
}

double PainterCanvas::advance(const QString& text) const {
    return QFontMetricsF(m_painter.font(), m_painter.device()).horizontalAdvance(text);
}

void PainterCanvas::drawText(const QPointF& origin, const QString& text) {
    m_painter.drawText(origin, text);
}

void PainterCanvas::drawText(const QRectF& box, int flags, const QString& text) {
    m_painter.drawText(box, flags, text);
}
