// Cost of one whole drag step of a held two-piece block in a dense cluster: InputManager::Drag
// with the block held and its direction chosen, everything it does included: the slide casts
// of both pieces, the move of the block and its colliders, and then either the leave check's
// 20-unit casts or, when the slide met a neighbour, the bump, its sound and the first knock
// step with its own casts.
//
// The cluster is the real game scene (managers, camera, UI) with one level of n x n x n blocks
// of one 0.98-unit piece each on a 1-unit grid, n = 10, 20 and 30 (1,000, 8,000 and 27,000 blocks). Two
// neighbouring cells in the middle hold the two-piece block instead. Cases:
//   Slide  three cells ahead of the block are empty: each step slides it 0.5 units forward or
//          back in that channel, meets nothing, and the leave check finds the row beyond.
//   Push   the block touches its neighbour ahead (0.02 gap): each step stops at once and
//          starts the knock chain. Every 8 steps the engine's timed work moves on by one
//          frame (untimed): routines, then tweens, as in a frame, so the bumps, sounds and
//          knocks that the steps started run their course as they would in play. The rest of
//          a frame (UI events, updates) is left out: it is the same with or without a drag.
//   PushWhileFading  as Push, with the fade of every other block that a touch starts still
//          running (it lasts 0.33 s after the pointer goes down: one colour tween per block);
//          the fade is started again, untimed, whenever it has run out.
// BM_TouchStartsFades times that touch itself (n = 10, 20, 30) with per_block, its cost per block.
// Counter: blocks (blocks in the level).
// Target: under 5 us per step in the 27,000-block cluster.
//
// Run: bench_drag --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "app/game_scene.h"
#include "engine/core/engine.h"
#include "engine/routine/routine.h"
#include "engine/tween/tween.h"
#include "game/game_manager.h"
#include "game/registry.h"
#include "play/block.h"
#include "play/block_manager.h"
#include "play/input_manager.h"

namespace {

using engine::Vector2;
using engine::Vector3;

constexpr float kPiece = 0.98f;

enum class Case { Slide, Push, PushWhileFading };

struct Cluster {
    engine::Engine e;
    std::unique_ptr<app::GameInstall> game;
    play::Block* held = nullptr;
    Vector3 rest;

