#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>

/// What the report's pages are drawn with: texts in a face and a colour at places in the
/// device's pixels, from the paper's top-left corner. The report and its summary draw only
/// through this, so a printer, a preview's page image and a PDF file written without a
/// painter all get the same items at the same places.
class ReportCanvas {
public:
    virtual ~ReportCanvas() = default;

    /// The device's logical resolution in dots per inch.
    virtual int dpiX() const = 0;
    virtual int dpiY() const = 0;

    /// Texts from here on print in `font`, scaled to the device, and `colour`.
    virtual void setFace(const QFont& font, const QColor& colour) = 0;
    /// The current face's ascent and a text's advance on this device, in its pixels.
    virtual double ascent() const = 0;
    virtual double advance(const QString& text) const = 0;

    /// A single line with its baseline's left end at `origin`.
    virtual void drawText(const QPointF& origin, const QString& text) = 0;
    /// A single line placed in `box` by `flags` (Qt::AlignmentFlag and Qt::TextFlag), as
    /// QPainter::drawText places it.
    virtual void drawText(const QRectF& box, int flags, const QString& text) = 0;
};
