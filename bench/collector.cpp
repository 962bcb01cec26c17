// Events stored per second by the collector on one core: a batch of 500 outbox lines checked
// against the schema and stored in one transaction, into SQLite (a file in the temporary
// folder, write-ahead log, synchronous commits) and, when $KB_TEST_POSTGRES_URL names a server
// (scripts/with-postgres.sh), into PostgreSQL. Each batch holds new ids, so every event is
// written. The rate is over the wall-clock time: one writer waiting for its commits.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "collector/event_schema.h"
#include "collector/event_store.h"

namespace {

constexpr int kBatch = 500;

// A session id of its own for each run, so that no batch repeats the ids of an earlier run
// stored in the same database.
std::string RunSession() {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(std::chrono::system_clock::now().time_since_epoch().count()));
    return buf;
}

// A batch of outbox lines with ids that no earlier batch used.
std::string Batch(long long& next) {
    static const std::string session = RunSession();
    std::string body;
    for (int i = 0; i < kBatch; ++i) {
        const long long n = ++next;
        body += R"({"build":"0123456789ab","call":")" + std::string(n % 2 ? "level_started" : "level_completed") + R"(","id":")" + session +
                "-" + std::to_string(n) + R"(","install":"0123456789abcdef0123456789abcdef","level":)" + std::to_string(n % 40 + 1) +
                (n % 2 ? "" : R"(,"moves":7,"fewest":5)") + R"(,"session":")" + session +
                R"(","t":12.5,"time":"2027-01-03T10:00:00.000Z"})" + "\n";
    }
    return body;
}

void StoreBatches(benchmark::State& state, const std::string& url) {
    std::unique_ptr<collector::EventStore> store;
    try {
        store = collector::OpenStore(url);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    long long next = 0;
    std::vector<collector::Event> events;
    std::string reason;
    for (auto _ : state) {
        state.PauseTiming();
        std::string body = Batch(next);
        state.ResumeTiming();
        if (!collector::ParseBatch(body, events, reason)) state.SkipWithError(reason.c_str());
        benchmark::DoNotOptimize(store->Store(events));
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_StoreSqlite(benchmark::State& state) {
    const auto path = std::filesystem::temp_directory_path() / ("kb_bench_collector_" + std::to_string(::getpid()) + ".db");
    StoreBatches(state, "sqlite:" + path.string());
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix);
}
BENCHMARK(BM_StoreSqlite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StorePostgres(benchmark::State& state) {
    const char* url = std::getenv("KB_TEST_POSTGRES_URL");
    if (!url) {
        state.SkipWithError("no $KB_TEST_POSTGRES_URL: run under scripts/with-postgres.sh");
        return;
    }
    StoreBatches(state, url);
}
BENCHMARK(BM_StorePostgres)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
