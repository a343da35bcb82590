/*
 * Implements the report's two dialogs with Qt. One is a print dialog set to the report's page
 * range and given an accept caption. The other is a progress window that stays open until its
 * owner destroys it.
 */
#include "report/qt_report_dialogs.h"

#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>

#include <algorithm>
#include <limits>

namespace {

// QProgressDialog takes int, so larger counts saturate instead of wrapping: 3000000000 shows as
// 2147483647.
int clampToInt(std::size_t n) {
    return static_cast<int>(std::min<std::size_t>(n, std::numeric_limits<int>::max()));
}

class DialogPrintProgress : public PrintProgress {
public:
    DialogPrintProgress(QWidget* owner, std::function<void()> onCancel)
        : m_dialog(owner), m_onCancel(std::move(onCancel)) {
        m_dialog.setWindowTitle(QStringLiteral("Printing progress"));
        m_dialog.setCancelButtonText(QStringLiteral("Cancel"));
        m_dialog.setWindowModality(Qt::WindowModal);  // the preview waits, the main window not
        // With no auto close or reset, reaching the maximum leaves the window up; only destroying
        // this object closes it.
        m_dialog.setAutoClose(false);
        m_dialog.setAutoReset(false);
        // Shown at once rather than after the default delay.
        m_dialog.setMinimumDuration(0);
        m_dialog.setMinimumWidth(320);
        // The dialog itself is the connection's context, so the connection ends with the member.
        QObject::connect(&m_dialog, &QProgressDialog::canceled, &m_dialog, [this] {
            if (m_onCancel) m_onCancel();
        });
        m_dialog.show();
    }

    void setProgress(std::size_t done, std::size_t total) override {
        m_dialog.setMaximum(clampToInt(total));
        m_dialog.setValue(clampToInt(done));
        // The label shows the unclamped counts even when the bar's values were clamped.
        m_dialog.setLabelText(QStringLiteral("Page %1 of %2 printed").arg(done).arg(total));
    }

private:
    QProgressDialog m_dialog;
    std::function<void()> m_onCancel;
};

}  // namespace

bool QtReportDialogs::printSetup(QWidget* owner, QPrinter& printer, int pageCount,
                                 const QString& acceptText) {
    // A report without pages still offers page 1, so the range 1 to last is never empty.
    const int last = std::max(pageCount, 1);
    // A stored page range starting at 1 or later is kept but clamped to the pages. With 5 pages, a
    // stored 3 to 9 becomes 3 to 5, and 7 to 9 becomes 5 to 5. Any other range becomes all pages.
    if (printer.printRange() != QPrinter::PageRange || printer.fromPage() < 1) {
        printer.setFromTo(1, last);
    } else {
        const int to = std::clamp(printer.toPage(), 1, last);
        printer.setFromTo(std::min(printer.fromPage(), to), to);
    }
    QPrintDialog dialog(&printer, owner);
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
                      QAbstractPrintDialog::PrintCollateCopies |
                      QAbstractPrintDialog::PrintShowPageSize);
    dialog.setMinMax(1, last);
    // The dialog calls its button "Print" whether or not printing follows.
    for (QDialogButtonBox* buttons : dialog.findChildren<QDialogButtonBox*>()) {
        if (QPushButton* accept = buttons->button(QDialogButtonBox::Ok))
            accept->setText(acceptText);
    }
    return dialog.exec() == QDialog::Accepted;
}

std::unique_ptr<PrintProgress> QtReportDialogs::printProgress(QWidget* owner,
                                                              std::function<void()> onCancel) {
    return std::make_unique<DialogPrintProgress>(owner, std::move(onCancel));
}
