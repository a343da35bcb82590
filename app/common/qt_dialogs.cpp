/*
 * Implements the program's dialog interface with Qt widgets: save and open file dialogs, plain
 * message boxes, yes/no questions, a three-way unsaved-changes question and a list picker. Each
 * dialog is a stack object run modally with exec(), so every call blocks until the user answers
 * and returns that answer by value. The save and open dialogs share one routine that differs only
 * in accept mode. Both report back the chosen name and filter index, so the caller can offer the
 * same filter next time. Question boxes are centred on the primary screen before they run.
 */
#include "app/common/qt_dialogs.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include "app/common/save_file_name.h"
#include "ui/error_report.h"

namespace {

// Returns nullopt when the user cancels or selects nothing. The request's filterIndex preselects
// an entry only when it is a valid index into filters. The result's filterIndex is the chosen
// entry's position in that list, or the requested index again when the chosen filter text is not
// found there.
std::optional<FileDialogResult> runFileDialog(QWidget* owner, const FileDialogRequest& r,
                                              QFileDialog::AcceptMode mode) {
    QFileDialog dialog(owner);
    dialog.setAcceptMode(mode);
    // The open dialog too takes a name that does not exist: loading it then fails visibly.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(r.filters);
    if (r.filterIndex >= 0 && r.filterIndex < r.filters.size()) {
        dialog.selectNameFilter(r.filters.at(r.filterIndex));
    }
    // The extension appended to a typed name follows the chosen entry, so that the overwrite
    // question is about the name that will be written.
    const auto followFilter = [&dialog, &r](const QString& filter) {
        // An empty defaultSuffix, as the open dialog has, means no extension is ever appended.
        // Otherwise the entry's own suffix wins: choosing "CSV File(*.csv)" sets "csv", while an
        // entry such as "(*)" offers none and falls back to defaultSuffix.
        if (r.defaultSuffix.isEmpty()) return;
        const QString offered = filterSuffix(filter);
        dialog.setDefaultSuffix(offered.isEmpty() ? r.defaultSuffix : offered);
    };
    // Applied once for the preselected entry, then on each change of entry. The connection's
    // context is the dialog itself, so it ends with the dialog and the captured references never
    // outlive it.
    followFilter(dialog.selectedNameFilter());
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, followFilter);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !r.confirmOverwrite);
    if (!r.fileName.isEmpty()) dialog.selectFile(r.fileName);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    FileDialogResult result;
    result.fileName = files.first();
    // indexOf compares whole entry texts, so with duplicate entries the position of the first one
    // comes back.
    result.filterIndex = static_cast<int>(r.filters.indexOf(dialog.selectedNameFilter()));
    if (result.filterIndex < 0) result.filterIndex = r.filterIndex;
    return result;
}

void showPlainBox(QMessageBox::Icon icon, const QString& caption, const QString& text,
                  const QString& details = {}) {
    // No owner window, as the platform's plain message box.
    QMessageBox box(icon, caption, text, QMessageBox::Ok);
    // With empty details the box shows only the main text.
    box.setInformativeText(details);
    box.exec();
}

// The widget is sized first so that its frame geometry is final before it is centred on the
// primary screen's available area. Without a primary screen, the widget stays where Qt places it.
void centreOnScreen(QWidget& widget) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    widget.adjustSize();
    QRect frame = widget.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    widget.move(frame.topLeft());
}

// Escape and closing the box count as No, so only an explicit Yes returns true. defaultButton
// decides what Enter picks, which is all that separates confirm from confirmDefaultNo.
bool askYesNo(QWidget* owner, const QString& caption, const QString& text,
              QMessageBox::StandardButton defaultButton) {
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Yes | QMessageBox::No,
                    owner);
    box.setDefaultButton(defaultButton);
    box.setEscapeButton(QMessageBox::No);
    // The ampersands give the buttons Alt+Y and Alt+N accelerators.
    box.button(QMessageBox::Yes)->setText(QStringLiteral("&Yes"));
    box.button(QMessageBox::No)->setText(QStringLiteral("&No"));
    centreOnScreen(box);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace

std::optional<FileDialogResult> QtDialogs::saveFile(QWidget* owner, const FileDialogRequest& r) {
    return runFileDialog(owner, r, QFileDialog::AcceptSave);
}

std::optional<FileDialogResult> QtDialogs::openFile(QWidget* owner, const FileDialogRequest& r) {
    return runFileDialog(owner, r, QFileDialog::AcceptOpen);
}

// The owner argument is ignored here and in both error methods: these boxes are shown without a
// parent window.
void QtDialogs::information(QWidget*, const QString& text) {
    showPlainBox(QMessageBox::Information, QStringLiteral("Information"), text);
}

void QtDialogs::error(QWidget*, const QString& text) {
    showPlainBox(QMessageBox::Critical, QStringLiteral("Error"), text);
}

void QtDialogs::errorWithDetails(QWidget*, const QString& text, const QString& details) {
    showPlainBox(QMessageBox::Critical, QStringLiteral("Error"), text, details);
}

bool QtDialogs::confirm(QWidget* owner, const QString& caption, const QString& text) {
    return askYesNo(owner, caption, text, QMessageBox::Yes);
}

bool QtDialogs::confirmDefaultNo(QWidget* owner, const QString& caption, const QString& text) {
    return askYesNo(owner, caption, text, QMessageBox::No);
}

// Any way out other than Save or the discard button, Escape included, is reported as Cancel.
UnsavedAnswer QtDialogs::askUnsaved(QWidget* owner, const QString& caption, const QString& text,
                                    const QString& discardText) {
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::NoButton, owner);
    QPushButton* save = box.addButton(QStringLiteral("&Save..."), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(discardText, QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    centreOnScreen(box);
    box.exec();
    if (box.clickedButton() == save) return UnsavedAnswer::Save;
    if (box.clickedButton() == discard) return UnsavedAnswer::Discard;
    return UnsavedAnswer::Cancel;
}

void QtDialogs::applicationError(const QString& text) {
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(kApplicationTitle), text,
                    QMessageBox::Ok);
    // Having no owner, the box is made application-modal so that it blocks input to every window
    // of the program until dismissed.
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

std::optional<int> QtDialogs::chooseItem(QWidget* owner, const QString& caption,
                                         const QString& text, const QStringList& items) {
    // An empty list returns nullopt without showing a dialog. The answer is the position of the
    // chosen text in items, so with duplicate lines the first one's index comes back.
    if (items.isEmpty()) return std::nullopt;
    QInputDialog dialog(owner);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(text);
    dialog.setComboBoxItems(items);
    dialog.setComboBoxEditable(false);
    // All lines in view at once: the user compares them rather than scrolls a drop-down.
    dialog.setOption(QInputDialog::UseListViewForComboBoxItems);
    // Preselects the first line, so accepting without a click still chooses something.
    dialog.setTextValue(items.front());
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const int chosen = static_cast<int>(items.indexOf(dialog.textValue()));
    return chosen >= 0 ? std::optional<int>(chosen) : std::nullopt;
}
