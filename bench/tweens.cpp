// Cost of stepping 10,000 running position tweens by one frame: the engine's own tweens and,
// side by side, the same 10,000 tweens run with the tweeny library.
//
// Each of the 10,000 tweens moves one scene object from a start to an end point in world space
// with the out-quad ease, into the same transforms on both sides: tweeny's values go through
// Transform::SetPosition, as its users would write them; the engine's world moves write the
// same places as local positions. Three workloads, picked by the benchmark argument:
//   0 (single run): one run of an hour or more, so no tween ends while the benchmark runs;
//   1 (back and forth): runs of 0.5 s to 2 s going back and forth for ever, so the turns
//     are spread over the frames (tweeny's tween is turned round by hand at either end);
//   2 (parented): as 1, with each mover the child of its own (moved and scaled) parent, as a
//     block's model is: the world position written goes through the parent's matrix.
// A bare eased three-float lerp over 10,000 points is the floor.
//
// The program replaces the global allocation functions to count heap allocations; every
// benchmark reports `allocs_per_frame`, the allocations made by the timed frames divided by
// their number, and `per_tween`, the time per tween; an engine benchmark whose frames
// allocated fails its run.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>  // before tweeny: its headers use the fixed-width types without including it
#include <cstdlib>
#include <new>
#include <vector>

#include <tweeny/tweeny.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/tween/tween.h"

// ---- allocation counter ------------------------------------------------------------------

#include "bench/support/alloc_counter.h"

namespace {

using engine::Vector3;

constexpr int kTweens = 10000;
constexpr int kFrameMs = 16;  // tweeny counts whole milliseconds; the engine steps 1/60 s

enum Workload { kSingleRun = 0, kBackAndForth = 1, kParented = 2 };

// The shared workload: where each tween starts, ends, and how long one run lasts.
struct Path {
    Vector3 from, to;
    int durationMs;
};

std::vector<Path> Paths(int workload) {
    std::vector<Path> out;
    out.reserve(kTweens);
    for (int i = 0; i < kTweens; ++i) {
        float x = static_cast<float>(i % 100), z = static_cast<float>(i / 100);
        int spread = (i * 37) % 1501;
        int ms = workload == kSingleRun ? 3'600'000 + spread * 1000 : 500 + spread;
        out.push_back({{x, 0, z}, {x + 1.5f, 2.0f, z - 0.5f}, ms});
    }
    return out;
}

// 10,000 scene objects placed at their paths' starts: roots, or each under a parent of its own.
std::vector<engine::Transform*> MakeObjects(engine::Engine& e, const std::vector<Path>& paths, int workload) {
    std::vector<engine::Transform*> out;
    out.reserve(paths.size());
    for (const Path& p : paths) {
        engine::Transform* parent = nullptr;
        if (workload == kParented) {
            parent = e.scene().CreateGameObject("Block")->transform();
            parent->SetPosition(p.from + Vector3{0.5f, 0, 0});
            parent->SetLocalScale({1.5f, 1.5f, 1.5f});
        }
        engine::Transform* t = e.scene().CreateGameObject("Mover", parent)->transform();
        t->SetPosition(p.from);
        out.push_back(t);
    }
    return out;
}

// The engine's tweens for `paths`, stepped until every one has started.
void StartEngineTweens(engine::Engine& e, const std::vector<Path>& paths, const std::vector<engine::Transform*>& objects, int workload) {
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const float seconds = static_cast<float>(paths[i].durationMs) / 1000.0f;
        engine::Tween t = engine::Tweens::Move(objects[i], paths[i].to, seconds).SetEase(engine::Ease::OutQuad);
        if (workload != kSingleRun) t.SetLoops(-1, engine::LoopType::Yoyo);
    }
    for (int i = 0; i < 3; ++i) e.Step();
}

// Reports allocations per frame and time per tween; with `mustNotAllocate` (the engine's own
// frames) an allocation fails the run.
void Report(benchmark::State& state, std::uint64_t before, bool mustNotAllocate = false) {
    const std::uint64_t made = kb_bench::Allocations() - before;
    state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(made), benchmark::Counter::kAvgIterations);
    state.counters["per_tween"] =
        benchmark::Counter(static_cast<double>(kTweens), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    if (mustNotAllocate && made != 0) state.SkipWithError("a frame of running tweens allocated on the heap");
}

// The three workloads, in microseconds.
void Workloads(benchmark::internal::Benchmark* b) {
    b->ArgName("workload")->Arg(kSingleRun)->Arg(kBackAndForth)->Arg(kParented)->Unit(benchmark::kMicrosecond);
}

// The engine's tweens, one whole engine frame (clock, input, scene walks, routines, tweens).
void BM_Engine_10kMoveTweens_Frame(benchmark::State& state) {
    const int workload = static_cast<int>(state.range(0));
    engine::Engine e;
    std::vector<Path> paths = Paths(workload);
    std::vector<engine::Transform*> objects = MakeObjects(e, paths, workload);
    StartEngineTweens(e, paths, objects, workload);
    const std::uint64_t before = kb_bench::Allocations();
    for (auto _ : state) e.Step();
    Report(state, before, true);
    if (engine::Tweens::ActiveCount() != kTweens) state.SkipWithError("tweens ended");
}
BENCHMARK(BM_Engine_10kMoveTweens_Frame)->Apply(Workloads);

