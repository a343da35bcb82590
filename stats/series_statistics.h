#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

/// The statistics of a series of log rows that share a function and an SI unit: a run of
/// consecutive rows, or every such row of the log. Values are in the SI unit, parsed from the
/// exact decimal the CSV export writes (4.700 kΩ is 4700); an overload and a row whose value or
/// unit is not one a reading has count as rows without value.
struct SeriesStatistics {
    std::string function;  ///< the DC/AC text, UTF-8
    std::string unit;      ///< "V", "A", "Ω", "F", "Hz", "°C", "°F", "%" or "" (none or unknown)
    std::size_t firstRow = 0;  ///< the first row of the series, from 0
    std::size_t lastRow = 0;   ///< the last row of the series, from 0

    std::size_t rows = 0;       ///< every row of the series
    std::size_t count = 0;      ///< rows with a value
    std::size_t overloads = 0;  ///< rows whose value is an overload ("0.L")
    std::size_t pass = 0;       ///< rows judged "pass"
    std::size_t fail = 0;       ///< rows judged "Fail"
    double min = 0.0;           ///< valid when count > 0
    double max = 0.0;
    double mean = 0.0;
    double first = 0.0;  ///< the first value, valid when count > 0
    double last = 0.0;

    /// Adds one row. value: std::nullopt for a row without value. judge: +1 pass, -1 Fail,
    /// 0 neither. utcMs: the row's date-time, if it has one. Constant time.
    void add(std::optional<double> value, bool overload, int judge,
             std::optional<std::int64_t> utcMs);

    /// The sample standard deviation (n - 1), 0 below two values.
    double standardDeviation() const;
    /// The least-squares slope of the values over their date-times, in SI units per minute;
    /// std::nullopt below two dated values or when they all share one moment.
    std::optional<double> slopePerMinute() const;
    /// pass / (pass + Fail) in percent; std::nullopt when no row was judged.
    std::optional<double> yieldPercent() const;

private:
    // Welford's running sums: m2 of the values; for the slope, the dated values' own means and
    // co-moments, with times in minutes after the first dated value.
    double m_m2 = 0.0;
    std::size_t m_timed = 0;
    std::int64_t m_t0 = 0;
    double m_tMean = 0.0;
    double m_vMean = 0.0;
    double m_ctv = 0.0;
    double m_ctt = 0.0;
};
