/*
 * Holds the measurement log as a compact, append-only table of rows stored in fixed-size chunks.
 * Texts are interned in a pool and kept as ids, range modes as small ids, and date-times per chunk
 * as 32-bit offsets or whole 64-bit values. A NVal column is allocated only once some row has a
 * NVal. Appends report new rows to observers, and beginUpdate and endUpdate bundle many appends
 * into one report. clear and replaceContent reset observers. The change list is a given list
 * followed by one derived "inserted" entry for each row appended after it was set.
 */
#include "log/log_table.h"

#include <limits>

#include <algorithm>
#include <cassert>
#include <utility>

namespace {

constexpr std::array<std::string_view, kLogFieldCount> kFieldNames = {
    "No", "Time", "DC/AC", "Value", "Unit", "Auto", "NVal"};

// Position of a text field among the five text slots of a row.
constexpr std::size_t textSlot(LogField field) {
    // Text fields follow No in the field order, so field index minus one is the slot;
    // LogField::Time gives slot 0.
    return static_cast<std::size_t>(field) - 1;
}

char asciiLower(char c) {
    // Only ASCII letters are folded, so "dc/ac" matches "DC/AC", but non-ASCII bytes must match
    // exactly.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string_view cut(std::string_view text) {
    // Every stored text and range mode is cut to kLogTextWidth, so equal prefixes of longer texts
    // share one id.
    return text.substr(0, kLogTextWidth);
}

}  // namespace

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    }
    return true;
}

std::string_view logFieldName(LogField field) {
    return kFieldNames[static_cast<std::size_t>(field)];
}

std::optional<LogField> findLogField(std::string_view name) {
    for (const LogField field : kLogFields) {
        if (equalsIgnoringCase(name, logFieldName(field))) return field;
    }
    return std::nullopt;
}

std::optional<std::string>& LogRecord::text(LogField field) {
    // Reuses the const overload, so both overloads keep the same field-to-member mapping.
    return const_cast<std::optional<std::string>&>(std::as_const(*this).text(field));
}

const std::optional<std::string>& LogRecord::text(LogField field) const {
    switch (field) {
        case LogField::Time:
            return Time;
        case LogField::DcAc:
            return DcAc;
        case LogField::Value:
            return Value;
        case LogField::Unit:
            return Unit;
        case LogField::Auto:
            return Auto;
        case LogField::No:
        case LogField::NVal:
            break;
    }
    // No and NVal are integer fields, reached through integer(); in builds without asserts this
    // returns Time.
    assert(false && "not a text field");
    return Time;
}

std::optional<std::int32_t>& LogRecord::integer(LogField field) {
    // Any field other than NVal maps to No.
    return field == LogField::NVal ? NVal : No;
}

const std::optional<std::int32_t>& LogRecord::integer(LogField field) const {
    return field == LogField::NVal ? NVal : No;
}

LogTable::LogTable() = default;
LogTable::~LogTable() = default;

void LogTable::StampChunk::makeRoom(std::size_t i, std::int64_t stamp) {
    // A chunk already widened to 64-bit values takes any stamp.
    if (wide) return;
    if (!offsets) {
        // Zeroed, so that widening may copy the places of rows without a stamp too.
        offsets = std::make_unique<std::uint32_t[]>(kChunkRows);
        // The first stamp of a chunk becomes its base; later stamps are kept as offsets from it.
        base = stamp;
        return;
    }
    // The offset must fit 32 bits: with base 1000, a stamp of 999 or of 1000 + 4294967296 widens
    // the chunk, while 1000 + 4294967295 still fits.
    const bool fits =
        stamp >= base && static_cast<std::uint64_t>(stamp) - static_cast<std::uint64_t>(base) <=
                             std::numeric_limits<std::uint32_t>::max();
    if (fits) return;
    auto whole = std::make_unique_for_overwrite<std::int64_t[]>(kChunkRows);
    // Rows before i are rebuilt from base plus offset; rows with no stamp read back as base, which
    // their null bit hides.
    for (std::size_t k = 0; k < i; ++k)
        whole[k] = base + offsets[k];
    wide = std::move(whole);
    offsets.reset();
}

