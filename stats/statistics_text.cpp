/*
 * Turns log statistics into text: one number format, one row of sixteen cells per series, and from
 * those rows an aligned table or TAB-separated text, plus JSON and a short status line.
 * statisticsRows puts the whole-log series first and numbers the runs from the log's first run
 * number. statisticsTable and statisticsTabText put statisticsHeadings() above those rows, so
 * headings and cells must keep the same order and count. JSON is built from each series directly,
 * not from the cells, keeping full precision and writing null where a cell would be empty.
 */
#include "stats/statistics_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>

#include "decode/json_text.h"

namespace {

// Counts the bytes that lack the UTF-8 continuation pattern 10xxxxxx, that is the code points, so
// "Ω" takes one column and "°C" two.
std::size_t columnsOf(std::string_view utf8) {
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string optionalNumber(const std::optional<double>& value) {
    return value ? statisticsNumber(*value) : std::string();
}

std::string percent(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// JSON has no NaN or infinity, so those and a missing value become null; std::to_chars writes the
// shortest text that reads back to the same double and no terminator, hence the append up to
// result.ptr.
void appendJsonNumber(const std::optional<double>& value, std::string& out) {
    if (!value || !std::isfinite(*value)) {
        out += "null";
        return;
    }
    char text[40];
    const auto result = std::to_chars(text, text + sizeof text, *value);
    out.append(text, result.ptr);
}

void appendJsonSeries(const SeriesStatistics& s, std::string& out) {
    // min, max, mean, first and last stay 0 in a series without values, so they and the sd become
    // null there rather than a misleading 0; the slope and the yield carry their own optional.
    const bool values = s.count > 0;
    const auto valueOrNull = [values](double v) {
        return values ? std::optional(v) : std::nullopt;
    };
    out += "{\"function\":";
    appendJsonText(s.function, out);
    out += ",\"unit\":";
    appendJsonText(s.unit, out);
    // Rows are stored from 0 but shown from 1: a series on stored rows 0 to 9 writes first_row 1
    // and last_row 10.
    const std::pair<const char*, std::size_t> counts[] = {{"first_row", s.firstRow + 1},
                                                          {"last_row", s.lastRow + 1},
                                                          {"rows", s.rows},
                                                          {"n", s.count}};
    for (const auto& [key, number] : counts) {
        out += ",\"";
        out += key;
        out += "\":" + std::to_string(number);
    }
    const std::pair<const char*, std::optional<double>> numbers[] = {
        {"min", valueOrNull(s.min)},
        {"max", valueOrNull(s.max)},
        {"mean", valueOrNull(s.mean)},
        {"sd", valueOrNull(s.standardDeviation())},
        {"first", valueOrNull(s.first)},
        {"last", valueOrNull(s.last)},
        {"slope_per_minute", s.slopePerMinute()}};
    for (const auto& [key, number] : numbers) {
        out += ",\"";
        out += key;
        out += "\":";
        appendJsonNumber(number, out);
    }
    const std::pair<const char*, std::size_t> verdicts[] = {
        {"overloads", s.overloads}, {"pass", s.pass}, {"fail", s.fail}};
    for (const auto& [key, number] : verdicts) {
        out += ",\"";
        out += key;
        out += "\":" + std::to_string(number);
    }
    out += ",\"yield_percent\":";
    appendJsonNumber(s.yieldPercent(), out);
    out.push_back('}');
}

}  // namespace

std::string statisticsNumber(double value) {
    // value != value holds only for NaN; the remaining non-finite values are the two infinities.
    if (!std::isfinite(value)) return value != value ? "nan" : value > 0 ? "inf" : "-inf";
    // Also catches -0.0, which compares equal to 0.0, and keeps zero away from the log10 below.
    if (value == 0.0) return "0";
    char text[40];
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e-6 && magnitude < 1e9) {
        // Six significant digits as a plain decimal, trailing zeros dropped.
        const int integerDigits = static_cast<int>(std::floor(std::log10(magnitude))) + 1;
        // Example: 4.98 has log10 0.697, so 1 integer digit and 5 decimals, printing "4.98000";
        // 0.00498 gets -2 integer digits and 8 decimals; values with seven or more integer digits
        // get no decimals.
        const int decimals = std::clamp(6 - integerDigits, 0, 12);
        std::snprintf(text, sizeof text, "%.*f", decimals, value);
        std::string out(text);
        // Zeros are stripped only after a point, so 1000000 printed with 0 decimals stays
        // "1000000" instead of shrinking to "1", while "4700.00" becomes "4700".
        if (out.find('.') != std::string::npos) {
            while (out.back() == '0')
                out.pop_back();
            if (out.back() == '.') out.pop_back();
        }
        // A small negative value that rounds to zero at the chosen decimals prints as "-0".
        if (out == "-0") out = "0";
        return out;
    }
    // Outside the plain range %.6g uses an exponent, 1.5e9 giving "1.5e+09".
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

std::vector<std::string> statisticsHeadings() {
    return {"",   "function", "unit", "rows",      "n",         "min",  "max",  "mean",
            "sd", "first",    "last", "slope/min", "overloads", "pass", "Fail", "yield %"};
}

std::vector<std::string> statisticsCells(const SeriesStatistics& s, const std::string& what) {
    // Without values the value cells are "" instead of the stored 0s, while the counts always
    // show.
    const bool values = s.count > 0;
    const auto value = [values](double v) { return values ? statisticsNumber(v) : std::string(); };
    const auto yield = s.yieldPercent();
    return {what,
            s.function,
            s.unit,
            std::to_string(s.rows),
            std::to_string(s.count),
            value(s.min),
            value(s.max),
            value(s.mean),
            value(s.standardDeviation()),
            value(s.first),
            value(s.last),
            optionalNumber(s.slopePerMinute()),
            std::to_string(s.overloads),
            std::to_string(s.pass),
            std::to_string(s.fail),
            yield ? percent(*yield) : std::string()};
}

std::vector<std::vector<std::string>> statisticsRows(const LogStatistics& statistics) {
    std::vector<std::vector<std::string>> rows;
    rows.reserve(statistics.totals().size() + statistics.runs().size());
    for (const SeriesStatistics& total : statistics.totals())
        rows.push_back(statisticsCells(total, "all"));
    // Runs are numbered from the log's first run number, one up per run kept.
    std::size_t number = statistics.firstRunNumber();
    for (const SeriesStatistics& run : statistics.runs())
        rows.push_back(statisticsCells(run, "run " + std::to_string(number++)));
    return rows;
}

std::string statisticsTable(const LogStatistics& statistics) {
    std::vector<std::vector<std::string>> rows = statisticsRows(statistics);
    rows.insert(rows.begin(), statisticsHeadings());
    // Widths are sized from the heading row, so every cell row must have as many cells.
    std::vector<std::size_t> widths(rows.front().size(), 0);
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], columnsOf(row[c]));
    }
    std::string out;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c > 0) line += "  ";
            const std::size_t pad = widths[c] - columnsOf(row[c]);
            // Texts (the first three columns) to the left, numbers to the right.
            if (c < 3) {
                line += row[c];
                line.append(pad, ' ');
            } else {
                line.append(pad, ' ');
                line += row[c];
            }
        }
        // A row ending in empty right-aligned cells, such as a series with no judged rows, would
        // end in padding; it is cut.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out += line;
        out.push_back('\n');
    }
    return out;
}