// The engine's tweens, the tween step alone: the same work as the tweeny loop below.
void BM_Engine_10kMoveTweens_TweenStep(benchmark::State& state) {
    const int workload = static_cast<int>(state.range(0));
    engine::Engine e;
    std::vector<Path> paths = Paths(workload);
    std::vector<engine::Transform*> objects = MakeObjects(e, paths, workload);
    StartEngineTweens(e, paths, objects, workload);
    engine::TweenEngine& tweens = e.tweens();
    const double dt = 1.0 / 60.0;
    const std::uint64_t before = kb_bench::Allocations();
    for (auto _ : state) tweens.Step(dt, dt);
    Report(state, before, true);
    if (engine::Tweens::ActiveCount() != kTweens) state.SkipWithError("tweens ended");
}
BENCHMARK(BM_Engine_10kMoveTweens_TweenStep)->Apply(Workloads);

// The same 10,000 tweens with tweeny: one 3-float tween each, stepped by one frame, turned
// round at either end, its value written to the transform.
void BM_Tweeny_10kMoveTweens_Step(benchmark::State& state) {
    engine::Engine e;
    const int workload = static_cast<int>(state.range(0));
    std::vector<Path> paths = Paths(workload);
    std::vector<engine::Transform*> objects = MakeObjects(e, paths, workload);
    using Tween3 = tweeny::tween<float, float, float>;
    std::vector<Tween3> tweens;
    tweens.reserve(kTweens);
    for (const Path& p : paths)
        tweens.push_back(
            tweeny::from(p.from.x, p.from.y, p.from.z).to(p.to.x, p.to.y, p.to.z).during(p.durationMs).via(tweeny::easing::quadraticOut));
    const std::uint64_t before = kb_bench::Allocations();
    for (auto _ : state) {
        for (std::size_t i = 0; i < tweens.size(); ++i) {
            Tween3& t = tweens[i];
            const auto& v = t.step(kFrameMs);
            objects[i]->SetPosition({std::get<0>(v), std::get<1>(v), std::get<2>(v)});
            if (t.progress() >= 1.0f) t.backward();
            else if (t.progress() <= 0.0f) t.forward();
        }
    }
    Report(state, before);
}
BENCHMARK(BM_Tweeny_10kMoveTweens_Step)->Apply(Workloads);

// The floor: a bare eased three-float lerp over 10,000 points, written to a plain array.
void BM_BareLerp_10k(benchmark::State& state) {
    std::vector<Path> paths = Paths(kSingleRun);
    std::vector<Vector3> out(paths.size());
    std::vector<float> t(paths.size(), 0.0f);
    const std::uint64_t before = kb_bench::Allocations();
    for (auto _ : state) {
        for (std::size_t i = 0; i < paths.size(); ++i) {
            float u = t[i] += 0.0001f;
            if (u > 1) t[i] = u = 0;
            float f = -u * (u - 2);
            out[i] = paths[i].from + (paths[i].to - paths[i].from) * f;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    Report(state, before);
}
BENCHMARK(BM_BareLerp_10k)->Unit(benchmark::kMicrosecond);

// Queries and kills by target with 27,000 tweens alive, one per root object (each an hour
// long, so none ends): IsTweening on one target, and Kill of one target's tween followed by a
// new tween on it (the engine steps, untimed, every 1,000 kills so the killed ones are swept).
constexpr int kManyTargets = 27000;

struct ManyTargets {
    engine::Engine e;
    std::vector<engine::Transform*> objects;
    ManyTargets() {
        for (int i = 0; i < kManyTargets; ++i) {
            objects.push_back(e.scene().CreateGameObject("Mover")->transform());
            engine::Tweens::Move(objects.back(), {1, 2, 3}, 3600.0f);
        }
        e.Step();
    }
};

void BM_Engine_IsTweeningByTarget_27k(benchmark::State& state) {
    ManyTargets m;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine::Tweens::IsTweening(m.objects[i]));
        i = (i + 7919) % m.objects.size();
    }
}
BENCHMARK(BM_Engine_IsTweeningByTarget_27k)->Unit(benchmark::kMicrosecond);

void BM_Engine_KillByTarget_27k(benchmark::State& state) {
    ManyTargets m;
    std::size_t i = 0;
    int kills = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine::Tweens::Kill(m.objects[i]));
        engine::Tweens::Move(m.objects[i], {1, 2, 3}, 3600.0f);
        i = (i + 7919) % m.objects.size();
        if (++kills == 1000) {
            state.PauseTiming();
            m.e.Step();
            kills = 0;
            state.ResumeTiming();
        }
    }
    if (engine::Tweens::ActiveCount() != kManyTargets) state.SkipWithError("a kill missed or took too many");
}
BENCHMARK(BM_Engine_KillByTarget_27k)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
