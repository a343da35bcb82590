#pragma once

#include "report/report_canvas.h"

class QPainter;

/// The report's canvas over an active painter (a printer, a PDF writer, a page image). Saves
/// the painter's state while it lives and restores it at the end.
class PainterCanvas : public ReportCanvas {
public:
    explicit PainterCanvas(QPainter& painter);
    ~PainterCanvas() override;
    PainterCanvas(const PainterCanvas&) = delete;
    PainterCanvas& operator=(const PainterCanvas&) = delete;

    int dpiX() const override;
    int dpiY() const override;
    void setFace(const QFont& font, const QColor& colour) override;
    double ascent() const override;
    double advance(const QString& text) const override;
    void drawText(const QPointF& origin, const QString& text) override;
    void drawText(const QRectF& box, int flags, const QString& text) override;

private:
    QPainter& m_painter;
};
