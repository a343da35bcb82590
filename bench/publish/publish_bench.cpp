// Publishing rates of `vxm90-cli publish` against real local servers, and the memory a
// publisher holds while its broker is away.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "bench/support/resident_memory.h"
#include "journal/journal_format.h"
#include "log/log_table.h"
#include "publish/mqtt_publisher.h"
#include "tests/publish/influx_test_support.h"
#include "tests/publish/mqtt_test_support.h"
#include "tests/publish/server_process.h"

namespace {

// One million rows: the size of the journal, the number of payloads queued while the broker is
// down, and the item count each benchmark reports.
constexpr int kRows = 1'000'000;

// A scratch directory for one benchmark, named with the process id so that concurrent runs do not
// share it; the destructor removes it together with everything written inside.
struct Scratch {
    explicit Scratch(const std::string& name) {
        path = std::filesystem::temp_directory_path() /
               ("vxm_publish_bench_" + std::to_string(::getpid()) + "_" + name);
        std::filesystem::create_directories(path);
    }
    ~Scratch() { std::filesystem::remove_all(path); }
    std::string file(const std::string& name) const { return (path / name).string(); }
    std::filesystem::path path;
};

// A journal of kRows readings as a long capture leaves it: a reading every 400 ms.
const std::string& journal() {
    // Function-local statics: the journal is built once per process on the first call and kept
    // until exit, and its directory is removed only then, after the file's name is destroyed.
    static const Scratch scratch("journal");
    static const std::string file = [] {
        LogTable table;
        const char* units[] = {"V", "mV", "k*", "A"};
        for (int i = 0; i < kRows; ++i) {
            LogRecord record;
            record.No = i + 1;
            record.Time = "10:15:30";
            record.DcAc = i % 2 ? "DC" : "AC";
            // The value walks through 1.000 to 5.999: for i = 0 the digits are "1000" and become
            // "1.000", for i = 4999 they are "5999" and become "5.999".
            record.Value = std::to_string(1000 + i % 5000).insert(1, ".");
            record.Unit = units[i % 4];
            record.Auto = i % 9 ? "pass" : "Fail";
            record.dateTimeUtcMs = 1'796'916'276'250 + std::int64_t{i} * 400;
            table.append(record, RowOrigin::Reading);
        }
        // The journal starts with its header, and each row of the table then adds one line in row
        // order.
        std::string bytes(kJournalHeader);
        for (std::size_t row = 0; row < table.rowCount(); ++row)
            appendJournalLine(table, row, bytes);
        const std::string name = scratch.file("run.journal");
        // Written in binary mode so that the bytes land exactly as appendJournalLine produced
        // them.
        std::ofstream(name, std::ios::binary) << bytes;
        return name;
    }();
    return file;
}

// CPU seconds (user and system) of the children waited for so far.
double childrenCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    // Seconds and microseconds are summed separately; dividing the microsecond sum by a million
    // still gives the right total when it exceeds one second.
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds (user and system) a running process has used, from /proc/PID/stat.
double processCpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name in parentheses may itself contain spaces or a ')', so the fields are
    // counted from the last ')', and two characters are skipped to land on the state field.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i >= 14) ticks += std::stod(field);
    }
    // The fields are in clock ticks; dividing by the ticks per second gives seconds.
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Runs the command; empty when it succeeded, else what it said.
std::string runPublish(const Scratch& scratch, const std::string& where, const std::string& url) {
    ChildProcess publish;
    // XDG_STATE_HOME points into the scratch directory, so whatever state the command keeps is
    // removed along with it.
    publish.start({VXM_CLI_PATH, "publish", journal(), where, url}, scratch.file("publish.log"),
                  false, {"XDG_STATE_HOME=" + scratch.file("state")});
    // Exit status 0 counts as success; otherwise the command's output, captured in publish.log,
    // becomes the error, or a fixed text when it wrote nothing.
    if (publish.waitForExit(std::chrono::minutes(10)) == 0) return {};
    std::ifstream log(scratch.file("publish.log"));
    const std::string said((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    return said.empty() ? "publish failed" : said;
}

void BM_PublishToMosquitto(benchmark::State& state) {
    Scratch scratch("mqtt");
    // Building the journal here keeps its million rows out of the timed loop.
    journal();
    std::filesystem::create_directories(scratch.file("broker"));
    MosquittoBroker broker(scratch.file("broker"));
    if (!broker.start()) {
        state.SkipWithError("mosquitto did not start");
        return;
    }
    // RUSAGE_CHILDREN only counts children that have been waited for, so this figure covers the
    // finished publish runs and not the broker, which is still running; the broker's share is read
    // from /proc instead.
    const double cpuBefore = childrenCpuSeconds();
    for (auto _ : state) {
        if (const std::string failure = runPublish(scratch, "--mqtt", broker.url("bench"));
            !failure.empty()) {
            state.SkipWithError(failure.c_str());
            return;
        }
    }
    // The machine may be busy with other work: what each side spent is the steadier figure.
    state.counters["publish_cpu_s"] = childrenCpuSeconds() - cpuBefore;
    // No value is taken before the loop, so this is everything the broker has used since it
    // started.
    state.counters["broker_cpu_s"] = processCpuSeconds(broker.pid());
    state.SetItemsProcessed(state.iterations() * kRows);
    broker.stop();
}
BENCHMARK(BM_PublishToMosquitto)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_PublishToInfluxDB(benchmark::State& state) {
    Scratch scratch("influx");
    journal();
    std::filesystem::create_directories(scratch.file("influx"));
    InfluxServer server(scratch.file("influx"));
    // The database must exist before publishing, and a failure of either step skips the benchmark.
    if (!server.start() || !server.query("CREATE DATABASE bench")) {
        state.SkipWithError("influxd did not start");
        return;
    }
    const double cpuBefore = childrenCpuSeconds();
    const double serverCpuBefore = processCpuSeconds(server.pid());
    for (auto _ : state) {
        if (const std::string failure = runPublish(scratch, "--influx", server.url("bench"));
            !failure.empty()) {
            state.SkipWithError(failure.c_str());
            return;
        }
    }
    state.counters["publish_cpu_s"] = childrenCpuSeconds() - cpuBefore;
    state.counters["server_cpu_s"] = processCpuSeconds(server.pid()) - serverCpuBefore;
    // The points the server holds afterwards, read back with a count query, show how many of the
    // published rows arrived.
    state.counters["points_counted_back"] =
        static_cast<double>(server.count("SELECT count(overload) FROM vxm90", "bench"));
    state.SetItemsProcessed(state.iterations() * kRows);
    server.stop();
}
BENCHMARK(BM_PublishToInfluxDB)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// A broker that is down: what stays in memory is the queue's bound (plus one read chunk);
// everything else goes to the spill file.
void BM_QueueWhileTheBrokerIsDown(benchmark::State& state) {
    Scratch scratch("down");
    MqttLibrary library;
    MqttEndpoint endpoint;
    endpoint.host = "127.0.0.1";
    // With nothing listening on the port, the publisher cannot connect, so every payload goes into
    // its queue.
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
            // The queue's memory is sampled on every thousandth payload, 1,000 samples over the
            // million, so the peak is the largest sample rather than an exact maximum.
            if (i % 1000 == 0)
                peakQueueMemory = std::max(peakQueueMemory, publisher.queue().memoryBytes());
        }
        const double grown = residentBytes() - before;
        const auto spilled = std::filesystem::file_size(scratch.file("mqtt.spill"));
        // The publisher is built with only the spill path and report given, so the default
        // options' memory bound is the one it works under.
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
