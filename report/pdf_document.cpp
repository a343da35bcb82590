#include "report/pdf_document.h"

#include <QBuffer>
#include <QDateTime>
#include <QPdfWriter>

#include <string>

#include "report/pdf_fonts.h"
#include "report/pdf_output.h"
#include "report/pdf_page_canvas.h"
#include "report/pdf_page_writer.h"

namespace {

// A text string of the document information: UTF-16BE with its byte order mark.
std::string textString(const QString& text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out = "<FEFF";
    for (const QChar c : text) {
        for (int shift = 12; shift >= 0; shift -= 4)
            out.push_back(kDigits[c.unicode() >> shift & 0xF]);
    }
    return out + '>';
}

}  // namespace

PdfDocumentOutcome writePdfDocument(QIODevice& device, const QPageLayout& layout, std::size_t pages,
                                    const std::function<bool(ReportCanvas&, std::size_t)>& draw,
                                    const QString& title, const QString& creator) {
    // Fonts and metrics as QPdfWriter gives them; nothing is painted on this one.
    QBuffer unused;
    QPdfWriter metrics(&unused);
    metrics.setPageLayout(layout);
    const QRect paper = layout.fullRectPoints();

    PdfOutput output(device);
    const int info = output.reserve();
    const int catalog = output.reserve();
    const int pageTree = output.reserve();
    const int resources = output.reserve();

    PdfFonts fonts;
    PdfPageCanvas canvas(metrics, fonts, paper.height());
    PdfPageWriter writer(output, "/Parent " + std::to_string(pageTree) + " 0 R\n/Resources " +
                                     std::to_string(resources) + " 0 R\n/MediaBox [0 0 " +
                                     std::to_string(paper.width()) + ' ' +
                                     std::to_string(paper.height()) + "]\n");
    bool drawn = true;
    for (std::size_t page = 0; page < std::max<std::size_t>(pages, 1); ++page) {
        canvas.beginPage();
        if (page < pages && !draw(canvas, page)) {
            drawn = false;
            break;
        }
        if (!canvas.ok()) break;
        if (!writer.add(canvas.takePage())) break;
    }
    const bool written = writer.finish();
    if (!drawn) return PdfDocumentOutcome::NotDrawn;
    if (!canvas.ok()) return PdfDocumentOutcome::FontNotEmbeddable;
    if (!written) return PdfDocumentOutcome::NotWritten;

    bool fontsMade = true;
    const std::string fontEntries = fonts.write(output, fontsMade);
    if (!fontsMade) return PdfDocumentOutcome::FontNotEmbeddable;
    output.beginObject(resources);
    output.write("<<\n/Font <<\n" + fontEntries + ">>\n/ProcSet [/PDF /Text]\n>>\n");
    output.endObject();

    output.beginObject(pageTree);
    output.write("<<\n/Type /Pages\n/Kids [\n");
    for (const int page : writer.pageObjects()) {
        output.write(page);
        output.write(" 0 R\n");
    }
    output.write("]\n/Count ");
    output.write(static_cast<std::int64_t>(writer.pageObjects().size()));
    output.write("\n>>\n");
    output.endObject();

    output.beginObject(catalog);
    output.write("<<\n/Type /Catalog\n/Pages " + std::to_string(pageTree) + " 0 R\n>>\n");
    output.endObject();

    output.beginObject(info);
    output.write(
        "<<\n/Title " + textString(title) + "\n/Creator " + textString(creator) +
        "\n/CreationDate (D:" +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddhhmmss")).toStdString() +
        "Z)\n>>\n");
    output.endObject();
    return output.finish(catalog, info) ? PdfDocumentOutcome::Written
                                        : PdfDocumentOutcome::NotWritten;
}
