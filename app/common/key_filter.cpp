/*
 * Restricts what a line edit accepts through two layers that share one rule. CharKeyFilter judges
 * each key press as a single 8-bit character before the edit sees it, and swallows the key when
 * the rule refuses. InsertedTextGuard, installed as the edit's validator, catches text that
 * arrives any other way. It finds the span inserted between the old and new text and runs that
 * span through the same rule one character at a time. filterEditKeys installs both layers, each
 * owned by the edit.
 */
#include "app/common/key_filter.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>

#include <algorithm>
#include <string>

#include "ui/ansi_text.h"

namespace {

// Select-all, copy, cut, paste, undo and redo always reach the edit; any text they insert is
// checked by the validator instead.
bool isEditingShortcut(const QKeyEvent& key) {
    for (const QKeySequence::StandardKey shortcut :
         {QKeySequence::SelectAll, QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste,
          QKeySequence::Undo, QKeySequence::Redo}) {
        if (key.matches(shortcut)) return true;
    }
    return false;
}

}  // namespace

CharKeyFilter::CharKeyFilter(Predicate accept, QObject* parent)
    : QObject(parent), m_accept(std::move(accept)) {}

bool CharKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    char typed = 0;
    if (isEditingShortcut(*key)) {
        return false;  // what it inserts is the guard's to judge
    } else if (key->key() == Qt::Key_Backspace) {
        // Backspace is passed to the rule as '\b', so the rule decides whether deletion is
        // allowed.
        typed = '\b';
    } else if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
        return false;  // moves the focus to the next control, types nothing
    } else if (key->key() == Qt::Key_Delete || key->text().isEmpty()) {
        return false;  // types no character
    } else {
        const char16_t code = key->text().front().unicode();
        // A character beyond 8 bits is swallowed outright and never reaches the rule.
        if (code > 0xFF) return true;
        typed = static_cast<char>(code);
    }
    // Returning true swallows the key, so the edit sees only the keys the rule accepts.
    return !m_accept(typed);
}

bool acceptsInsertedText(const EditKeyRule& rule, std::string_view text,
                         std::string_view inserted) {
    std::string typed(text);
    for (const char c : inserted) {
        const auto code = static_cast<unsigned char>(c);
        // Any control character rejects the whole insertion.
        if (code < 0x20 || code == 0x7F) return false;
        // Each character is judged against the text with the earlier inserted characters appended.
        // With a digits-only rule, text "12" and inserted "3a", '3' passes, then 'a' fails against
        // "123".
        if (!rule(c, typed)) return false;
        typed.push_back(c);
    }
    return true;
}

InsertedTextGuard::InsertedTextGuard(EditKeyRule rule, QLineEdit* edit)
    : QValidator(edit), m_rule(std::move(rule)), m_edit(edit), m_before(edit->text()) {
    edit->setValidator(this);
    // m_before tracks the latest text, so the next validate compares against what the edit
    // actually showed.
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { m_before = text; });
}

QValidator::State InsertedTextGuard::validate(QString& input, int&) const {
    // setText() clears the modified flag before the text is validated: the program's own text.
    if (!m_edit->isModified()) return Acceptable;
    // The change replaced the middle of the old text by the middle of the new one.
    const qsizetype shorter = std::min(m_before.size(), input.size());
    qsizetype prefix = 0;
    while (prefix < shorter && m_before.at(prefix) == input.at(prefix))
        ++prefix;
    // Suffix matching stops before it reaches the common prefix. For example, old "100" and new
    // "1050" give prefix 2 and suffix 1, so the inserted text is "5".
    qsizetype suffix = 0;
    while (suffix < shorter - prefix &&
           m_before.at(m_before.size() - 1 - suffix) == input.at(input.size() - 1 - suffix)) {
        ++suffix;
    }
    const QStringView inserted = QStringView(input).mid(prefix, input.size() - prefix - suffix);
    // A pure deletion inserts nothing and is accepted.
    if (inserted.isEmpty()) return Acceptable;
    std::string bytes;
    for (const QChar c : inserted) {
        if (c.unicode() > 0xFF) return Invalid;  // as a typed key beyond 8 bits
        bytes.push_back(static_cast<char>(c.unicode()));
    }
    // The rule sees the surviving text around the change, prefix followed by suffix, as the
    // starting text.
    const std::string around = qStringToAnsi(m_before.left(prefix) + m_before.right(suffix));
    return acceptsInsertedText(m_rule, around, bytes) ? Acceptable : Invalid;
}

void filterEditKeys(QLineEdit* edit, EditKeyRule rule) {
    edit->installEventFilter(new CharKeyFilter(
        [rule, edit](char key) { return rule(key, qStringToAnsi(edit->text())); }, edit));
    new InsertedTextGuard(std::move(rule), edit);
}

void filterEditKeys(QLineEdit* edit, bool (*accept)(char key)) {
    // This overload adapts a one-character predicate by ignoring the edit's text.
    filterEditKeys(edit, [accept](char key, std::string_view) { return accept(key); });
}
