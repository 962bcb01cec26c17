// Cost of one headless frame of the game scene (managers, UI, camera, input panel) with a level
// of 50 unit blocks: idle, and with 200 running tweens of the game's own kinds on the blocks
// (see StartBlockTweens); and with the shipped room level that has the most stones and blocks,
// idle and with the camera turning every frame (the stones that hide a block are then decided
// afresh each frame).
//
// The program replaces the global allocation functions to count heap allocations; every
// benchmark reports `allocs_per_frame`, the allocations made by the timed frames divided by
// their number (0 once the scene is running).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "app/game_scene.h"
#include "app/scene_files.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/render/renderer.h"
#include "engine/tween/tween.h"
#include "game/level.h"
#include "game/registry.h"
#include "play/block.h"
#include "play/input_manager.h"
#include "play/stone_fade.h"

// ---- allocation counter ------------------------------------------------------------------

#include "bench/support/alloc_counter.h"

namespace {

using engine::Vector3;

// One level of 50 unit blocks, 0.98 in size, on a 1-unit grid of 5 x 2 x 5.
app::SceneData FiftyBlockScene() {
    app::LevelData level;
    level.file = "bench_50_blocks";
    for (int y = 0; y < 2; ++y)
        for (int z = 0; z < 5; ++z)
            for (int x = 0; x < 5; ++x) {
                app::BlockData b;
                b.position = {static_cast<float>(x - 2), static_cast<float>(y), static_cast<float>(z - 2)};
                b.pieces.push_back({{0, 0, 0}, {0.98f, 0.98f, 0.98f}});
                level.blocks.push_back(b);
            }
    app::SceneData setup;
    setup.levels.push_back(level);
    return setup;
}

// Which tweens run in the measured frames.
enum class Tweening {
    kNone,
    // As in play: the knock's bumps go back and forth (the game's bump is out and back); the
    // fades, shrinks, slides and count-ups are single runs, made an hour long so they are all
    // still under way when the benchmark ends.
    kAsInPlay,
    // Every tween goes back and forth for ever: after its first run a looping tween also
    // works out where in the run it is, the dearer path.
    kAllLooping,
};

// The game's own kinds of tween on the blocks, 200 in all. One block is leaving the cluster:
// the slide (a world move) and shrink of the block, the knock's bump on its model (a world
// move of 0.2) and the fade of the model's colour. Each of the other 49 has the bump and the
// fade, a pulse of its model's scale, and a value run through a getter and a setter (the kind
// the money count-up uses), kept in `values`.
int StartBlockTweens(engine::Engine& e, Tweening mix, std::vector<float>& values) {
    using engine::LoopType;
    // Whether a tween of a kind that loops in play (`inPlay`) goes back and forth here, how
    // long its run is (an hour and more when it runs once), and the loops to give it.
    auto loops = [mix](bool inPlay) { return inPlay || mix == Tweening::kAllLooping; };
    auto seconds = [&](float s, bool inPlay) { return loops(inPlay) ? s : 3600 + s; };
    auto shape = [&](engine::Tween t, bool inPlay) {
        if (loops(inPlay)) t.SetLoops(-1, LoopType::Yoyo);
    };
    std::vector<play::Block*> blocks = e.scene().FindObjectsOfType<play::Block>();
    values.assign(blocks.size(), 0.0f);
    int made = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        play::Block* b = blocks[i];
        if (!b->model) continue;
        engine::Transform* model = b->model->transform();
        const float phase = 0.05f * static_cast<float>(i % 7);
        shape(engine::Tweens::Move(model, model->position() + Vector3{0, 0, 0.2f}, seconds(0.08f + phase, true)), true);
        engine::Material* m = b->model->material();
        engine::Color c = m->GetColor("_BaseColor");
        shape(engine::Tweens::Color(m, {c.r, c.g, c.b, 0.4f}, "_BaseColor", seconds(0.33f + phase, false)), false);
        if (i == 0) {
            engine::Transform* block = b->transform();
            shape(engine::Tweens::Move(block, block->position() + Vector3{6, 0, 0}, seconds(0.66f, false)).SetEase(engine::Ease::Linear),
                  false);
            shape(engine::Tweens::Scale(block, Vector3::zero(), seconds(0.33f, false)).SetEase(engine::Ease::InBack), false);
        } else {
            shape(engine::Tweens::Scale(model, Vector3{1.1f, 1.1f, 1.1f}, seconds(0.25f + phase, false)), false);
            float* v = &values[i];
            shape(engine::Tweens::To([v] { return *v; }, [v](float x) { *v = x; }, 100.0f, seconds(1.0f + phase, false)).SetLink(b), false);
        }
        made += 4;
    }
    return made;
}

struct RunningGame {
    engine::Engine e;
    std::unique_ptr<app::GameInstall> game;
    std::vector<float> values;  // written by the getter-and-setter tweens
    explicit RunningGame(Tweening mix) {
        game = std::make_unique<app::GameInstall>(e, FiftyBlockScene());
        // Past the level start: every Start has run and the cover has faded away.
        for (int i = 0; i < 60; ++i) e.Step();
        if (mix != Tweening::kNone) StartBlockTweens(e, mix, values);
        // Every tween has read its start value, the bumps are past their first run, and every
        // list has reached its working size.
        for (int i = 0; i < 60; ++i) e.Step();
    }
};

