// Cost of one hand-out plus one take-back of a pooled copy, in steady state.
//
// The pool's copies are made before timing starts; each iteration hands one copy out and takes
// one back, so the pool's size never changes. The benchmark argument is the number of copies
// kept in use the whole time, to show that neither operation depends on it:
//   BM_Pool_HandOutAndTakeBack_Newest: the copy handed out is the one taken back;
//   BM_Pool_HandOutAndTakeBack_Oldest: the oldest copy in use is taken back, so the in-use list
//     is churned from its front (the worst case for a list searched from either end);
//   BM_Manager_GetAndRelease: the same through the manager (pool found by the template's id,
//     copy placed at a position and rotation, released by its pool id).
// Templates are single scene objects; BM_Pool_HandOutAndTakeBack_WithChild uses a template
// with one child, to show what switching a small hierarchy on and off costs.
//
// The program replaces the global allocation functions to count heap allocations; every
// benchmark reports `allocs_per_iter`, the allocations made by the timed iterations divided by
// their number. A hand-out and take-back cycle allocates nothing: a benchmark whose cycles
// allocated fails with an error.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "toolkit/pooling.h"

#include "bench/support/alloc_counter.h"

namespace {

using Handle = std::shared_ptr<toolkit::PoolableObject>;

void Report(benchmark::State& state, std::uint64_t before) {
    const std::uint64_t made = kb_bench::Allocations() - before;
    state.counters["allocs_per_iter"] = benchmark::Counter(static_cast<double>(made), benchmark::Counter::kAvgIterations);
    if (made != 0) state.SkipWithError("a hand-out and take-back cycle allocated on the heap");
}

// A pool with room for `inUse` copies kept out plus one more, all made up front, and the
// `inUse` copies handed out.
struct Setup {
    explicit Setup(int inUse, bool withChild = false) {
        engine::GameObject* bullet = e.templates().CreateGameObject("Bullet");
        if (withChild) e.templates().CreateGameObject("Tip", bullet->transform());
        engine::GameObject* holder = e.scene().CreateGameObject("Holder");
        pool = std::make_unique<toolkit::ObjectPool>("bullets", bullet, inUse + 1, inUse + 1, false, toolkit::ObjectPool::kNeverRelease,
                                                     holder->transform());
        for (int i = 0; i < inUse; ++i) out.push_back(pool->GetObject());
        e.Step();
    }
    engine::Engine e;
    std::unique_ptr<toolkit::ObjectPool> pool;
    std::vector<Handle> out;
};

void BM_Pool_HandOutAndTakeBack_Newest(benchmark::State& state) {
    Setup s(static_cast<int>(state.range(0)));
    const std::uint64_t before = kb_bench::Allocations();
    for (auto _ : state) {
        Handle h = s.pool->GetObject();
        benchmark::DoNotOptimize(s.pool->TryPoolObject(h));
    }
    Report(state, before);
    if (s.pool->CurrentSize() != state.range(0) + 1) state.SkipWithError("the pool changed size");
}
BENCHMARK(BM_Pool_HandOutAndTakeBack_Newest)->ArgName("in_use")->Arg(0)->Arg(100)->Arg(10000);

void BM_Pool_HandOutAndTakeBack_Oldest(benchmark::State& state) {
    Setup s(static_cast<int>(state.range(0)));
    if (s.out.empty()) {
        state.SkipWithError("needs copies in use");
        return;
    }
    const std::uint64_t before = kb_bench::Allocations();
    // `out` is a ring in hand-out order: the slot at `oldest` holds the oldest copy in use,
    // which is taken back and replaced by the copy just handed out.
    std::size_t oldest = 0;
    for (auto _ : state) {
        Handle h = s.pool->GetObject();
        benchmark::DoNotOptimize(s.pool->TryPoolObject(s.out[oldest]));
        s.out[oldest] = std::move(h);
        if (++oldest == s.out.size()) oldest = 0;
    }
    Report(state, before);
    if (s.pool->InUseCount() != state.range(0)) state.SkipWithError("the in-use count changed");
}
BENCHMARK(BM_Pool_HandOutAndTakeBack_Oldest)->ArgName("in_use")->Arg(1)->Arg(100)->Arg(10000);

void BM_Pool_HandOutAndTakeBack_WithChild(benchmark::State& state) {
    Setup s(0, true);
    const std::uint64_t before = kb_bench::Allocations();
    for (auto _ : state) {
        Handle h = s.pool->GetObject();
        benchmark::DoNotOptimize(s.pool->TryPoolObject(h));
    }
    Report(state, before);
}
BENCHMARK(BM_Pool_HandOutAndTakeBack_WithChild);

void BM_Manager_GetAndRelease(benchmark::State& state) {
    engine::Engine e;
    engine::GameObject* bullet = e.templates().CreateGameObject("Bullet");
    toolkit::PoolingManager* manager = toolkit::PoolingManager::Instance();
    manager->CreatePool(bullet, 1, 1, false);
    e.Step();
    const engine::Vector3 where{1, 2, 3};
    const engine::Quaternion turn = engine::Quaternion::Euler(0, 90, 0);
    const std::uint64_t before = kb_bench::Allocations();
    for (auto _ : state) {
        Handle h = manager->GetObject(bullet, where, turn);
        benchmark::DoNotOptimize(manager->ReleaseObject(h));
    }
    Report(state, before);
}
BENCHMARK(BM_Manager_GetAndRelease);

}  // namespace

BENCHMARK_MAIN();