LogTable::Row& LogTable::nextRow() {
    const std::size_t chunk = m_rowCount >> kChunkShift;
    if (chunk == m_chunks.size()) {
        // Reserved first, so the emplace_back after a successful chunk allocation cannot
        // reallocate, and the two vectors stay the same length.
        m_stampChunks.reserve(chunk + 1);
        // Every member of a row is written when it is appended.
        m_chunks.push_back(std::make_unique_for_overwrite<Row[]>(kChunkRows));
        m_stampChunks.emplace_back();
    }
    // The mask assumes kChunkRows is 1 << kChunkShift.
    return m_chunks[chunk][m_rowCount & (kChunkRows - 1)];
}

std::uint32_t LogTable::textIdAfter(std::uint32_t last, std::string_view text) {
    // A log runs in order: the next second's time, the next value of a slow drift often came
    // right after the last one when it was first stored. Those few ids sit side by side in
    // memory, whereas the hash's slot is a random place in a large table.
    const std::size_t end = std::min<std::size_t>(m_pool.size(), std::size_t{last} + 1 + kNearIds);
    // Only ids from last + 1 up to kNearIds further, and below the pool size, are scanned before
    // falling back to the pool's own lookup.
    for (std::size_t id = std::size_t{last} + 1; id < end; ++id) {
        if (m_pool.text(static_cast<std::uint32_t>(id)) == text) {
            return static_cast<std::uint32_t>(id);
        }
    }
    return m_pool.intern(text);
}

void LogTable::appendRow(const LogRecordView& record, std::optional<std::int64_t> stamp,
                         std::uint16_t range) {
    static_assert(sizeof(Row) == 28, "ten million rows must fit: a row keeps to 28 bytes");
    Row& row = nextRow();
    const std::size_t chunk = m_rowCount >> kChunkShift;
    // Room first: a failed allocation leaves the table as it was.
    const std::size_t at = m_rowCount & (kChunkRows - 1);
    if (stamp) m_stampChunks[chunk].makeRoom(at, *stamp);
    std::uint8_t nulls = 0;
    row.state = record.RowState;
    row.no = record.No.value_or(0);
    if (!record.No) nulls |= nullBit(LogField::No);
    for (std::size_t slot = 0; slot < record.texts.size(); ++slot) {
        const auto& text = record.texts[slot];
        if (text) {
            const std::string_view value = cut(*text);
            std::uint32_t& last = m_lastTextId[slot];
            // When the slot's previous text repeats, for example the unit of each reading, its id
            // is reused without any search; the size check covers a pool that was emptied since.
            if (last >= m_pool.size() || m_pool.text(last) != value)
                last = textIdAfter(last, value);
            row.text[slot] = last;
        } else {
            row.text[slot] = 0;
            nulls |= nullBit(kLogFields[slot + 1]);
        }
    }
    if (record.NVal && !m_nvalStored) {
        // Rows stored before the first NVal get 0 here, and their null bits mark them as absent.
        m_nval.resize(m_rowCount, 0);  // may throw: the column counts as stored only after it
        m_nvalStored = true;
    }
    if (m_nvalStored) m_nval.push_back(record.NVal.value_or(0));
    if (!record.NVal) nulls |= nullBit(LogField::NVal);
    row.range = range;
    if (stamp) {
        m_stampChunks[chunk].put(at, *stamp);
    } else {
        nulls |= kNoDateTime;
    }
    row.nulls = nulls;
    ++m_rowCount;
}

void LogTable::append(const LogRecord& record, RowOrigin origin) {
    LogRecordView view;
    view.No = record.No;
    view.NVal = record.NVal;
    view.RowState = record.RowState;
    for (std::size_t slot = 0; slot < view.texts.size(); ++slot) {
        if (const auto& text = record.text(kLogFields[slot + 1])) view.texts[slot] = *text;
    }
    // Range id 0 means no range mode.
    const std::uint16_t range = record.rangeMode ? rangeModeIdOf(*record.rangeMode) : 0;
    appendRow(view, record.dateTimeUtcMs, range);
    // Only readings count as unsaved; other origins add rows without raising the count.
    if (origin == RowOrigin::Reading) ++m_unsavedReadings;
    if (m_updateDepth == 0) notifyAppended();
}

void LogTable::append(const LogRecordView& record) {
    appendRow(record, std::nullopt, 0);
    if (m_updateDepth == 0) notifyAppended();
}

