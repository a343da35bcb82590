#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "log/text_pool.h"

/// The fields of a log record, in table order; the data files rely on this order.
enum class LogField : std::uint8_t { No, Time, DcAc, Value, Unit, Auto, NVal };

inline constexpr std::size_t kLogFieldCount = 7;
inline constexpr std::array<LogField, kLogFieldCount> kLogFields = {
    LogField::No,   LogField::Time, LogField::DcAc, LogField::Value,
    LogField::Unit, LogField::Auto, LogField::NVal};
/// Texts longer than this are stored cut to their first kLogTextWidth bytes.
inline constexpr std::size_t kLogTextWidth = 20;
/// Row state of a record added since the table was created or last emptied.
inline constexpr std::uint8_t kRowStateInserted = 4;

/// "No", "Time", "DC/AC", "Value", "Unit", "Auto", "NVal".
std::string_view logFieldName(LogField field);
/// No and NVal hold 32-bit integers; the five others hold texts.
constexpr bool isIntegerField(LogField field) {
    return field == LogField::No || field == LogField::NVal;
}
/// Names (of fields, and of the data file's elements) compare without regard to ASCII case.
bool equalsIgnoringCase(std::string_view a, std::string_view b);
/// Field lookup by name without regard to ASCII letter case ("AUTO" and "auto" reach Auto).
std::optional<LogField> findLogField(std::string_view name);

/// Where an appended record comes from: a file (whose records are stored there already), or a
/// reading of the meter, which is lost if the log's content is replaced before it is saved.
enum class RowOrigin : std::uint8_t { File, Reading };

/// One entry of the change list the XML data file carries: (position from 1, 0, 4) for an append.
using ChangeTriple = std::array<std::uint32_t, 3>;

/// One record as plain data. A field without value is std::nullopt. Texts are 8-bit code-page
/// bytes.
struct LogRecord {
    std::optional<std::int32_t> No;
    std::optional<std::string> Time;
    std::optional<std::string> DcAc;
    std::optional<std::string> Value;
    std::optional<std::string> Unit;
    std::optional<std::string> Auto;
    std::optional<std::int32_t> NVal;
    std::uint8_t RowState = kRowStateInserted;
    /// When a reading was logged, in milliseconds since 1970-01-01 UTC; a record loaded from a
    /// file has none (the files keep only the Time text).
    std::optional<std::int64_t> dateTimeUtcMs;
    /// The meter's range mode when a reading was logged ("AUTO" or "MANU"); a record loaded
    /// from a file has none.
    std::optional<std::string> rangeMode;

    /// The text member of a text field; `field` must not be No or NVal.
    std::optional<std::string>& text(LogField field);
    const std::optional<std::string>& text(LogField field) const;
    /// The integer member of No or NVal; `field` must be one of them.
    std::optional<std::int32_t>& integer(LogField field);
    const std::optional<std::int32_t>& integer(LogField field) const;

    bool operator==(const LogRecord&) const = default;
};

/// A record from a file as views into bytes the loader holds (no date-time, no range mode),
/// so that a load of millions of rows copies no text per row. A text is std::nullopt when its
/// field has no value.
struct LogRecordView {
    std::optional<std::int32_t> No;
    std::array<std::optional<std::string_view>, 5> texts;  ///< Time, DC/AC, Value, Unit, Auto
    std::optional<std::int32_t> NVal;
    std::uint8_t RowState = kRowStateInserted;
};

/// Tells a view (the grid's model) what changed. Called after the change, on the thread that
/// changed the table; a view keeps its own row count and moves it on in these calls.
struct LogTableObserver {
    /// Rows [first, first + count) were appended.
    std::function<void(std::size_t first, std::size_t count)> rowsAppended;
    /// The content was replaced: emptied, or emptied and then reloaded.
    std::function<void()> reset;
};

/// The log table `cds1`: the seven fields with nulls, the row states and the change list.
/// Rows are compact (interned texts, a few bytes per row) so that millions fit, and an append
/// takes constant time. One thread at a time: the GUI thread owns it, and a load hands it to
/// its helper threads in turn while it waits.
class LogTable {
public:
    LogTable();
    ~LogTable();
    LogTable(const LogTable&) = delete;
    LogTable& operator=(const LogTable&) = delete;

    std::size_t rowCount() const { return m_rowCount; }
    bool empty() const { return m_rowCount == 0; }
    /// Moves on at every clear(). Rows are only ever appended, so while it stays the same the
    /// rows a reader saw earlier still hold what it saw; a reader that keeps row numbers across
    /// events (a print preview) compares it before reading them again.
    std::uint64_t generation() const { return m_generation; }

