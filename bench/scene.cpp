// Cost of the scene's own bookkeeping: tearing objects down, and finding the main camera.
//
//   BM_Destroy_OneRoot: one root scene object with n children, destroyed and flushed at the
//     end of a frame (what a level unload does with its cluster);
//   BM_Destroy_SeparateRoots: n root scene objects destroyed in the same frame, the floor the
//     first case is measured against (both do the same lifecycle work per object);
//   BM_CameraMain: Camera::main() in a scene of n objects with the camera made last.
// Counter: per_object (time per object torn down).
//
// Run: bench_scene --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/render/renderer.h"

namespace {

void PerObject(benchmark::State& state, int n) {
    state.counters["per_object"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Makes the objects (untimed), then times their destroy and the end-of-frame flush.
void Destroy(benchmark::State& state, bool oneRoot) {
    const int n = static_cast<int>(state.range(0));
    engine::Engine e;
    e.Step();
    std::vector<engine::GameObject*> roots;
    for (auto _ : state) {
        state.PauseTiming();
        roots.clear();
        engine::GameObject* root = oneRoot ? e.scene().CreateGameObject("Root") : nullptr;
        for (int i = 0; i < n; ++i) {
            engine::GameObject* go = e.scene().CreateGameObject("Child", root ? root->transform() : nullptr);
            if (!root) roots.push_back(go);
        }
        if (root) roots.push_back(root);
        state.ResumeTiming();
        for (engine::GameObject* go : roots) engine::Object::Destroy(go);
        e.scene().FlushDestroys(e.clock().time);
    }
    PerObject(state, n);
    if (!e.scene().objects().empty()) state.SkipWithError("objects were left behind");
}

void BM_Destroy_OneRoot(benchmark::State& state) { Destroy(state, true); }
void BM_Destroy_SeparateRoots(benchmark::State& state) { Destroy(state, false); }
BENCHMARK(BM_Destroy_OneRoot)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Destroy_SeparateRoots)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond);

void BM_CameraMain(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    engine::Engine e;
    for (int i = 0; i < n; ++i) e.scene().CreateGameObject("Block");
    engine::GameObject* cam = e.scene().CreateGameObject("Camera");
    cam->SetTag("MainCamera");
    engine::Camera* made = cam->AddComponent<engine::Camera>();
    e.Step();
    for (auto _ : state) benchmark::DoNotOptimize(engine::Camera::main());
    if (engine::Camera::main() != made) state.SkipWithError("the camera was not found");
}
BENCHMARK(BM_CameraMain)->Arg(100)->Arg(27000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
