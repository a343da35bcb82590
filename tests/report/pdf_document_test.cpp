// Writing a PDF without a painter when the device or the drawing gives up on the way: the
// outcome says which, and the thread that compresses the pages neither hangs nor writes on.
#include "report/pdf_document.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QIODevice>

#include <cstddef>
#include <ostream>
#include <string>

#include "report/report_canvas.h"
#include "report/report_page_setup.h"
#include "report_test_app.h"

namespace {

// Takes `room` bytes, then refuses every write.
class FillingDevice : public QIODevice {
public:
    explicit FillingDevice(qint64 room) : m_room(room) { open(QIODevice::WriteOnly); }
    qint64 taken() const { return m_taken; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 length) override {
        if (m_taken + length > m_room) return -1;
        m_taken += length;
        return length;
    }

private:
    qint64 m_room;
    qint64 m_taken = 0;
};

struct Case {
    const char* name;
    qint64 room;              // bytes the device takes
    std::size_t failingPage;  // the page whose drawing fails; past the end: none
    PdfDocumentOutcome outcome;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class PdfDocumentFailure : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { reportTestApp(); }
};

TEST_P(PdfDocumentFailure, EndsWithItsOutcomeAndStopsWriting) {
    const Case& c = GetParam();
    // Enough pages for several of the output's large writes.
    constexpr std::size_t kPages = 3000;
    FillingDevice device(c.room);
    std::size_t drawn = 0;
    const auto draw = [&](ReportCanvas& canvas, std::size_t page) {
        ++drawn;
        if (page == c.failingPage) return false;
        canvas.setFace(QFont(QStringLiteral("Arial")), Qt::black);
        for (int line = 0; line < 40; ++line)
            canvas.drawText(QPointF(500, 500 + line * 300),
                            QString::number((page * 7919 + line * 104729) % 99991 * 1234567));
        return true;
    };
    QPageLayout layout = reportPageLayout();
    layout.setMargins(QMarginsF());
    const PdfDocumentOutcome outcome = writePdfDocument(
        device, layout, kPages, draw, QStringLiteral("Title"), QStringLiteral("Creator"));
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_LE(device.taken(), c.room);
    if (c.outcome != PdfDocumentOutcome::Written) {
        EXPECT_LT(drawn, kPages) << "drawing went on after the failure";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PdfDocumentFailure,
    ::testing::Values(Case{"AllWritten", 1 << 30, 100000, PdfDocumentOutcome::Written},
                      Case{"DeviceFullAtOnce", 0, 100000, PdfDocumentOutcome::NotWritten},
                      Case{"DeviceFullAfterSomePages", 3 << 19, 100000,
                           PdfDocumentOutcome::NotWritten},
                      Case{"DrawingFails", 1 << 30, 7, PdfDocumentOutcome::NotDrawn}),
    [](const ::testing::TestParamInfo<Case>& row) { return std::string(row.param.name); });

}  // namespace