    Cluster(int n, Case c) {
        game::Registry::SetTutorialPlayShown(true);
        game::Registry::SetTutorialPlayShownPhaseTwo(true);
        const int m = n / 2;
        app::LevelData level;
        level.file = "drag_bench.json";
        for (int x = 0; x < n; ++x)
            for (int y = 0; y < n; ++y)
                for (int z = 0; z < n; ++z) {
                    if (y == m && z == m && (x == m - 1 || x == m)) continue;                        // the two-piece block
                    if (c == Case::Slide && y == m && z == m && x >= m + 1 && x <= m + 3) continue;  // the channel
                    app::BlockData b;
                    b.position = {float(x), float(y), float(z)};
                    b.pieces.push_back({{0, 0, 0}, {kPiece, kPiece, kPiece}});
                    b.arrows = false;
                    level.blocks.push_back(b);
                }
        app::BlockData two;
        two.position = {float(m - 1), float(m), float(m)};
        two.pieces = {{{0, 0, 0}, {kPiece, kPiece, kPiece}}, {{1, 0, 0}, {kPiece, kPiece, kPiece}}};
        two.arrows = false;
        level.blocks.push_back(two);

        app::SceneData setup;
        setup.levels.push_back(level);
        setup.bossLevelFrequency = 0;
        game = std::make_unique<app::GameInstall>(e, setup);
        e.Step();
        for (const auto& b : play::BlockManager::Instance()->allBlocks)
            if (b->transform()->position() == two.position) held = b.get();
        if (!held) throw std::logic_error("bench_drag: the two-piece block is not in the level");
        rest = two.position;

        // Held, with the direction chosen: +x on the block's own right axis.
        play::InputManager* im = play::InputManager::Instance();
        im->hitBlock = held;
        im->direction = held->transform()->right();
        im->direction2D = {1, 0};
    }
};

// One frame of the engine's timed work: the clock, the routines whose wait is over, the tweens.
void Tick(engine::Engine& e) {
    engine::Clock& c = e.clock();
    c.Advance(c.fixedStep);
    e.routines().Step();
    e.tweens().Step(c.deltaTime, c.unscaledDeltaTime);
}

// The benchmark library calls a benchmark several times while it settles the iteration count;
// the cluster is built once per case and size (one engine at a time).
Cluster& ClusterFor(int n, Case c) {
    static std::unique_ptr<Cluster> cluster;
    static int builtN = -1;
    static bool builtSlide = false;  // the two pushes share one layout
    const bool slide = c == Case::Slide;
    if (!cluster || builtN != n || builtSlide != slide) {
        cluster.reset();
        cluster = std::make_unique<Cluster>(n, c);
        builtN = n;
        builtSlide = slide;
    }
    return *cluster;
}

// A drag step of `len` reference pixels straight against direction2D slides +len/10 units
// (moveSensitivity 10); along it, -len/10.
void DragStep(benchmark::State& state, Case c) {
    const int n = static_cast<int>(state.range(0));
    Cluster& cluster = ClusterFor(n, c);
    play::InputManager* im = play::InputManager::Instance();
    const Vector2 forward = im->direction2D * -5.0f, back = im->direction2D * 5.0f;
    const Vector3 rest = cluster.rest;
    cluster.held->transform()->SetPosition(rest);

    std::int64_t i = 0;
    const bool push = c != Case::Slide;
    const int fades = static_cast<int>(play::BlockManager::Instance()->allBlocks.size()) - 1;
    auto fading = [&] { return cluster.e.tweens().ActiveCount() >= fades; };
    if (c == Case::PushWhileFading) im->ChangeVisibility(true, cluster.held);
    for (auto _ : state) {
        im->Drag((push || (i & 1) == 0) ? forward : back);
        ++i;
        if (push && (i & 7) == 0) {
            state.PauseTiming();
            Tick(cluster.e);
            if (c == Case::PushWhileFading && !fading()) im->ChangeVisibility(true, cluster.held);
            state.ResumeTiming();
        }
    }
    if (c == Case::PushWhileFading) {
        while (fading()) Tick(cluster.e);
    }
    if (im->hitBlock.get() != cluster.held) state.SkipWithError("the block left the cluster");
    const Vector3 at = cluster.held->transform()->position();
    if (c == Case::Slide && (at - rest).magnitude() > 0.51f) state.SkipWithError("the slide ran out of its channel");
    if (push && (at - rest).magnitude() > 0.011f) state.SkipWithError("the push moved the block");
    state.counters["blocks"] = static_cast<double>(play::BlockManager::Instance()->allBlocks.size());
}

void BM_DragStep_Slide(benchmark::State& state) { DragStep(state, Case::Slide); }
void BM_DragStep_Push(benchmark::State& state) { DragStep(state, Case::Push); }
void BM_DragStep_PushWhileFading(benchmark::State& state) { DragStep(state, Case::PushWhileFading); }

BENCHMARK(BM_DragStep_Slide)->Arg(10)->Arg(30)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragStep_Push)->Arg(10)->Arg(30)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragStep_PushWhileFading)->Arg(10)->Arg(20)->Arg(30)->Unit(benchmark::kMicrosecond);

// The touch that starts the fades: ChangeVisibility on every other block of the cluster (one
// colour tween each); the tweens are dropped, untimed, after each touch.
void BM_TouchStartsFades(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Cluster& cluster = ClusterFor(n, Case::Push);
    play::InputManager* im = play::InputManager::Instance();
    for (auto _ : state) {
        im->ChangeVisibility(true, cluster.held);
        state.PauseTiming();
        cluster.e.tweens().KillAll();
        state.ResumeTiming();
    }
    state.counters["blocks"] = static_cast<double>(play::BlockManager::Instance()->allBlocks.size());
    state.counters["per_block"] =
        benchmark::Counter(state.counters["blocks"], benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TouchStartsFades)->Arg(10)->Arg(20)->Arg(30)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
