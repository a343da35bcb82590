// Publishing rates of `vxm90-cli publish` against real local servers, and the memory a
// publisher holds while its broker is away.
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/support/resident_memory.h"
#include "journal/journal_format.h"
#include "log/log_table.h"
#include "publish/mqtt_publisher.h"
#include "tests/publish/influx_test_support.h"
#include "tests/publish/mqtt_test_support.h"
#include "tests/publish/server_process.h"

namespace {

constexpr int kRows = 1'000'000;

struct Scratch {
    Scratch() {
        path = std::filesystem::temp_directory_path() /
               ("vxm_publish_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
    }
    ~Scratch() { std::filesystem::remove_all(path); }
    std::string file(const std::string& name) const { return (path / name).string(); }
    std::filesystem::path path;
};

// A journal of kRows readings as a long capture leaves it: a reading every 400 ms.
const std::string& journal() {
    static const Scratch scratch;
    static const std::string file = [] {
        LogTable table;
        const char* units[] = {"V", "mV", "k*", "A"};
        for (int i = 0; i < kRows; ++i) {
            LogRecord record;
            record.No = i + 1;
            record.Time = "10:15:30";
            record.DcAc = i % 2 ? "DC" : "AC";
            record.Value = std::to_string(1000 + i % 5000).insert(1, ".");
            record.Unit = units[i % 4];
            record.Auto = i % 9 ? "pass" : "Fail";
            record.dateTimeUtcMs = 1'796'916'276'250 + std::int64_t{i} * 400;
            table.append(record, RowOrigin::Reading);
        }
        std::string bytes(kJournalHeader);
        for (std::size_t row = 0; row < table.rowCount(); ++row)
            appendJournalLine(table, row, bytes);
        const std::string name = scratch.file("run.journal");
        std::ofstream(name, std::ios::binary) << bytes;
        return name;
    }();
    return file;
}

int runPublish(const Scratch& scratch, const std::string& where, const std::string& url) {
    ChildProcess publish;
    publish.start({VXM_CLI_PATH, "publish", journal(), where, url}, scratch.file("publish.log"),
                  false, {"XDG_STATE_HOME=" + scratch.file("state")});
    return publish.waitForExit(std::chrono::minutes(10));
}

void BM_PublishToMosquitto(benchmark::State& state) {
    Scratch scratch;
    journal();
    std::filesystem::create_directories(scratch.file("broker"));
    MosquittoBroker broker(scratch.file("broker"));
    if (!broker.start()) {
        state.SkipWithError("mosquitto did not start");
        return;
    }
    for (auto _ : state) {
        if (runPublish(scratch, "--mqtt", broker.url("bench")) != 0) {
            state.SkipWithError("publish failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    broker.stop();
}
BENCHMARK(BM_PublishToMosquitto)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_PublishToInfluxDB(benchmark::State& state) {
    Scratch scratch;
    journal();
    std::filesystem::create_directories(scratch.file("influx"));
    InfluxServer server(scratch.file("influx"));
    if (!server.start() || !server.query("CREATE DATABASE bench")) {
        state.SkipWithError("influxd did not start");
        return;
    }
    for (auto _ : state) {
        if (runPublish(scratch, "--influx", server.url("bench")) != 0) {
            state.SkipWithError("publish failed");
            return;
        }
    }
    state.counters["points_counted_back"] =
        static_cast<double>(server.count("SELECT count(overload) FROM vxm90", "bench"));
    state.SetItemsProcessed(state.iterations() * kRows);
    server.stop();
}
BENCHMARK(BM_PublishToInfluxDB)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// A broker that is down: what stays in memory is the queue's bound (plus one read chunk);
// everything else goes to the spill file.
void BM_QueueWhileTheBrokerIsDown(benchmark::State& state) {
    Scratch scratch;
    MqttLibrary library;
    MqttEndpoint endpoint;
    endpoint.host = "127.0.0.1";
    endpoint.port = freeLoopbackPort();  // nothing listens there
    const std::string payload =
        R"({"time":"2026-12-10T15:24:36.250Z","device":"stdin","no":123456,"function":"DC",)"
        R"("value":1.234,"unit":"V","display":"1.234","display_unit":"V","judge":"pass",)"
        R"("overload":false})";
    for (auto _ : state) {
        MqttPublisher publisher(
            library, endpoint, "stdin",
            PublisherOptions{.spillPath = scratch.file("mqtt.spill"), .report = {}});
        const double before = residentBytes();
        std::size_t peakQueueMemory = 0;
        for (int i = 0; i < kRows; ++i) {
            publisher.publish(payload);
            if (i % 1000 == 0)
                peakQueueMemory = std::max(peakQueueMemory, publisher.queue().memoryBytes());
        }
        const double grown = residentBytes() - before;
        const auto spilled = std::filesystem::file_size(scratch.file("mqtt.spill"));
        state.counters["memory_bound_bytes"] = static_cast<double>(PublisherOptions{}.memoryBytes);
        state.counters["queue_memory_peak_bytes"] = static_cast<double>(peakQueueMemory);
        state.counters["resident_growth_bytes"] = grown;
        state.counters["spill_file_bytes"] = static_cast<double>(spilled);
        state.counters["spilled_rows"] = static_cast<double>(publisher.queue().spilledMessages());
        state.counters["spill_bytes_per_row"] =
            static_cast<double>(spilled) /
            static_cast<double>(std::max<std::size_t>(1, publisher.queue().spilledMessages()));
        state.counters["payload_bytes"] = static_cast<double>(payload.size());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_QueueWhileTheBrokerIsDown)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
