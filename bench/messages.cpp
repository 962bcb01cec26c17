// bench_messages — cost of sending a Message<int> and of a Value<int>::Set, and proof that
// neither allocates.
//
// The program replaces the global operator new to count every heap allocation. Each benchmark
// counts the allocations made while its timed loop runs and reports them per operation as
// "allocs_per_op"; a benchmark whose operation allocated fails with an error.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/support/alloc_counter.h"
#include "toolkit/message.h"
#include "toolkit/value.h"

namespace {

// A listener target as game code writes it: a member function bound to an object.
struct ScoreBoard {
    std::int64_t total = 0;
    void OnScore(int score) { total += score; }
};

// Reports the allocations made since `before` per iteration; an allocation fails the run.
void ReportAllocations(benchmark::State& state, std::int64_t before) {
    const std::int64_t made = static_cast<std::int64_t>(kb_bench::Allocations()) - before;
    state.counters["allocs_per_op"] = benchmark::Counter(static_cast<double>(made) / static_cast<double>(state.iterations()));
    if (made != 0) state.SkipWithError("the measured operation allocated on the heap");
}

void BM_MessageIntSend(benchmark::State& state) {
    const int listeners = static_cast<int>(state.range(0));
    ScoreBoard board;
    toolkit::Message<int> message;
    for (int i = 0; i < listeners; ++i) {
        message.AddListener(toolkit::Message<int>::Listener::Bind(&board, &ScoreBoard::OnScore));
    }
    int score = 0;
    const std::int64_t before = static_cast<std::int64_t>(kb_bench::Allocations());
    for (auto _ : state) {
        message.Send(score);
        score = (score + 1) & 1023;
    }
    ReportAllocations(state, before);
    benchmark::DoNotOptimize(board.total);
    state.SetItemsProcessed(state.iterations() * listeners);
}
BENCHMARK(BM_MessageIntSend)->Arg(1)->Arg(10)->Arg(1000);

void BM_ValueIntSet(benchmark::State& state) {
    const int listeners = static_cast<int>(state.range(0));
    ScoreBoard board;
    toolkit::Value<int> value(0);
    for (int i = 0; i < listeners; ++i) {
        value.AddChangeListener(toolkit::Value<int>::Listener::Bind(&board, &ScoreBoard::OnScore));
    }
    int next = 1;
    const std::int64_t before = static_cast<std::int64_t>(kb_bench::Allocations());
    for (auto _ : state) {
        value.Set(next);  // 1, 0, 1, ...: every Set changes the value and tells all listeners
        next = 1 - next;
    }
    ReportAllocations(state, before);
    benchmark::DoNotOptimize(board.total);
    state.SetItemsProcessed(state.iterations() * listeners);
}
BENCHMARK(BM_ValueIntSet)->Arg(10);

}  // namespace

BENCHMARK_MAIN();
