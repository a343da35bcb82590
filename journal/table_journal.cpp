/*
 * Keeps a JournalFile in step with a LogTable through the table's observer: rowsAppended encodes
 * new rows into m_pending, reset restarts the file when the table is cleared, and flush writes
 * m_pending out and syncs it. The first error goes through fail, after which rowsAppended, reset,
 * writePending and flush return at once; its text waits in m_failure until takeFailure hands it
 * out.
 */
#include "journal/table_journal.h"

#include <new>
#include <utility>

#include "journal/journal_format.h"

namespace {

// Past this, lines are written out at once (a large load), so memory stays bounded.
constexpr std::size_t kWriteThroughBytes = std::size_t{1} << 20;

}  // namespace

TableJournal::TableJournal(LogTable& table, std::unique_ptr<JournalFile> file)
    : m_table(table), m_file(std::move(file)), m_path(m_file->path()) {
    m_observer = m_table.addObserver(
        {[this](std::size_t first, std::size_t count) { rowsAppended(first, count); },
         [this] { reset(); }});
    // Rows already in the table are journaled as though just appended.
    if (!m_table.empty()) rowsAppended(0, m_table.rowCount());
}

TableJournal::~TableJournal() {
    // Removed here so the observer lambdas, which capture this, cannot run after destruction.
    m_table.removeObserver(m_observer);
}

void TableJournal::rowsAppended(std::size_t first, std::size_t count) {
    if (m_failed) return;
    try {
        for (std::size_t row = first; row < first + count; ++row) {
            appendJournalLine(m_table, row, m_pending);
            // Once 1 MiB (1 << 20 bytes) is gathered it is written straight away, even in the
            // middle of a large append.
            if (m_pending.size() >= kWriteThroughBytes) writePending();
            if (m_failed) return;
        }
    } catch (const std::bad_alloc&) {
        // Replaced by a fresh string rather than cleared, which would keep the allocation that
        // just ran out.
        m_pending = std::string();
        fail("Out of memory");
    }
}

void TableJournal::reset() {
    if (m_failed) return;
    // Gathered lines belong to the content that was cleared, so they are dropped, not written.
    m_pending.clear();
    if (const auto error = m_file->restart()) {
        fail(*error);
        return;
    }
    // Content that replaced the old at once (an XML load) is there already.
    if (!m_table.empty()) rowsAppended(0, m_table.rowCount());
}

void TableJournal::writePending() {
    if (m_failed || m_pending.empty()) return;
    const auto error = m_file->write(m_pending);
    // Cleared even when the write failed; fail then discards the rest anyway.
    m_pending.clear();
    if (error) fail(*error);
}

void TableJournal::flush() {
    if (m_failed) return;
    const bool wrote = !m_pending.empty();
    writePending();
    // The sync is asked for only when this call wrote something.
    if (m_failed || !wrote) return;
    if (const auto error = m_file->sync()) fail(*error);
}

void TableJournal::finish() {
    m_pending.clear();
    m_file->remove();
}

std::optional<std::string> TableJournal::keep(const std::string& stem, std::string& reason) {
    flush();
    if (m_failed) {
        // Falls back to the path when takeFailure has already handed the message out.
        reason = m_failure.value_or(m_path);
        return std::nullopt;
    }
    auto kept = m_file->keep(stem, reason);
    // The path follows the renamed file, so later messages name it.
    if (kept) m_path = *kept;
    return kept;
}

void TableJournal::fail(const std::string& reason) {
    m_failed = true;
    m_pending = std::string();
    m_failure = m_path + ": " + reason;
}

std::optional<std::string> TableJournal::takeFailure() {
    return std::exchange(m_failure, std::nullopt);
}
