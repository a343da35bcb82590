#pragma once

#include <QPageLayout>
#include <QPainter>
#include <QSaveFile>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class PainterCanvas;
class PdfDocument;
class QPdfWriter;
class ReportCanvas;

/// The sheets of a print run written to a PDF file, one at a time, through the report's own
/// PDF writer (as the report's PDF file is written). The file appears only once complete: until
/// commit() nothing at its name changes, and a run that ends otherwise leaves what was there.
/// When a text needs a font the writer cannot embed, the sheets so far are drawn again through
/// Qt's PDF writer and the rest follow there. GUI thread only.
class PdfPrintFile {
public:
    /// Draws report page `page` on the canvas; false when it cannot.
    using Draw = std::function<bool(ReportCanvas& canvas, std::size_t page)>;

    /// `paper`: the paper of every sheet (its margins play no part: the report draws its own).
    PdfPrintFile(const QString& fileName, const QPageLayout& paper, QString title, QString creator,
                 Draw draw);
    /// Discards the file unless it was committed.
    ~PdfPrintFile();
    PdfPrintFile(const PdfPrintFile&) = delete;
    PdfPrintFile& operator=(const PdfPrintFile&) = delete;

    /// Starts the file; false when it cannot be made there.
    bool open();
    /// Writes report page `page` as the next sheet; false when it failed (the file is lost).
    bool addSheet(std::size_t page);
    /// Completes the file and puts it in place under its name; false when that failed.
    bool commit();
    /// Drops what was written: nothing appears.
    void discard();

private:
    bool openFile();
    bool paintFromStart();
    bool paintSheet(std::size_t page);

    QString m_fileName;
    std::unique_ptr<QSaveFile> m_file;
    QPageLayout m_paper;
    QString m_title;
    QString m_creator;
    Draw m_draw;
    std::vector<std::size_t> m_sheets;  // pages written so far, for drawing them again
    std::unique_ptr<PdfDocument> m_document;
    // Qt's PDF writer, only for fonts the own writer cannot embed.
    std::unique_ptr<QPdfWriter> m_writer;
    QPainter m_painter;
    bool m_failed = false;
};
