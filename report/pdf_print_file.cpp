/*
 * Writes print sheets through the report's own PdfDocument. When that reports a font it cannot
 * embed, it cancels the file, reopens it, and paints every sheet so far, and the rest, through
 * QPdfWriter and a QPainter. m_sheets records the pages written so they can be drawn again, and
 * m_failed makes every later call return false. Output goes to a QSaveFile, so only commit()
 * replaces the file at its name.
 */
#include "report/pdf_print_file.h"

#include <QPdfWriter>

#include "report/painter_canvas.h"
#include "report/pdf_document.h"

namespace {

QPageLayout withoutMargins(QPageLayout paper) {
    paper.setMinimumMargins(QMarginsF());
    paper.setMargins(QMarginsF());
    return paper;
}

}  // namespace

PdfPrintFile::PdfPrintFile(const QString& fileName, const QPageLayout& paper, QString title,
                           QString creator, Draw draw)
    : m_fileName(fileName),
      m_paper(withoutMargins(paper)),
      m_title(std::move(title)),
      m_creator(std::move(creator)),
      m_draw(std::move(draw)) {}

PdfPrintFile::~PdfPrintFile() {
    discard();
}

bool PdfPrintFile::open() {
    if (!openFile()) return false;
    m_document = std::make_unique<PdfDocument>(*m_file, m_paper);
    return true;
}

bool PdfPrintFile::openFile() {
    m_file = std::make_unique<QSaveFile>(m_fileName);
    if (m_file->open(QIODevice::WriteOnly)) return true;
    m_file.reset();
    return false;
}

bool PdfPrintFile::addSheet(std::size_t page) {
    if (m_failed || !m_file) return false;
    if (m_writer) {
        m_failed = !paintSheet(page);
    } else {
        const PdfDocumentOutcome outcome =
            m_document->addPage([&](ReportCanvas& canvas) { return m_draw(canvas, page); });
        // The page is recorded before repainting so that paintFromStart() draws it too.
        if (outcome == PdfDocumentOutcome::FontNotEmbeddable) {
            m_sheets.push_back(page);
            m_failed = !paintFromStart();
            return !m_failed;
        }
        m_failed = outcome != PdfDocumentOutcome::Written;
    }
    if (!m_failed) m_sheets.push_back(page);
    return !m_failed;
}

bool PdfPrintFile::commit() {
    if (m_failed || !m_file) return false;
    if (!m_writer) {
        // Finishing can still report a font that cannot be embedded; in that case every sheet is
        // painted again through Qt's writer.
        const PdfDocumentOutcome outcome = m_document->finish(m_title, m_creator);
        if (outcome == PdfDocumentOutcome::FontNotEmbeddable) {
            m_failed = !paintFromStart();
        } else {
            m_failed = outcome != PdfDocumentOutcome::Written;
        }
        m_document.reset();
    }
    if (m_writer) {
        m_failed = m_failed || !m_painter.end();
        m_writer.reset();
    }
    if (m_failed || !m_file->commit()) {
        discard();
        return false;
    }
    m_file.reset();
    return true;
}

void PdfPrintFile::discard() {
    // The writer's thread stops before the file it writes to goes.
    m_document.reset();
    if (m_painter.isActive()) m_painter.end();
    m_writer.reset();
    if (m_file) m_file->cancelWriting();
    m_file.reset();
    // Setting m_failed makes later addSheet() and commit() calls return false.
    m_failed = true;
}

// Starts the file again on Qt's PDF writer with the sheets written so far.
bool PdfPrintFile::paintFromStart() {
    m_document.reset();
    m_file->cancelWriting();
    if (!openFile()) return false;
    m_writer = std::make_unique<QPdfWriter>(m_file.get());
    m_writer->setCreator(m_creator);
    m_writer->setTitle(m_title);
    m_writer->setPageLayout(m_paper);
    if (!m_painter.begin(m_writer.get())) return false;
    // Sheets are moved out and pushed back one at a time, so paintSheet() starts a new page for
    // every sheet except the first.
    const std::vector<std::size_t> sheets = std::move(m_sheets);
    m_sheets.clear();
    for (const std::size_t page : sheets) {
        if (!paintSheet(page)) return false;
        m_sheets.push_back(page);
    }
    return true;
}

bool PdfPrintFile::paintSheet(std::size_t page) {
    // m_sheets holds the sheets already painted on this writer; when it is empty this is the
    // writer's first page, which needs no newPage().
    if (!m_sheets.empty() && !m_writer->newPage()) return false;
    PainterCanvas canvas(m_painter);
    return m_draw(canvas, page);
}
