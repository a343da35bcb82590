#pragma once

#include <QPageLayout>
#include <QString>

#include <cstddef>
#include <functional>

class QIODevice;
class ReportCanvas;

/// How writing a PDF without a painter ended.
enum class PdfDocumentOutcome {
    Written,
    NotDrawn,           ///< a page could not be drawn
    NotWritten,         ///< the device refused the bytes
    FontNotEmbeddable,  ///< a text needs a font without TrueType outlines: use a painter
};

/// Writes a PDF of `pages` pages of `layout`'s paper (a page count of 0 gives one blank page)
/// onto `device`, drawing each with `draw` on a canvas of Qt's PDF writer's resolution whose
/// origin is the paper's corner, as QPdfWriter would place the same drawing. Pages are
/// compressed and written on a second thread while the next ones are drawn. The document
/// information holds `title` and `creator`. Needs a QGuiApplication (fonts).
PdfDocumentOutcome writePdfDocument(QIODevice& device, const QPageLayout& layout, std::size_t pages,
                                    const std::function<bool(ReportCanvas&, std::size_t)>& draw,
                                    const QString& title, const QString& creator);
