#pragma once

#include <optional>

#include "app/common/dialogs.h"

/// Dialogs for benchmarks: file dialogs are cancelled, questions get a fixed answer (Yes, and
/// No where No is the default), a list takes its first line, and every message box is only
/// counted.
class SilentDialogs final : public Dialogs {
public:
    int messages = 0;
    std::optional<FileDialogResult> saveFile(QWidget*, const FileDialogRequest&) override {
        return std::nullopt;
    }
    std::optional<FileDialogResult> openFile(QWidget*, const FileDialogRequest&) override {
        return std::nullopt;
    }
    void information(QWidget*, const QString&) override { ++messages; }
    void error(QWidget*, const QString&) override { ++messages; }
    void errorWithDetails(QWidget*, const QString&, const QString&) override { ++messages; }
    bool confirm(QWidget*, const QString&, const QString&) override { return true; }
    bool confirmDefaultNo(QWidget*, const QString&, const QString&) override { return false; }
    std::optional<int> chooseItem(QWidget*, const QString&, const QString&,
                                  const QStringList& items) override {
        return items.isEmpty() ? std::nullopt : std::optional<int>(0);
    }
    UnsavedAnswer askUnsaved(QWidget*, const QString&, const QString&, const QString&) override {
        return UnsavedAnswer::Cancel;
    }
    void applicationError(const QString&) override { ++messages; }
};
