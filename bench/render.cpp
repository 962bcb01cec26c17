// bench_render — one window frame of the shipped game scene on its largest level: the game
// step, then the renderer's draw and the buffer swap, idle and while a touch holds a block
// (the other blocks faded, their arrows drawn over them).
//
// Needs a display with OpenGL 3.3 (run it under `xvfb-run -s "-screen 0 1080x1920x24"`); without
// one every benchmark is skipped with the reason. The program replaces the global operator new
// to count heap allocations; each benchmark reports `draw_allocs_per_frame`, the allocations
// made while the frames were drawn and shown, and fails its run when a steady-state frame's
// draw allocated.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "app/game_scene.h"
#include "app/scene_files.h"
#include "bench/support/alloc_counter.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/platform/sdl/sdl_window.h"
#include "play/block.h"

namespace {

// The shipped scene with its largest level (by blocks) played first.
app::SceneData LargestLevelScene() {
    app::SceneData s = app::LoadSceneFile(std::string(KB_ASSETS_DIR) + "/scenes/game.json");
    std::size_t largest = 0;
    for (std::size_t i = 1; i < s.levels.size(); ++i)
        if (s.levels[i].blocks.size() > s.levels[largest].blocks.size()) largest = i;
    if (!s.levels.empty()) std::swap(s.levels[0], s.levels[largest]);
    return s;
}

enum class Pointer { kUp, kHoldingBlock };

void RunFrames(benchmark::State& state, Pointer pointer) {
    engine::Engine e;
    engine::sdl::SdlWindow window;
    engine::sdl::WindowConfig config;
    config.hidden = true;
    config.exactSize = true;
    config.vsync = false;
    config.holdFrameRate = false;
    std::string why;
    if (!window.Open(e, config, why)) {
        state.SkipWithError(("no OpenGL window (" + why + "); run under xvfb-run").c_str());
        return;
    }
    app::GameInstall game(e, LargestLevelScene());
    auto frame = [&] {
        window.BeginFrame(e);
        e.Step(1.0 / 60.0);
        const std::uint64_t before = kb_bench::Allocations();
        window.EndFrame(e);
        return kb_bench::Allocations() - before;
    };
    // Past the level start: the cover has faded away and every text has been drawn once.
    for (int i = 0; i < 180; ++i) frame();
    if (pointer == Pointer::kHoldingBlock) {
        // The cluster sits at the middle of the screen: a press there holds a block.
        e.input().SetPointerPosition({static_cast<float>(e.screen().width) * 0.5f, static_cast<float>(e.screen().height) * 0.5f});
        e.input().SetPointerDown(true);
        for (int i = 0; i < 60; ++i) frame();
        int faded = 0;
        for (play::Block* b : e.scene().FindObjectsOfType<play::Block>())
            if (b->model && b->model->material()->GetColor("_BaseColor").a < 0.999f) ++faded;
        if (faded == 0) {
            state.SkipWithError("the press at the middle of the screen faded no block");
            return;
        }
    }
    std::uint64_t made = 0;
    for (auto _ : state) made += frame();
    state.counters["draw_allocs_per_frame"] = benchmark::Counter(static_cast<double>(made), benchmark::Counter::kAvgIterations);
    if (made != 0) {
        const std::string error = "drawing a steady-state frame allocated on the heap: " +
                                  std::to_string(static_cast<double>(made) / static_cast<double>(state.iterations())) +
                                  " allocations per frame";
        state.SkipWithError(error.c_str());
    }
}

void BM_WindowFrame_LargestLevel_Idle(benchmark::State& state) { RunFrames(state, Pointer::kUp); }
BENCHMARK(BM_WindowFrame_LargestLevel_Idle)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_WindowFrame_LargestLevel_HoldingBlock(benchmark::State& state) { RunFrames(state, Pointer::kHoldingBlock); }
BENCHMARK(BM_WindowFrame_LargestLevel_HoldingBlock)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
