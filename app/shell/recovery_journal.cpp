/*
 * Keeps this run's log rows in a journal file and, at start-up, offers back the rows of journals
 * left by earlier runs. The constructor creates the journal file and a timer that calls flush
 * every kFlushIntervalMs. If creation fails, the reason is held in m_startFailure and reported by
 * offerLeftovers once every leftover has been handled. Every failure, at start or while writing,
 * goes through reportFailure, which shows a single error and stops the timer. The run ends with
 * finish or keepForQuit, and both stop the timer first.
 */
#include "app/shell/recovery_journal.h"

#include <QFile>
#include <QString>

#include <cstdio>

#include "app/common/dialogs.h"
#include "files/mapped_file.h"
#include "journal/journal_file.h"
#include "journal/journal_format.h"
#include "journal/table_journal.h"
#include "log/clock.h"
#include "log/log_table.h"
#include "timing/timers.h"

namespace {

// Turns a path or reason text into a QString using Qt's local file-name decoding, so paths in
// messages appear as the file system names them.
QString nativeText(const std::string& text) {
    return QFile::decodeName(QByteArray::fromStdString(text));
}

// Renders a UTC millisecond time in the zone's local time. The format must take six ints, in the
// order year, month, day, hour, minute, second. snprintf bounds the result to the 64-byte buffer
// and truncates anything longer.
std::string dateTimeText(const TimeZone& zone, std::int64_t utcMs, const char* format) {
    const LocalDateTime t = zone.local(utcMs);
    char buf[64];
    std::snprintf(buf, sizeof buf, format, t.year, t.month, t.day, t.hour, t.minute, t.second);
    return buf;
}

// " 1 damaged line (line 22) of its journal is skipped." or nothing.
QString skippedSentence(const JournalSummary& summary, const char* journal, const char* one,
                        const char* many) {
    // A journal with no damaged lines gives an empty string, so the caller's placeholder adds
    // nothing and the text reads straight on.
    if (summary.skippedLines == 0) return {};
    return QStringLiteral(" %1 of %2 journal %3 skipped.")
        .arg(QString::fromStdString(skippedLinesText(summary)), QString::fromLatin1(journal),
             QString::fromLatin1(summary.skippedLines == 1 ? one : many));
}

// When summary.firstTime is set, summary.lastTime is dereferenced as well, so any summary with a
// first time must also carry a last time.
QString question(const TimeZone& zone, const JournalSummary& summary) {
    const char* const shown = "%04d-%02d-%02d %02d:%02d:%02d";
    // Example: with 2 skipped lines this yields " <skippedLinesText> of its journal are skipped."
    const QString skipped = skippedSentence(summary, "its", "is", "are");
    // Rows loaded from files have no date; a journal of nothing else tells only its count.
    if (!summary.firstTime) {
        return QStringLiteral(
                   "The readings of an earlier run were not saved (%1 readings).%2 "
                   "Restore them into the log?")
            .arg(summary.rows)
            .arg(skipped);
    }
    return QStringLiteral(
               "The readings of an earlier run were not saved (%1 readings, from %2 "
               "to %3).%4 Restore them into the log?")
        .arg(summary.rows)
        .arg(QString::fromStdString(dateTimeText(zone, *summary.firstTime, shown)),
             QString::fromStdString(dateTimeText(zone, *summary.lastTime, shown)), skipped);
}

}  // namespace

// With no folder, nothing is created: path() returns "", flush and finish do nothing, and
// offerLeftovers returns at once.
RecoveryJournal::RecoveryJournal(LogTable& table, const Clock& clock, const TimeZone& zone,
                                 Timers& timers, Dialogs& dialogs, QWidget* owner,
                                 std::optional<std::string> folder)
    : m_table(table),
      m_clock(clock),
      m_zone(zone),
      m_dialogs(dialogs),
      m_owner(owner),
      m_folder(std::move(folder)) {
    if (!m_folder) return;
    std::string reason;
    // The new file is named from the clock's current time. On failure, create leaves the reason in
    // `reason`.
    auto file = JournalFile::create(*m_folder, clock.read().utcMs, reason);
    if (!file) {
        m_startFailure = reason;
        return;
    }
    m_journal = std::make_unique<TableJournal>(m_table, std::move(file));
    // The callback captures this. Because m_flushTimer is declared after m_journal, it is
    // destroyed first, so no tick can reach a journal that is already gone.
    m_flushTimer = timers.create([this] { flush(); });
    m_flushTimer->setInterval(kFlushIntervalMs);
    m_flushTimer->start();
}

// Defined here, where TableJournal and Timer are complete types, as unique_ptr's deleter needs;
// the header only forward-declares them.
RecoveryJournal::~RecoveryJournal() = default;

std::string RecoveryJournal::path() const {
    return m_journal ? m_journal->path() : std::string();
}

