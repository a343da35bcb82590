/*
 * Stands in for Dialogs in tests: each call is appended to the vector for its kind, and file
 * dialogs and item choices take their answers from queues popped at the front.
 */
#pragma once

#include <QString>

#include <deque>
#include <optional>
#include <vector>

#include "app/common/dialogs.h"

/// Dialogs that answer as the test says and remember what was asked and shown. A file dialog
/// with no answer queued is cancelled; confirmations answer confirmAnswer.
class FakeDialogs : public Dialogs {
public:
    // One answer is taken per call; a queued nullopt cancels just as an empty queue does.
    std::deque<std::optional<FileDialogResult>> saveAnswers, openAnswers;
    std::vector<FileDialogRequest> saveRequests, openRequests;
    std::vector<QString> informations, errors, applicationErrors;
    /// One entry per error box, in step with `errors`: its informative text, or empty.
    std::vector<QString> errorDetails;
    struct Question {
        QString caption, text;
        // True for confirm and askUnsaved, false for confirmDefaultNo; it is only recorded, as
        // both confirmations return confirmAnswer.
        bool yesIsDefault = true;
    };
    std::vector<Question> questions;
    bool confirmAnswer = true;
    struct Choice {
        QString caption, text;
        QStringList items;
    };
    std::vector<Choice> choices;
    /// The answers of chooseItem, in order; none queued: cancelled.
    std::deque<std::optional<int>> chooseAnswers;
    /// Questions about unsaved readings, and the answer each gets.
    std::vector<Question> unsavedQuestions;
    // Every unsaved question gets this one answer.
    UnsavedAnswer unsavedAnswer = UnsavedAnswer::Cancel;

    std::optional<FileDialogResult> saveFile(QWidget*, const FileDialogRequest& r) override {
        saveRequests.push_back(r);
        return next(saveAnswers);
    }
    std::optional<FileDialogResult> openFile(QWidget*, const FileDialogRequest& r) override {
        openRequests.push_back(r);
        return next(openAnswers);
    }
    void information(QWidget*, const QString& text) override { informations.push_back(text); }
    void error(QWidget*, const QString& text) override {
        errors.push_back(text);
        // Without this push a later errorWithDetails entry would pair with the wrong error text.
        errorDetails.emplace_back();
    }
    void errorWithDetails(QWidget*, const QString& text, const QString& details) override {
        errors.push_back(text);
        errorDetails.push_back(details);
    }
    bool confirm(QWidget*, const QString& caption, const QString& text) override {
        questions.push_back({caption, text, true});
        return confirmAnswer;
    }
    bool confirmDefaultNo(QWidget*, const QString& caption, const QString& text) override {
        questions.push_back({caption, text, false});
        return confirmAnswer;
    }
    std::optional<int> chooseItem(QWidget*, const QString& caption, const QString& text,
                                  const QStringList& items) override {
        choices.push_back({caption, text, items});
        // As with the file dialogs, an empty queue cancels.
        if (chooseAnswers.empty()) return std::nullopt;
        const std::optional<int> answer = chooseAnswers.front();
        chooseAnswers.pop_front();
        return answer;
    }
    // The fourth text is neither used nor recorded.
    UnsavedAnswer askUnsaved(QWidget*, const QString& caption, const QString& text,
                             const QString&) override {
        unsavedQuestions.push_back({caption, text, true});
        return unsavedAnswer;
    }
    void applicationError(const QString& text) override { applicationErrors.push_back(text); }

private:
    // Shared by saveFile and openFile, each popping its own queue.
    static std::optional<FileDialogResult> next(
        std::deque<std::optional<FileDialogResult>>& answers) {
        if (answers.empty()) return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};
