/*
 * Builds statistics for each run and for the whole log from a log table's rows. addRows reads each
 * row's pooled text ids and looks up what each text means through info, which caches by pool id.
 * It then forms a Key from function and SI unit and adds the row's value, overload and verdict
 * both to the current run and to the total for that key. A new run starts whenever the key
 * changes; totals are found through m_totalIndex and kept in the order they first appear.
 */
#include "stats/log_statistics.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "files/code_page.h"
#include "files/si_value.h"
#include "log/log_table.h"

namespace {

// Key::unit indexes this list, and totals take their unit names from it; a base unit missing from
// it gets -1.
constexpr std::string_view kSiUnits[] = {"V", "A", "\u03A9", "F", "Hz", "\u00B0C", "\u00B0F", "%"};

std::int8_t siUnitIndex(std::string_view baseUnit) {
    for (std::size_t i = 0; i < std::size(kSiUnits); ++i) {
        if (kSiUnits[i] == baseUnit) return static_cast<std::int8_t>(i);
    }
    return -1;
}

}  // namespace

// What a pooled text means in each field it can stand in; worked out when first needed.
struct LogStatistics::TextInfo {
    bool known = false;
    bool overload = false;
    std::int8_t judge = 0;          // as Auto text: +1 "pass", -1 "Fail"
    bool isUnit = false;            // as Unit text: one a reading has ("" among them)
    std::int8_t unit = -1;          // as Unit text: index of its SI unit, -1 for none
    std::int8_t exponent = 0;       // as Unit text: the prefix
    std::int8_t valueExponent = 0;  // as Value text: the exponent `value` was scaled with
    bool valueKnown = false;
    std::optional<double> value;
};

LogStatistics::LogStatistics() = default;
LogStatistics::~LogStatistics() = default;

// When an id lies past the cache, the cache grows to the pool's current size, which covers texts
// added since the last call. Each text is classified once, on its first use.
LogStatistics::TextInfo& LogStatistics::info(const LogTable& table, std::uint32_t id) {
    if (id >= m_texts.size()) m_texts.resize(table.pooledTextCount());
    TextInfo& text = m_texts[id];
    if (!text.known) {
        const std::string_view bytes = table.pooledText(id);
        text.known = true;
        text.overload = isOverloadText(bytes);
        text.judge = bytes == "pass" ? 1 : bytes == "Fail" ? -1 : 0;
        // A text that unitMeaning does not know keeps isUnit false, and rows with it as their unit
        // get no value.
        if (const auto meaning = unitMeaning(bytes)) {
            text.isUnit = true;
            text.unit = siUnitIndex(meaning->baseUnit);
            text.exponent = static_cast<std::int8_t>(meaning->exponent);
        }
    }
    return text;
}

std::size_t LogStatistics::totalFor(const LogTable& table, Key key, std::uint32_t functionId) {
    // try_emplace stores the index the new total is about to get; a later lookup of the same key
    // returns that index and adds nothing.
    const auto [at, added] = m_totalIndex.try_emplace(key.packed(), m_totals.size());
    if (!added) return at->second;
    SeriesStatistics total;
    // Function 0 in the key means the row had no function, so that total keeps SeriesStatistics'
    // default function text.
    if (key.function != 0) total.function = cp1252ToUtf8(table.pooledText(functionId));
    if (key.unit >= 0) total.unit = std::string(kSiUnits[static_cast<std::size_t>(key.unit)]);
    m_totals.push_back(std::move(total));
    return m_totals.size() - 1;
}

void LogStatistics::addRows(const LogTable& table, std::size_t first, std::size_t last) {
    for (std::size_t row = first; row < last; ++row) {
        const auto functionId = table.textId(row, LogField::DcAc);
        const auto unitId = table.textId(row, LogField::Unit);
        const auto valueId = table.textId(row, LogField::Value);
        const auto judgeId = table.textId(row, LogField::Auto);

        std::int8_t unit = -1;
        std::int8_t exponent = 0;
        bool unitKnown = false;
        if (unitId) {
            const TextInfo& u = info(table, *unitId);
            unit = u.unit;
            exponent = u.exponent;
            unitKnown = u.isUnit;
        } else {
            unitKnown = true;  // a reading without unit: a plain number
        }
        bool overload = false;
        std::optional<double> value;
        if (valueId) {
            TextInfo& v = info(table, *valueId);
            overload = v.overload;
            if (unitKnown && !overload) {
                // The parsed number depends on the exponent the text was scaled with, so a Value
                // text is parsed again when it appears under a unit with a different prefix. The
                // number is kept only when from_chars consumes the whole scaled text.
                if (!v.valueKnown || v.valueExponent != exponent) {
                    v.valueKnown = true;
                    v.valueExponent = exponent;
                    v.value.reset();
                    if (const auto text = scaledDecimalText(table.pooledText(*valueId), exponent)) {
                        double parsed = 0.0;
                        const char* end = text->data() + text->size();
                        if (std::from_chars(text->data(), end, parsed).ptr == end) v.value = parsed;
                    }
                }
                value = v.value;
            }
        }
        const int judge = judgeId ? info(table, *judgeId).judge : 0;

        // The pool id is shifted up by one so that 0 can mean a row without function.
        const Key key{functionId ? *functionId + 1 : 0, unit};
        // A run ends whenever function or unit changes: rows in V, V, A, V make three runs but
        // only two totals.
        if (m_runs.empty() || !(key == m_runKey)) {
            m_runKey = key;
            m_runTotal = totalFor(table, key, functionId.value_or(0));
            SeriesStatistics run;
            run.function = m_totals[m_runTotal].function;
            run.unit = m_totals[m_runTotal].unit;
            run.firstRow = row;
            m_runs.push_back(std::move(run));
            // Beyond kMaxRuns the oldest run is dropped and counted, so firstRunNumber still gives
            // the kept runs their true numbers.
            if (m_runs.size() > kMaxRuns) {
                m_runs.pop_front();
                ++m_droppedRuns;
            }
        }
        const auto utcMs = table.dateTimeUtcMs(row);
        SeriesStatistics& run = m_runs.back();
        run.lastRow = row;
        run.add(value, overload, judge, utcMs);
        SeriesStatistics& total = m_totals[m_runTotal];
        // A total's firstRow is set by its first row, not when the total is created.
        if (total.rows == 0) total.firstRow = row;
        total.lastRow = row;
        total.add(value, overload, judge, utcMs);
    }
    // The guard makes last < first count nothing instead of wrapping the unsigned subtraction.
    m_rowCount += last > first ? last - first : 0;
}

void LogStatistics::clear() {
    m_texts.clear();
    m_runs.clear();
    m_droppedRuns = 0;
    m_totals.clear();
    m_totalIndex.clear();
    m_runKey = Key{};
    m_runTotal = 0;
    m_rowCount = 0;
}

// m_runTotal indexes the last row's total: addRows sets it whenever a run starts, and clear resets
// it together with the runs.
const SeriesStatistics* LogStatistics::currentTotal() const {
    return m_runs.empty() ? nullptr : &m_totals[m_runTotal];
}

// Clearing first drops the cached texts, so a different table can be passed in than the one used
// before.
void computeStatistics(const LogTable& table, LogStatistics& statistics) {
    statistics.clear();
    statistics.addRows(table, 0, table.rowCount());
}