void RunFrames(benchmark::State& state, Tweening mix) {
    RunningGame g(mix);
    const int blocks = static_cast<int>(g.e.scene().FindObjectsOfType<play::Block>().size());
    const int running = engine::Tweens::ActiveCount();
    const std::uint64_t before = kb_bench::Allocations();
    for (auto _ : state) g.e.Step();
    const std::uint64_t made = kb_bench::Allocations() - before;
    state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(made), benchmark::Counter::kAvgIterations);
    state.counters["blocks"] = blocks;
    state.counters["tweens"] = engine::Tweens::ActiveCount();
    if (blocks != 50) state.SkipWithError("the level did not make 50 blocks");
    if (mix != Tweening::kNone && (running < 200 || engine::Tweens::ActiveCount() < 200))
        state.SkipWithError("fewer than 200 tweens are running");
}

// One frame of the 50-block level with nothing moving.
void BM_GameFrame_50Blocks_Idle(benchmark::State& state) { RunFrames(state, Tweening::kNone); }
BENCHMARK(BM_GameFrame_50Blocks_Idle)->Unit(benchmark::kMicrosecond);

// One frame of the 50-block level with 200 running tweens as in play (target: under 10 us).
void BM_GameFrame_50Blocks_200Tweens(benchmark::State& state) { RunFrames(state, Tweening::kAsInPlay); }
BENCHMARK(BM_GameFrame_50Blocks_200Tweens)->Unit(benchmark::kMicrosecond);

// The same with all 200 tweens looping.
void BM_GameFrame_50Blocks_200LoopingTweens(benchmark::State& state) { RunFrames(state, Tweening::kAllLooping); }
BENCHMARK(BM_GameFrame_50Blocks_200LoopingTweens)->Unit(benchmark::kMicrosecond);

// The shipped scene with the level of most stones times blocks played first, its tutorial
// hints stored as shown (their hands do not move over the frames).
app::SceneData LargestRoomScene() {
    app::SceneData s = app::LoadSceneFile(std::string(KB_SOURCE_DIR) + "/assets/scenes/game.json");
    auto weight = [](const app::LevelData& l) { return l.blocks.size() * l.obstacles.size(); };
    std::size_t largest = 0;
    for (std::size_t i = 1; i < s.levels.size(); ++i)
        if (weight(s.levels[i]) > weight(s.levels[largest])) largest = i;
    if (!s.levels.empty()) std::swap(s.levels[0], s.levels[largest]);
    s.bossLevelFrequency = 0;
    return s;
}

void RunRoomFrames(benchmark::State& state, bool turning) {
    engine::Engine e;
    game::Registry::SetTutorialPlayShown(true);
    game::Registry::SetTutorialPlayShownPhaseTwo(true);
    app::GameInstall game(e, LargestRoomScene());
    for (int i = 0; i < 120; ++i) e.Step();
    auto* fade = e.scene().FindObjectOfType<play::StoneFade>();
    auto* input = e.scene().FindObjectOfType<play::InputManager>();
    engine::Transform* pivot = input ? input->CameraPivot() : nullptr;
    if (!fade || !pivot) {
        state.SkipWithError("the scene has no stone fade or no camera pivot");
        return;
    }
    Vector3 angles = pivot->eulerAngles();
    // Once round before measuring: every stone has been faded and brought back at least once.
    for (int i = 0; i < 720; ++i) {
        angles.y += 0.5f;
        pivot->SetEulerAngles(angles);
        e.Step();
    }
    const std::uint64_t decided = fade->decisions();
    const std::uint64_t before = kb_bench::Allocations();
    for (auto _ : state) {
        if (turning) {
            angles.y += 0.5f;
            pivot->SetEulerAngles(angles);
        }
        e.Step();
    }
    const std::uint64_t made = kb_bench::Allocations() - before;
    state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(made), benchmark::Counter::kAvgIterations);
    state.counters["decisions_per_frame"] =
        benchmark::Counter(static_cast<double>(fade->decisions() - decided), benchmark::Counter::kAvgIterations);
    state.counters["blocks"] = static_cast<double>(e.scene().FindObjectsOfType<play::Block>().size());
    state.counters["stones"] = static_cast<double>(e.scene().FindObjectOfType<game::Level>()->obstacles.size());
}

// One frame of the largest room level with nothing moving: the stones are not decided again.
void BM_GameFrame_RoomLevel_Idle(benchmark::State& state) { RunRoomFrames(state, false); }
BENCHMARK(BM_GameFrame_RoomLevel_Idle)->Unit(benchmark::kMicrosecond);

// The same with the camera turning half a degree every frame: every frame decides the stones.
void BM_GameFrame_RoomLevel_Turning(benchmark::State& state) { RunRoomFrames(state, true); }
BENCHMARK(BM_GameFrame_RoomLevel_Turning)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
