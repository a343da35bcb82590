#pragma once

#include <string>
#include <vector>

#include "stats/log_statistics.h"

/// A number as the statistics show it: up to six significant digits, "." as separator, no
/// exponent between 1e-6 and 1e9 ("4.98", "0.00498", "4700", "-12.5").
std::string statisticsNumber(double value);

/// The cells of one series, in the order of statisticsHeadings(): what ("run 3" or "all"),
/// function, unit, rows, n, min, max, mean, sd, first, last, slope/min, overloads, pass, Fail,
/// yield %. A cell without value is "".
std::vector<std::string> statisticsHeadings();
std::vector<std::string> statisticsCells(const SeriesStatistics& series, const std::string& what);

/// Every series of `statistics` as rows of cells: the whole-log series first ("all"), then the
/// runs kept ("run 1", "run 2", ..., numbered from the first run of the log).
std::vector<std::vector<std::string>> statisticsRows(const LogStatistics& statistics);

/// The rows under their headings, columns padded with blanks to line up (texts are UTF-8; a
/// character counts one column), two blanks between columns, "\n" after every line.
std::string statisticsTable(const LogStatistics& statistics);
/// The same rows as TAB-separated text with "\n" line ends, for the clipboard.
std::string statisticsTabText(const LogStatistics& statistics);
/// The statistics as one JSON object (UTF-8): {"rows":N,"totals":[...],"first_run":F,
/// "runs":[...]} (the runs kept, the first of them run F, counted from 1), each
/// series an object with the keys function, unit, first_row, last_row, rows, n, min, max, mean,
/// sd, first, last, slope_per_minute, overloads, pass, fail, yield_percent (null where none).
std::string statisticsJson(const LogStatistics& statistics);

/// The short form of one series for a status bar:
/// "n 1234  min 4.98  mean 5.01  max 5.21 V  yield 99.2 %"; min, mean and max only when the
/// series has values, the yield only when rows were judged.
std::string statisticsShortForm(const SeriesStatistics& series);