void LogTable::appendMoved(LogTable& other) {
    if (&other == this) return;
    const std::size_t before = m_rowCount;
    try {
        // Where other's texts and range modes are found here.
        std::vector<std::uint32_t> textIds(other.m_pool.size());
        for (std::size_t id = 0; id < textIds.size(); ++id)
            textIds[id] = m_pool.intern(other.m_pool.text(static_cast<std::uint32_t>(id)));
        // Slot 0 stays 0, so a row without a range keeps none after the remap.
        std::vector<std::uint16_t> rangeIds(other.m_rangeModes.size() + 1, 0);
        for (std::size_t i = 0; i < other.m_rangeModes.size(); ++i)
            rangeIds[i + 1] = rangeModeIdOf(other.m_rangeModes[i]);
        if (other.m_nvalStored && !m_nvalStored) {
            m_nval.resize(m_rowCount, 0);
            m_nvalStored = true;
        }
        if (m_nvalStored) m_nval.reserve(m_rowCount + other.m_rowCount);
        for (std::size_t from = 0; from < other.m_rowCount; ++from) {
            const std::size_t fromChunk = from >> kChunkShift;
            const std::size_t fromIndex = from & (kChunkRows - 1);
            Row row = other.m_chunks[fromChunk][fromIndex];
            for (std::size_t slot = 0; slot < 5; ++slot) {
                // Null slots keep id 0 unmapped, since their id names no text of other.
                if ((row.nulls & nullBit(kLogFields[slot + 1])) == 0) {
                    row.text[slot] = textIds[row.text[slot]];
                }
            }
            row.range = rangeIds[row.range];
            const bool stamped = (row.nulls & kNoDateTime) == 0;
            nextRow() = row;
            const std::size_t chunk = m_rowCount >> kChunkShift;
            if (stamped) {
                const std::int64_t stamp = other.m_stampChunks[fromChunk].at(fromIndex);
                StampChunk& stamps = m_stampChunks[chunk];
                stamps.makeRoom(m_rowCount & (kChunkRows - 1), stamp);
                stamps.put(m_rowCount & (kChunkRows - 1), stamp);
            }
            if (m_nvalStored) m_nval.push_back(other.m_nvalStored ? other.m_nval[from] : 0);
            ++m_rowCount;
            // Once the last row of a source chunk is copied, that chunk is freed, so the move
            // needs about one chunk more memory than the rows hold.
            if (fromIndex == kChunkRows - 1) {
                other.m_chunks[fromChunk].reset();
                other.m_stampChunks[fromChunk] = StampChunk{};
            }
        }
    } catch (...) {
        // On failure this table drops the rows copied so far, and other is emptied on both paths.
        truncate(before);
        other.clear();
        throw;
    }
    m_unsavedReadings += other.m_unsavedReadings;
    other.clear();
    if (m_updateDepth == 0) notifyAppended();
}

void LogTable::truncate(std::size_t rows) {
    m_rowCount = rows;
    // Rounds up: kChunkRows + 1 rows keep two chunks.
    const std::size_t chunks = (rows + kChunkRows - 1) >> kChunkShift;
    m_chunks.resize(chunks);
    m_stampChunks.resize(chunks);
    if (m_nvalStored && m_nval.size() > rows) m_nval.resize(rows);
}

std::uint16_t LogTable::rangeModeIdOf(std::string_view text) {
    const std::string_view value = cut(text);
    for (std::size_t i = 0; i < m_rangeModes.size(); ++i) {
        // Ids start at 1, so index 0 of the list has id 1.
        if (m_rangeModes[i] == value) return static_cast<std::uint16_t>(i + 1);
    }
    // The meter has two; a flood of others is not kept rather than slowing every append.
    if (m_rangeModes.size() >= kMaxRangeModes) return 0;
    m_rangeModes.emplace_back(value);
    return static_cast<std::uint16_t>(m_rangeModes.size());
}

void LogTable::notifyAppended() {
    // Reports exactly the rows appended since the last report; three appends to a 5-row table
    // inside one update give a single rowsAppended(5, 3).
    const std::size_t first = m_unreportedFrom;
    m_unreportedFrom = m_rowCount;
    if (first == m_rowCount) return;
    for (const auto& [id, observer] : m_observers) {
        if (observer.rowsAppended) observer.rowsAppended(first, m_rowCount - first);
    }
}

