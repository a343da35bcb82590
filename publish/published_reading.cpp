/*
 * Turns rows of a LogTable into PublishedReadings and formats UTC times. reading() first calls
 * extend() to catch up with texts added to the table's pool, or to drop every cache when the
 * table's generation has changed. It then looks the row's texts up by pool id in caches that hold,
 * per text, its UTF-8 form and unit meaning, and per value text its SI decimal and overload flag,
 * so each distinct text is prepared once. It also gives rows met in order within one millisecond
 * increasing nanosecond times. appendUtcTime writes a millisecond count as ISO 8601 UTC.
 */
#include "publish/published_reading.h"

#include <algorithm>

#include "files/code_page.h"
#include "files/si_value.h"
#include "log/clock.h"

// A changed generation means pool ids no longer name the same texts, so all cached texts, values
// and the timing run are dropped; m_used skips this on the first call, when the caches are still
// empty.
void PublishedRows::extend(const LogTable& table) {
    if (m_used && m_generation != table.generation()) {
        m_lastRow.reset();
        m_texts.clear();
        m_values.clear();
        m_withoutValue = {};
    }
    m_used = true;
    m_generation = table.generation();
    // Only ids past the cached count are prepared, so within one generation the pool is taken to
    // grow only at its end.
    for (std::size_t id = m_texts.size(); id < table.pooledTextCount(); ++id) {
        const std::string_view raw = table.pooledText(static_cast<std::uint32_t>(id));
        Text text;
        text.utf8 = cp1252ToUtf8(raw);
        if (const auto meaning = unitMeaning(raw)) {
            text.isUnit = true;
            text.baseUnit = meaning->baseUnit;
            text.displayUnit = meaning->displayUnit;
            text.exponent = meaning->exponent;
        }
        m_texts.push_back(std::move(text));
    }
    // Kept as long as m_texts so any value id can index it; new entries start with known false.
    m_values.resize(m_texts.size());
}

std::optional<std::string_view> PublishedRows::text(std::optional<std::uint32_t> id) const {
    if (!id) return std::nullopt;
    return std::string_view(m_texts[*id].utf8);
}

// One cached result per value text, tagged with the unit id it was computed for; the same text met
// with another unit is computed again and overwrites it. A row with no Value text uses the single
// m_withoutValue slot.
const PublishedRows::Value& PublishedRows::value(const LogTable& table,
                                                 std::optional<std::uint32_t> valueId,
                                                 std::optional<std::uint32_t> unitId) {
    Value& value = valueId ? m_values[*valueId] : m_withoutValue;
    if (value.known && value.unitId == unitId) return value;
    value.known = true;
    value.unitId = unitId;
    const std::string_view valueText = valueId ? table.pooledText(*valueId) : std::string_view();
    value.overload = isOverloadText(valueText);
    value.si.reset();
    // A field without value is a reading without unit, as the CSV export takes it.
    const bool knownUnit = !unitId || m_texts[*unitId].isUnit;
    // A unit text that is not a known unit leaves si empty, so the reading has no value, while
    // display and displayUnit still carry the texts.
    if (knownUnit && !value.overload) {
        value.si = scaledDecimalText(valueText, unitId ? m_texts[*unitId].exponent : 0);
    }
    return value;
}