// Each leftover takes one of four paths. If it cannot be opened, it stays where it is. If it is
// empty, it is removed without a word. If the user agrees to restore its rows, they are appended
// to the table and the file is removed, but only when no line was damaged. In every other case it
// is kept under a dated name and the user is told where. The result is the highest No restored
// across all leftovers, or nullopt.
std::optional<std::int32_t> RecoveryJournal::offerLeftovers() {
    std::optional<std::int32_t> highestNo;
    if (!m_folder) return highestNo;
    for (LeftoverJournal& leftover : LeftoverJournal::find(*m_folder)) {
        std::string reason;
        const auto file = MappedFile::open(leftover.path(), reason);
        if (!file) continue;  // left for a later start
        const JournalSummary summary = summarizeJournal(file->bytes());
        // Only a journal with no rows and no damaged lines counts as empty. One holding only
        // damaged lines falls through to the keep path below.
        if (summary.rows == 0 && summary.skippedLines == 0) {
            leftover.remove();  // a run that logged nothing
            continue;
        }
        // Named after its first reading, or, with none dated, after the file's last write.
        const std::int64_t dated = summary.firstTime.value_or(leftover.modifiedUtcMs());
        // Unlike the question's format, this one has no colons or spaces, which suits a part of a
        // file name.
        const std::string stem = dateTimeText(m_zone, dated, "%04d-%02d-%02d_%02d-%02d-%02d");
        bool restored = false;
        // With zero rows but some skipped lines, no question is asked and the journal goes
        // straight to being kept.
        if (summary.rows > 0 &&
            m_dialogs.confirm(m_owner, QStringLiteral("Information"), question(m_zone, summary))) {
            const LogTableUpdate update(m_table);
            readJournal(file->bytes(), [this, &highestNo](const LogRecord& record) {
                m_table.append(record, RowOrigin::Reading);
                // Rows without a No are ignored. For example, Nos 5, 12 and 7 spread over two
                // journals yield 12.
                if (record.No && (!highestNo || *record.No > *highestNo)) highestNo = record.No;
            });
            restored = true;
            if (summary.skippedLines == 0) {
                // remove returns nothing on success and a reason on failure. On failure the rows
                // are already in the table, yet the file stays at its old path and will be offered
                // again at the next start.
                const auto notRemoved = leftover.remove();
                if (!notRemoved) continue;
                m_dialogs.information(
                    m_owner, QStringLiteral("%1 readings were restored. The journal cannot be "
                                            "removed (%2): it stays in %3 and is offered again.")
                                 .arg(summary.rows)
                                 .arg(nativeText(*notRemoved), nativeText(leftover.path())));
                continue;
            }
        }
        // Reached when the question is declined, when there are no rows, or after a restore that
        // skipped damaged lines. If keep fails, the message names the file's old path.
        const auto kept = leftover.keep(stem, reason);
        const QString where = kept ? nativeText(*kept) : nativeText(leftover.path());
        if (restored) {
            m_dialogs.information(
                m_owner, QStringLiteral("%1 readings were restored.%2 The journal is kept in %3.")
                             .arg(summary.rows)
                             .arg(skippedSentence(summary, "the", "was", "were"), where));
        } else {
            m_dialogs.information(
                m_owner,
                QStringLiteral(
                    "The readings are kept in %1 (\"vxm90-cli convert\" turns it into a data "
                    "file).")
                    .arg(where));
        }
    }
    // The start failure is reported only after every leftover dialog. std::exchange clears it, so
    // a second call does not report it again.
    if (m_startFailure) reportFailure(*std::exchange(m_startFailure, std::nullopt));
    // Flushes now instead of waiting for the timer's first interval.
    flush();
    return highestNo;
}

void RecoveryJournal::flush() {
    if (!m_journal) return;
    m_journal->flush();
    if (const auto failure = m_journal->takeFailure()) reportFailure(*failure);
}

void RecoveryJournal::reportFailure(const std::string& reason) {
    // Only the first failure is shown. The timer stops so periodic flushes end, while the table
    // goes on logging.
    if (m_reported) return;
    m_reported = true;
    if (m_flushTimer) m_flushTimer->stop();
    m_dialogs.error(m_owner, QStringLiteral("The readings cannot be kept safe from a crash: %1. "
                                            "Logging goes on; save the log to keep them.")
                                 .arg(nativeText(reason)));
}

// The timer is stopped before keep so that no flush runs against the file being kept. If the
// journal failed, nothing is kept and no message is shown. If keep fails, m_journal stays open.
void RecoveryJournal::keepForQuit() {
    if (m_flushTimer) m_flushTimer->stop();
    if (!m_journal || m_journal->failed()) return;  // nothing safe to point at
    std::string reason;
    const auto kept = m_journal->keep(
        dateTimeText(m_zone, m_clock.read().utcMs, "%04d-%02d-%02d_%02d-%02d-%02d"), reason);
    if (!kept) {
        m_dialogs.error(m_owner,
                        QStringLiteral("The readings cannot be kept: %1.").arg(nativeText(reason)));
        return;
    }
    m_journal.reset();  // closed; the kept file stays for the user
    m_dialogs.information(
        m_owner,
        QStringLiteral(
            "The readings are kept in %1 (\"vxm90-cli convert\" turns it into a data file).")
            .arg(nativeText(*kept)));
}

// Unlike keepForQuit, this shows no message.
void RecoveryJournal::finish() {
    if (m_flushTimer) m_flushTimer->stop();
    if (m_journal) m_journal->finish();
}