void LogTable::clear() {
    m_chunks.clear();
    m_stampChunks.clear();
    m_rowCount = 0;
    m_pool.clear();
    m_nval.clear();
    m_nvalStored = false;
    m_rangeModes.clear();
    m_givenChanges.clear();
    m_derivedFrom = 0;
    m_unsavedReadings = 0;
    m_unreportedFrom = 0;
    // The generation counter rises on each clear or replace.
    ++m_generation;
    for (const auto& [id, observer] : m_observers) {
        if (observer.reset) observer.reset();
    }
}

void LogTable::replaceContent(LogTable& other) {
    if (&other == this) return;
    std::swap(m_chunks, other.m_chunks);
    std::swap(m_stampChunks, other.m_stampChunks);
    std::swap(m_rowCount, other.m_rowCount);
    std::swap(m_pool, other.m_pool);
    std::swap(m_lastTextId, other.m_lastTextId);
    std::swap(m_nval, other.m_nval);
    std::swap(m_nvalStored, other.m_nvalStored);
    std::swap(m_rangeModes, other.m_rangeModes);
    std::swap(m_givenChanges, other.m_givenChanges);
    std::swap(m_derivedFrom, other.m_derivedFrom);
    std::swap(m_unsavedReadings, other.m_unsavedReadings);
    other.clear();
    // The swapped-in rows are announced through reset, not through rowsAppended.
    m_unreportedFrom = m_rowCount;
    ++m_generation;
    for (const auto& [id, observer] : m_observers) {
        if (observer.reset) observer.reset();
    }
}

void LogTable::replaceChangeList(std::vector<ChangeTriple> list) {
    m_givenChanges = std::move(list);
    // Rows appended from now on each count as an inserted change after the given list.
    m_derivedFrom = m_rowCount;
}

std::string LogTable::displayText(std::size_t row, LogField field) const {
    if (isIntegerField(field)) {
        const auto value = integer(row, field);
        return value ? std::to_string(*value) : std::string();
    }
    return std::string(text(row, field).value_or(std::string_view()));
}

LogRecord LogTable::record(std::size_t row) const {
    LogRecord result;
    result.RowState = rowState(row);
    result.dateTimeUtcMs = dateTimeUtcMs(row);
    if (const auto range = rangeMode(row)) result.rangeMode = std::string(*range);
    for (const LogField field : kLogFields) {
        if (isIntegerField(field)) {
            result.integer(field) = integer(row, field);
        } else if (const auto value = text(row, field)) {
            result.text(field) = std::string(*value);
        }
    }
    return result;
}

std::size_t LogTable::changeCount() const {
    // For example, with 2 given changes, m_derivedFrom 10 and 13 rows, the count is 5.
    return m_givenChanges.size() + (m_rowCount - m_derivedFrom);
}

ChangeTriple LogTable::change(std::size_t index) const {
    assert(index < changeCount());
    if (index < m_givenChanges.size()) return m_givenChanges[index];
    const std::size_t row = m_derivedFrom + (index - m_givenChanges.size());
    // Continuing that example, index 3 is row 11, reported 1-based as {12, 0, kRowStateInserted}.
    return {static_cast<std::uint32_t>(row + 1), 0, kRowStateInserted};
}

std::vector<ChangeTriple> LogTable::changeList() const {
    std::vector<ChangeTriple> list;
    list.reserve(changeCount());
    for (std::size_t i = 0; i < changeCount(); ++i)
        list.push_back(change(i));
    return list;
}

LogTable::ObserverId LogTable::addObserver(LogTableObserver observer) {
    // Ids come from a counter, so removing one observer leaves the others' ids unchanged.
    const ObserverId id = m_nextObserverId++;
    m_observers.emplace_back(id, std::move(observer));
    return id;
}

void LogTable::removeObserver(ObserverId id) {
    std::erase_if(m_observers, [id](const auto& entry) { return entry.first == id; });
}

void LogTable::beginUpdate() {
    ++m_updateDepth;
}

void LogTable::endUpdate() {
    assert(m_updateDepth > 0);
    // Only the outermost endUpdate reports, once, for every row appended while any update was
    // open.
    if (--m_updateDepth == 0) notifyAppended();
}
