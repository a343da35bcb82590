#pragma once

#include <QBuffer>
#include <QPageLayout>
#include <QPdfWriter>
#include <QRect>
#include <QString>

#include <cstddef>
#include <functional>

#include "report/pdf_fonts.h"
#include "report/pdf_output.h"
#include "report/pdf_page_canvas.h"
#include "report/pdf_page_writer.h"

class QIODevice;
class ReportCanvas;

/// How writing a PDF without a painter ended.
enum class PdfDocumentOutcome {
    Written,
    NotDrawn,           ///< a page could not be drawn
    NotWritten,         ///< the device refused the bytes
    FontNotEmbeddable,  ///< a text needs a font without TrueType outlines: use a painter
};

/// A PDF written without a painter, one page at a time, onto a device: pages of one paper,
/// each drawn on a canvas of Qt's PDF writer's resolution whose origin is the paper's corner,
/// as QPdfWriter would place the same drawing. Pages are compressed and written on a second
/// thread while the next ones are drawn. Needs a QGuiApplication (fonts); one thread drives it.
class PdfDocument {
public:
    /// Writes the header onto `device` at once.
    PdfDocument(QIODevice& device, const QPageLayout& layout);
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    /// Draws the next page with `draw`. Anything but Written ends the document: it takes no
    /// more pages and its bytes are no PDF.
    PdfDocumentOutcome addPage(const std::function<bool(ReportCanvas&)>& draw);
    /// Writes the rest of the file (one blank page when none was added); the document
    /// information holds `title` and `creator`.
    PdfDocumentOutcome finish(const QString& title, const QString& creator);
    std::size_t pageCount() const { return m_pages; }

private:
    // Fonts and metrics as QPdfWriter gives them; nothing is painted on this one.
    QBuffer m_unused;
    QPdfWriter m_metrics;
    QRect m_paper;
    PdfOutput m_output;
    int m_info;
    int m_catalog;
    int m_pageTree;
    int m_resources;
    PdfFonts m_fonts;
    PdfPageCanvas m_canvas;
    PdfPageWriter m_writer;  // last: its thread ends before the output it writes to
    std::size_t m_pages = 0;
    PdfDocumentOutcome m_outcome = PdfDocumentOutcome::Written;
};

/// Writes a PDF of `pages` pages of `layout`'s paper (a page count of 0 gives one blank page)
/// onto `device`, drawing each with `draw` (see PdfDocument).
PdfDocumentOutcome writePdfDocument(QIODevice& device, const QPageLayout& layout, std::size_t pages,
                                    const std::function<bool(ReportCanvas&, std::size_t)>& draw,
                                    const QString& title, const QString& creator);