    /// Appends a record at the end; texts are cut to kLogTextWidth bytes; the row keeps
    /// `record.RowState`. Adds the change triple (new position, 0, 4). A reading counts as
    /// unsaved until the next markSaved() or clear().
    void append(const LogRecord& record, RowOrigin origin = RowOrigin::File);
    /// Appends a record of a file, as append(LogRecord) with RowOrigin::File.
    void append(const LogRecordView& record);
    /// Appends every row of `other` at the end, in order (as if each were appended here), and
    /// leaves `other` empty; its chunks are freed as its rows move, so the two never hold the
    /// rows twice. All or nothing: when memory runs out (std::bad_alloc) this table keeps only
    /// the rows it had, and `other` is emptied all the same. `other`'s change list is dropped.
    void appendMoved(LogTable& other);
    /// Empties the table and the change list and frees the text pool. Views returned by text()
    /// become invalid. No reading is unsaved afterwards.
    void clear();

    /// Readings appended since the table was created, last emptied or last marked saved: what
    /// replacing the content now would lose.
    std::size_t unsavedReadings() const { return m_unsavedReadings; }
    /// The whole content has just been written to a file.
    void markSaved() { m_unsavedReadings = 0; }
    /// Takes over the whole content of `other` (rows, texts, change list), which is left empty;
    /// this table's observers are told of a reset and find the new rows in it. A load that must
    /// succeed whole reads into a table of its own and then moves its content here.
    void replaceContent(LogTable& other);
    /// Replaces the change list (an XML load); appends after this add their triples behind it.
    void replaceChangeList(std::vector<ChangeTriple> list);

    /// Field reading. `row` must be below rowCount(). A text view stays valid until clear().
    std::optional<std::int32_t> integer(std::size_t row, LogField field) const {
        const Row& r = rowAt(row);
        if (!isIntegerField(field) || (r.nulls & nullBit(field)) != 0) return std::nullopt;
        return field == LogField::No ? r.no : m_nval[row];
    }
    std::optional<std::int32_t> No(std::size_t row) const { return integer(row, LogField::No); }
    std::optional<std::string_view> text(std::size_t row, LogField field) const {
        const Row& r = rowAt(row);
        if (isIntegerField(field) || (r.nulls & nullBit(field)) != 0) return std::nullopt;
        return m_pool.text(r.text[static_cast<std::size_t>(field) - 1]);
    }
    /// A field as the grid shows it: integers in decimal, a field without value as "".
    std::string displayText(std::size_t row, LogField field) const;
    std::uint8_t rowState(std::size_t row) const { return rowAt(row).state; }
    /// The row's range mode (see LogRecord::rangeMode) as a small id: 0 for none, else an id
    /// for rangeModeText(). Few distinct texts exist, so a writer prepares each once.
    std::uint16_t rangeModeId(std::size_t row) const { return rowAt(row).range; }
    std::string_view rangeModeText(std::uint16_t id) const { return m_rangeModes[id - 1u]; }
    std::optional<std::string_view> rangeMode(std::size_t row) const {
        const std::uint16_t id = rangeModeId(row);
        if (id == 0) return std::nullopt;
        return rangeModeText(id);
    }
    /// The row's date-time (see LogRecord::dateTimeUtcMs), or std::nullopt.
    std::optional<std::int64_t> dateTimeUtcMs(std::size_t row) const {
        const Row& r = rowAt(row);
        if ((r.nulls & kNoDateTime) != 0) return std::nullopt;
        return m_stampChunks[row >> kChunkShift].at(row & (kChunkRows - 1));
    }
    LogRecord record(std::size_t row) const;

    /// The change list: the list given to replaceChangeList (as it came), followed by one
    /// triple per row appended since.
    std::size_t changeCount() const;
    ChangeTriple change(std::size_t index) const;
    std::vector<ChangeTriple> changeList() const;

    /// Adds a view to tell about changes; the id removes it again. Views are told in the order
    /// they were added.
    using ObserverId = std::uint32_t;
    ObserverId addObserver(LogTableObserver observer);
    void removeObserver(ObserverId id);
    /// While an update runs (calls nest), appends are reported once, when the outermost ends.
    void beginUpdate();
    void endUpdate();