PublishedReading PublishedRows::reading(const LogTable& table, std::size_t row) {
    extend(table);
    PublishedReading reading;
    reading.utcMs = table.dateTimeUtcMs(row);
    if (reading.utcMs) {
        // The run goes on only for the row right after the last timed row with the same
        // millisecond: rows 10, 11, 12 at ms 1000 get 1000·10^6 plus 0, 1 and 2 ns; a row 14 after
        // them starts again at plus 0.
        const bool follows = m_lastRow && *m_lastRow + 1 == row && m_lastMs == *reading.utcMs;
        m_sameMs = follows ? m_sameMs + 1 : 0;
        // Past 999,999 rows in one millisecond the times would spill into the next; rows that
        // fast do not come from a meter.
        reading.utcNs = *reading.utcMs * 1'000'000 + std::min<std::int64_t>(m_sameMs, 999'999);
        m_lastRow = row;
        m_lastMs = *reading.utcMs;
    } else {
        // A row without date-time breaks the run, so the next timed row starts at plus 0.
        m_lastRow.reset();
    }
    if (const auto time = text(table.textId(row, LogField::Time))) reading.timeText = *time;
    reading.no = table.No(row);
    reading.function = text(table.textId(row, LogField::DcAc));
    const auto valueId = table.textId(row, LogField::Value);
    const auto unitId = table.textId(row, LogField::Unit);
    const Value& value = this->value(table, valueId, unitId);
    reading.overload = value.overload;
    if (value.si) reading.value = *value.si;
    reading.display = text(valueId);
    // A unit text that is not a known unit leaves unit empty and shows its own UTF-8 text as the
    // display unit.
    if (!unitId) {
        reading.unit = {};
        reading.displayUnit = {};
    } else if (m_texts[*unitId].isUnit) {
        reading.unit = m_texts[*unitId].baseUnit;
        reading.displayUnit = m_texts[*unitId].displayUnit;
    } else {
        reading.displayUnit = m_texts[*unitId].utf8;
    }
    reading.judge = text(table.textId(row, LogField::Auto));
    return reading;
}

namespace {

// Writes the lowest `width` decimal digits of a non-negative value, zero-padded from the right
// end: 7 with width 2 gives "07"; higher digits are dropped.
void appendDigits(std::string& out, std::int64_t value, int width) {
    char digits[24];
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out.append(digits, static_cast<std::size_t>(width));
}

}  // namespace

void appendUtcTime(std::int64_t utcMs, std::string& out) {
    // Days since 1970 to a civil date (proleptic Gregorian), after H. Hinnant's algorithm.
    const std::int64_t days = floorDiv(utcMs, 86'400'000);
    // With floor division, -1 ms gives days -1 and intoDay 86,399,999, which prints as
    // 1969-12-31T23:59:59.999Z.
    const std::int64_t intoDay = utcMs - days * 86'400'000;
    // z counts days from 0000-03-01 so that a leap day ends each computed year; era is a 400-year
    // block of 146097 days, yoe the year within it, doy the day of a year that begins in March and
    // mp the month from March. For 0 ms: doe 135080, yoe 369, doy 306, mp 10, so day 1, month 1
    // and year 369 + 1600 + 1 = 1970.
    const std::int64_t z = days + 719468;
    const std::int64_t era = floorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    // mp 10 and 11 are January and February, which belong to the next civil year, hence the added
    // 1 in year.
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    // Year 10000 gives "+10000" and year -1 gives "-00001".
    if (year >= 0 && year <= 9999) {
        appendDigits(out, year, 4);
    } else {
        // ISO 8601's expanded years: a sign and at least five digits.
        out.push_back(year < 0 ? '-' : '+');
        const std::int64_t magnitude = year < 0 ? -year : year;
        std::string digits = std::to_string(magnitude);
        if (digits.size() < 5) digits.insert(0, 5 - digits.size(), '0');
        out += digits;
    }
    out.push_back('-');
    appendDigits(out, month, 2);
    out.push_back('-');
    appendDigits(out, day, 2);
    out.push_back('T');
    // intoDay lies in 0 to 86,399,999, so hours run 0 to 23 and each part fits its width.
    appendDigits(out, intoDay / 3'600'000, 2);
    out.push_back(':');
    appendDigits(out, intoDay / 60'000 % 60, 2);
    out.push_back(':');
    appendDigits(out, intoDay / 1000 % 60, 2);
    out.push_back('.');
    appendDigits(out, intoDay % 1000, 3);
    out.push_back('Z');
}