std::string statisticsTabText(const LogStatistics& statistics) {
    std::vector<std::vector<std::string>> rows = statisticsRows(statistics);
    rows.insert(rows.begin(), statisticsHeadings());
    std::string out;
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c > 0) out.push_back('\t');
            out += row[c];
        }
        out.push_back('\n');
    }
    return out;
}

std::string statisticsJson(const LogStatistics& statistics) {
    std::string out = "{\"rows\":" + std::to_string(statistics.rowCount()) + ",\"totals\":[";
    // first suppresses the comma before the first element of each array; it is reset for the runs.
    bool first = true;
    for (const SeriesStatistics& total : statistics.totals()) {
        if (!first) out.push_back(',');
        first = false;
        appendJsonSeries(total, out);
    }
    out += "],\"first_run\":" + std::to_string(statistics.firstRunNumber()) + ",\"runs\":[";
    first = true;
    for (const SeriesStatistics& run : statistics.runs()) {
        if (!first) out.push_back(',');
        first = false;
        appendJsonSeries(run, out);
    }
    out += "]}";
    return out;
}

std::string statisticsShortForm(const SeriesStatistics& s) {
    std::string out = "n " + std::to_string(s.count);
    // An empty series gives just "n 0", plus the yield if rows were judged; the unit follows max
    // only.
    if (s.count > 0) {
        out += "  min " + statisticsNumber(s.min);
        out += "  mean " + statisticsNumber(s.mean);
        out += "  max " + statisticsNumber(s.max);
        if (!s.unit.empty()) out += " " + s.unit;
    }
    if (const auto yield = s.yieldPercent()) out += "  yield " + percent(*yield) + " %";
    return out;
}
