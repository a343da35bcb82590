/*
 * Declares the Qt-backed implementation of the Dialogs interface, each of whose methods runs one
 * modal dialog and returns the user's answer. The owner argument parents the file dialogs and
 * question boxes; the information and error boxes ignore it.
 */
#pragma once

#include "app/common/dialogs.h"

/// The real dialogs: platform file dialogs and Qt message boxes.
class QtDialogs : public Dialogs {
public:
    std::optional<FileDialogResult> saveFile(QWidget* owner, const FileDialogRequest& r) override;
    std::optional<FileDialogResult> openFile(QWidget* owner, const FileDialogRequest& r) override;
    void information(QWidget* owner, const QString& text) override;
    void error(QWidget* owner, const QString& text) override;
    void errorWithDetails(QWidget* owner, const QString& text, const QString& details) override;
    bool confirm(QWidget* owner, const QString& caption, const QString& text) override;
    bool confirmDefaultNo(QWidget* owner, const QString& caption, const QString& text) override;
    std::optional<int> chooseItem(QWidget* owner, const QString& caption, const QString& text,
                                  const QStringList& items) override;
    UnsavedAnswer askUnsaved(QWidget* owner, const QString& caption, const QString& text,
                             const QString& discardText) override;
    // Takes no owner; the box is application-modal instead.
    void applicationError(const QString& text) override;
};
