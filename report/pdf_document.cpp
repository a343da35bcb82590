/*
 * Builds a PDF by hand. Object numbers for the document information, catalog, page tree and
 * resources are reserved first. Pages are drawn onto a PdfPageCanvas and handed to a
 * PdfPageWriter, and finish fills the reserved objects once the page list and the used fonts are
 * known. A QPdfWriter over an unused buffer only supplies fonts and metrics. The first outcome
 * other than Written sticks, and later addPage and finish calls just return it.
 */
#include "report/pdf_document.h"

#include <QDateTime>

#include <cstdint>
#include <string>

namespace {

// A text string of the document information: UTF-16BE with its byte order mark.
std::string textString(const QString& text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Each UTF-16 code unit becomes four hex digits after the FEFF byte order mark: "Ab" becomes
    // <FEFF00410062>.
    std::string out = "<FEFF";
    for (const QChar c : text) {
        for (int shift = 12; shift >= 0; shift -= 4)
            out.push_back(kDigits[c.unicode() >> shift & 0xF]);
    }
    return out + '>';
}

// The paper of the metrics device, set before anything measures on it.
QRect paperOf(QPdfWriter& metrics, const QPageLayout& layout) {
    // The layout must be on the metrics writer before m_canvas measures anything, so this runs in
    // m_paper's initializer, which precedes m_canvas in member order.
    metrics.setPageLayout(layout);
    return layout.fullRectPoints();
}

}  // namespace

// Every page dictionary shares this text, so the page tree and resource numbers are reserved
// before m_writer is built; a 612 by 792 point paper gives MediaBox [0 0 612 792].
PdfDocument::PdfDocument(QIODevice& device, const QPageLayout& layout)
    : m_metrics(&m_unused),
      m_paper(paperOf(m_metrics, layout)),
      m_output(device),
      m_info(m_output.reserve()),
      m_catalog(m_output.reserve()),
      m_pageTree(m_output.reserve()),
      m_resources(m_output.reserve()),
      m_canvas(m_metrics, m_fonts, m_paper.height()),
      m_writer(m_output, "/Parent " + std::to_string(m_pageTree) + " 0 R\n/Resources " +
                             std::to_string(m_resources) + " 0 R\n/MediaBox [0 0 " +
                             std::to_string(m_paper.width()) + ' ' +
                             std::to_string(m_paper.height()) + "]\n") {}

PdfDocumentOutcome PdfDocument::addPage(const std::function<bool(ReportCanvas&)>& draw) {
    if (m_outcome != PdfDocumentOutcome::Written) return m_outcome;
    m_canvas.beginPage();
    // A failed draw is reported before a canvas fault, and takePage is reached only when both
    // checks pass.
    if (!draw(m_canvas)) {
        m_outcome = PdfDocumentOutcome::NotDrawn;
    } else if (!m_canvas.ok()) {
        m_outcome = PdfDocumentOutcome::FontNotEmbeddable;
    } else if (!m_writer.add(m_canvas.takePage())) {
        m_outcome = PdfDocumentOutcome::NotWritten;
    } else {
        ++m_pages;
    }
    return m_outcome;
}

PdfDocumentOutcome PdfDocument::finish(const QString& title, const QString& creator) {
    if (m_outcome != PdfDocumentOutcome::Written) return m_outcome;
    if (m_pages == 0 && addPage([](ReportCanvas&) { return true; }) != PdfDocumentOutcome::Written)
        return m_outcome;
    if (!m_writer.finish()) return m_outcome = PdfDocumentOutcome::NotWritten;
    // From here on the output is this thread's again.
    bool fontsMade = true;
    // Fonts are written only after the last page, so each subset holds every glyph any page used;
    // their entries then fill the reserved resources object.
    const std::string fontEntries = m_fonts.write(m_output, fontsMade);
    if (!fontsMade) return m_outcome = PdfDocumentOutcome::FontNotEmbeddable;
    m_output.beginObject(m_resources);
    m_output.write("<<\n/Font <<\n" + fontEntries + ">>\n/ProcSet [/PDF /Text]\n>>\n");
    m_output.endObject();

    m_output.beginObject(m_pageTree);
    m_output.write("<<\n/Type /Pages\n/Kids [\n");
    for (const int page : m_writer.pageObjects()) {
        m_output.write(page);
        m_output.write(" 0 R\n");
    }
    m_output.write("]\n/Count ");
    m_output.write(static_cast<std::int64_t>(m_writer.pageObjects().size()));
    m_output.write("\n>>\n");
    m_output.endObject();

    m_output.beginObject(m_catalog);
    m_output.write("<<\n/Type /Catalog\n/Pages " + std::to_string(m_pageTree) + " 0 R\n>>\n");
    m_output.endObject();

    m_output.beginObject(m_info);
    m_output.write(
        "<<\n/Title " + textString(title) + "\n/Creator " + textString(creator) +
        "\n/CreationDate (D:" +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddhhmmss")).toStdString() +
        "Z)\n>>\n");
    m_output.endObject();
    // The result of the output's finish alone decides between Written and NotWritten.
    m_outcome = m_output.finish(m_catalog, m_info) ? PdfDocumentOutcome::Written
                                                   : PdfDocumentOutcome::NotWritten;
    return m_outcome;
}

PdfDocumentOutcome writePdfDocument(QIODevice& device, const QPageLayout& layout, std::size_t pages,
                                    const std::function<bool(ReportCanvas&, std::size_t)>& draw,
                                    const QString& title, const QString& creator) {
    PdfDocument document(device, layout);
    // Stops at the first page that is not Written and skips finish, so those bytes are no PDF.
    for (std::size_t page = 0; page < pages; ++page) {
        const PdfDocumentOutcome outcome =
            document.addPage([&](ReportCanvas& canvas) { return draw(canvas, page); });
        if (outcome != PdfDocumentOutcome::Written) return outcome;
    }
    return document.finish(title, creator);
}
