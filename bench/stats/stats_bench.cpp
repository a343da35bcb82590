#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "log/log_table.h"
#include "stats/log_statistics.h"
#include "stats/table_statistics.h"

namespace {

void putTwoDigits(std::string& text, std::size_t at, int value) {
    text[at] = static_cast<char>('0' + value / 10);
    text[at + 1] = static_cast<char>('0' + value % 10);
}

// A typical logged row: the value walks through a few thousand readings, one in seven is judged
// Fail, one in a thousand is an overload, and the function changes every 5000 rows, so that
// runs and totals both grow.
void typicalRow(std::int32_t i, LogRecord& r) {
    if (!r.Time) {
        r.Time = "10:00:00";
        r.Value = "00.00";
        r.Unit = "V";
        r.rangeMode = "AUTO";
    }
    if (i % 1000 == 999) {
        r.Value = "0.L";
    } else {
        if (r.Value->size() != 5) r.Value = "00.00";
        putTwoDigits(*r.Value, 0, i % 6000 / 100);
        putTwoDigits(*r.Value, 3, i % 100);
    }
    r.DcAc = i / 5000 % 2 == 0 ? "DC" : "AC";
    r.No = i + 1;
    r.Auto = i % 7 == 0 ? "Fail" : "pass";
    r.dateTimeUtcMs = std::int64_t{1'796'860'800'000} + std::int64_t{i} * 400;
}

void fillTable(LogTable& table, std::int32_t rows, std::int32_t from = 0) {
    LogRecord r;
    for (std::int32_t i = from; i < from + rows; ++i) {
        typicalRow(i, r);
        table.append(r, RowOrigin::Reading);
    }
}

// The statistics' own cost per row: rows already in the table are added one at a time, as the
// follower does on each append.
void BM_StatisticsPerRow(benchmark::State& state) {
    constexpr std::int32_t kRows = 1 << 20;
    LogTable table;
    fillTable(table, kRows);
    LogStatistics statistics;
    std::size_t row = 0;
    for (auto _ : state) {
        statistics.addRows(table, row, row + 1);
        if (++row == kRows) row = 0;
    }
    benchmark::DoNotOptimize(statistics.totals().data());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StatisticsPerRow);

// An append as the window makes it, with and without the statistics following the table, on a
// table of 0 and of 1,000,000 rows: the statistics add a constant, whatever the log's length.
void BM_AppendRow(benchmark::State& state) {
    const auto before = static_cast<std::int32_t>(state.range(0));
    const bool follow = state.range(1) != 0;
    constexpr std::int32_t kBatch = 100'000;
    LogRecord r;
    std::int64_t appended = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto table = std::make_unique<LogTable>();
        fillTable(*table, before);
        auto statistics = follow ? std::make_unique<TableStatistics>(*table) : nullptr;
        state.ResumeTiming();
        for (std::int32_t i = before; i < before + kBatch; ++i) {
            typicalRow(i, r);
            table->append(r, RowOrigin::Reading);
        }
        appended += kBatch;
        state.PauseTiming();
        statistics.reset();
        table.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(appended);
}
BENCHMARK(BM_AppendRow)
    ->ArgNames({"rows", "statistics"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1'000'000, 0})
    ->Args({1'000'000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The statistics of a loaded log of 10,000,000 rows, in one pass.
void BM_StatisticsOfLoadedLog10M(benchmark::State& state) {
    LogTable table;
    fillTable(table, 10'000'000);
    for (auto _ : state) {
        LogStatistics statistics;
        computeStatistics(table, statistics);
        benchmark::DoNotOptimize(statistics.totals().data());
    }
    state.SetItemsProcessed(state.iterations() * 10'000'000);
}
BENCHMARK(BM_StatisticsOfLoadedLog10M)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