    /// Distinct texts held by the pool. Equal texts share one pool id, so a writer can prepare
    /// each distinct text once instead of once per row.
    std::size_t pooledTextCount() const { return m_pool.size(); }
    std::string_view pooledText(std::uint32_t id) const { return m_pool.text(id); }
    /// The pool id of a text field, or std::nullopt for a field without value.
    std::optional<std::uint32_t> textId(std::size_t row, LogField field) const {
        const Row& r = rowAt(row);
        if (isIntegerField(field) || (r.nulls & nullBit(field)) != 0) return std::nullopt;
        return r.text[static_cast<std::size_t>(field) - 1];
    }

private:
    struct Row {
        std::int32_t no;
        std::uint32_t text[5];  // pool ids of Time, DC/AC, Value, Unit, Auto
        std::uint8_t state;
        std::uint8_t nulls;   // bit i set: field i of kLogFields has no value; kNoDateTime
        std::uint16_t range;  // 0: no range mode; else its place in m_rangeModes, from 1
    };
    /// A chunk's date-times. A run's stamps lie within days of each other, so they are kept as
    /// milliseconds after the chunk's first (4 bytes); a chunk with a stamp outside 49 days
    /// after it (rows loaded from several files, say) keeps all of its stamps whole.
    struct StampChunk {
        std::int64_t base = 0;
        std::unique_ptr<std::uint32_t[]> offsets;
        std::unique_ptr<std::int64_t[]> wide;

        std::int64_t at(std::size_t i) const { return wide ? wide[i] : base + offsets[i]; }
        /// Before stamp is put at i: allocates the stamps, or keeps them whole from now on when
        /// this one does not fit as an offset. The only step that may throw.
        void makeRoom(std::size_t i, std::int64_t stamp);
        void put(std::size_t i, std::int64_t stamp) {
            if (wide) {
                wide[i] = stamp;
            } else {
                offsets[i] = static_cast<std::uint32_t>(static_cast<std::uint64_t>(stamp) -
                                                        static_cast<std::uint64_t>(base));
            }
        }
    };
    static constexpr std::uint8_t kNoDateTime = 0x80;
    static constexpr std::size_t kChunkShift = 16;
    static constexpr std::size_t kChunkRows = std::size_t{1} << kChunkShift;

    static constexpr std::uint8_t nullBit(LogField field) {
        return static_cast<std::uint8_t>(1u << static_cast<unsigned>(field));
    }
    const Row& rowAt(std::size_t row) const {
        assert(row < m_rowCount);
        return m_chunks[row >> kChunkShift][row & (kChunkRows - 1)];
    }
    /// The pool id of `text`, which differs from the text of id `last` (the field's last).
    std::uint32_t textIdAfter(std::uint32_t last, std::string_view text);
    static constexpr std::size_t kNearIds = 4;
    /// The row after the last one (a fresh chunk when needed), not yet counted.
    Row& nextRow();
    void appendRow(const LogRecordView& record, std::optional<std::int64_t> stamp,
                   std::uint16_t range);
    /// Drops the rows from `rows` on (memory of whole chunks beyond them is freed).
    void truncate(std::size_t rows);
    std::uint16_t rangeModeIdOf(std::string_view text);
    static constexpr std::size_t kMaxRangeModes = 16;
    void notifyAppended();

    std::vector<std::unique_ptr<Row[]>> m_chunks;
    // Date-times beside the rows, chunk by chunk; a chunk whose rows all come from files has
    // none, so loaded rows cost nothing for them.
    std::vector<StampChunk> m_stampChunks;
    std::size_t m_rowCount = 0;
    TextPool m_pool;                              // the interned texts of all rows
    std::array<std::uint32_t, 5> m_lastTextId{};  // per text field: the id of its last text
    std::vector<std::int32_t> m_nval;             // one per row once any row carried an NVal
    std::vector<std::string> m_rangeModes;        // the distinct range-mode texts, cut like fields
    bool m_nvalStored = false;
    std::vector<ChangeTriple> m_givenChanges;
    std::size_t m_derivedFrom = 0;  // rows from here on contribute (position, 0, 4)
    std::size_t m_unsavedReadings = 0;
    std::vector<std::pair<ObserverId, LogTableObserver>> m_observers;
    ObserverId m_nextObserverId = 1;
    std::uint64_t m_generation = 0;
    int m_updateDepth = 0;
    std::size_t m_unreportedFrom = 0;
};

/// Runs a LogTable update for the lifetime of the guard.
class LogTableUpdate {
public:
    explicit LogTableUpdate(LogTable& table) : m_table(table) { m_table.beginUpdate(); }
    ~LogTableUpdate() { m_table.endUpdate(); }
    LogTableUpdate(const LogTableUpdate&) = delete;
    LogTableUpdate& operator=(const LogTableUpdate&) = delete;

private:
    LogTable& m_table;
};
