// The exact level solver: every shipped level decided over playable moves (the whole set per
// iteration, each way found replayed through the game's casts and the camera test), and a
// walled-in room of 20 blocks with no way out, which the search must visit every board it can
// reach to prove, and the same room under small byte budgets, which the search's tables must
// keep to. Counters: nodes = boards stored, verdict = the exit code of the verdict (0
// fewest proved, 1 cannot proved). And the hint and the dead-end question on the largest shipped
// level (by blocks), as the game asks them, on one core: the hint's goal is an answer within
// 100 ms; the program's exit code is 1 when a goal is missed.
//
// Run: bench_solver --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <limits>
#include <string>

#include "app/level_tools.h"
#include "app/scene_files.h"
#include "play/dead_end.h"
#include "puzzle/solver.h"

namespace {

using engine::Vector3;

// A room of nx x ny x nz cells walled in by stones and filled with unit blocks but for a few
// cells: the default 4 x 3 x 2 room holds 20 blocks (four cells free), a larger one has every
// fifth cell free.
app::LevelData WalledRoom(int nx = 4, int ny = 3, int nz = 2) {
    app::LevelData l;
    l.file = "room.json";
    const bool small = nx == 4 && ny == 3 && nz == 2;
    for (int y = 0; y < ny; ++y)
        for (int z = 0; z < nz; ++z)
            for (int x = 0; x < nx; ++x) {
                const bool free = small ? (x == 1 && y == 0 && z == 0) || (x == 2 && y == 1 && z == 1) || (x == 3 && y == 2 && z == 0) ||
                                              (x == 0 && y == 2 && z == 1)
                                        : (x + 2 * y + 3 * z) % 5 == 0;
                if (free) continue;
                app::BlockData b;
                b.position = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
                b.pieces = {{{0, 0, 0}, {0.98f, 0.98f, 0.98f}}};
                l.blocks.push_back(b);
            }
    for (int x = -1; x <= nx; ++x)
        for (int y = -1; y <= ny; ++y)
            for (int z = -1; z <= nz; ++z) {
                const bool inside = x >= 0 && x < nx && y >= 0 && y < ny && z >= 0 && z < nz;
                if (inside) continue;
                l.obstacles.push_back({{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)}, {0.98f, 0.98f, 0.98f}, {}});
            }
    return l;
}

bool goalMissed = false;

const app::SceneData& ShippedScene() {
    static const app::SceneData scene = app::LoadSceneFile(std::string(KB_SOURCE_DIR) + "/assets/scenes/game.json");
    return scene;
}

// The shipped level with the most blocks.
const app::LevelData& LargestLevel() {
    const app::SceneData& scene = ShippedScene();
    const app::LevelData* largest = nullptr;
    for (const auto* list : {&scene.levels, &scene.bossLevels})
        for (const app::LevelData& l : *list)
            if (!largest || l.blocks.size() > largest->blocks.size()) largest = &l;
    return *largest;
}

// The limits of the game's searches for the live board.
puzzle::SolverLimits GameLimits(std::int64_t maxNodes) {
    puzzle::SolverLimits limits;
    limits.maxNodes = maxNodes;
    limits.maxBytes = play::kSearchBytes;
    return limits;
}

// Milliseconds per iteration of a finished run, checked against `goalMs` (0: none).
void Report(benchmark::State& state, const char* name, std::chrono::steady_clock::duration spent, double goalMs) {
    const double ms = std::chrono::duration<double, std::milli>(spent).count() / static_cast<double>(state.iterations());
    state.counters["ms"] = ms;
    if (goalMs > 0) {
        state.counters["goalMs"] = goalMs;
        if (ms > goalMs) {
            goalMissed = true;
            std::fprintf(stderr, "%s: %.1f ms, over the goal of %.0f ms\n", name, ms, goalMs);
        }
    }
}

// The hint on each board along a shortest way through the largest level, as HintControl asks
// it: ms is the slowest answer (the goal's figure), boards the boards asked about.
void BM_HintOnTheLargestLevel(benchmark::State& state) {
    const app::LevelData& l = LargestLevel();
    const puzzle::CameraView view = app::ViewOf(ShippedScene());
    const puzzle::SolveResult way = puzzle::SolveLevel(l, l.totalMoveCount);
    std::vector<puzzle::LevelData> boards;
    puzzle::Board board(l);
    for (std::size_t i = 0; i < way.moves.size(); ++i) {
        boards.push_back(board.ToLevel());
        board.Apply(way.moves[i]);
    }
    int answered = 0;
    std::chrono::steady_clock::duration slowest{};
    for (auto _ : state) {
        answered = 0;
        for (std::size_t i = 0; i < boards.size(); ++i) {
            const auto start = std::chrono::steady_clock::now();
            play::HintSearch hint(boards[i], l.totalMoveCount - static_cast<int>(i), view, GameLimits(play::HintControl::kMaxNodes));
            while (!hint.Advance(std::numeric_limits<std::int64_t>::max())) {}
            answered += hint.answer().has_value();
            slowest = std::max(slowest, std::chrono::steady_clock::now() - start);
        }
    }
    Report(state, "the slowest hint on the largest level", slowest * state.iterations(), 100);
    state.counters["blocks"] = static_cast<double>(l.blocks.size());
    state.counters["boards"] = static_cast<double>(boards.size());
    state.counters["answered"] = answered;
}
BENCHMARK(BM_HintOnTheLargestLevel)->Unit(benchmark::kMillisecond);

// The dead-end question on the largest level after one move, as DeadEndWatch asks it.
void BM_DeadEndOnTheLargestLevel(benchmark::State& state) {
    const app::LevelData& l = LargestLevel();
    puzzle::Verdict v = puzzle::Verdict::Unknown;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) v = puzzle::SolveLevel(l, l.totalMoveCount - 1, GameLimits(play::DeadEndWatch::kMaxNodes)).verdict;
    Report(state, "the dead end on the largest level", std::chrono::steady_clock::now() - start, 0);
    state.counters["blocks"] = static_cast<double>(l.blocks.size());
    state.counters["verdict"] = puzzle::VerdictExitCode(v);
}
BENCHMARK(BM_DeadEndOnTheLargestLevel)->Unit(benchmark::kMillisecond);

void BM_ShippedLevels(benchmark::State& state) {
    const app::SceneData& scene = ShippedScene();
    std::int64_t nodes = 0;
    int worst = 0;
    // With the touch filter, as `levels check` decides them.
    const puzzle::CameraView view = app::ViewOf(scene);
    for (auto _ : state) {
        nodes = 0;
        for (const auto* list : {&scene.levels, &scene.bossLevels})
            for (const app::LevelData& l : *list) {
                const puzzle::SolveResult r = puzzle::SolveLevel(l, l.totalMoveCount, {}, &view);
                nodes += r.nodes;
                worst = std::max(worst, puzzle::VerdictExitCode(r.verdict));
            }
    }
    state.counters["levels"] = static_cast<double>(scene.levels.size() + scene.bossLevels.size());
    state.counters["nodes"] = static_cast<double>(nodes);
    state.counters["verdict"] = worst;
}
BENCHMARK(BM_ShippedLevels)->Unit(benchmark::kMillisecond);

void BM_WalledRoom(benchmark::State& state) {
    const app::LevelData l = WalledRoom();
    puzzle::SolveResult r;
    for (auto _ : state) r = puzzle::SolveLevel(l, -1);
    state.counters["blocks"] = static_cast<double>(l.blocks.size());
    state.counters["nodes"] = static_cast<double>(r.nodes);
    state.counters["verdict"] = puzzle::VerdictExitCode(r.verdict);
    state.counters["moves"] = static_cast<double>(r.moves.size());
    state.counters["MiB"] = static_cast<double>(r.peakBytes) / (1 << 20);
}
BENCHMARK(BM_WalledRoom)->Unit(benchmark::kMillisecond);

// A larger walled-in room whose boards outgrow the search's budget: the tables stop at the
// bytes asked for (MiB, the most they held, against budgetMiB).
void BM_WalledRoomOverBudget(benchmark::State& state) {
    const app::LevelData l = WalledRoom(6, 5, 4);
    puzzle::SolverLimits limits;
    limits.maxBytes = static_cast<std::size_t>(state.range(0)) << 20;
    limits.maxNodes = std::numeric_limits<std::int64_t>::max();
    puzzle::SolveResult r;
    for (auto _ : state) r = puzzle::SolveLevel(l, -1, limits);
    state.counters["budgetMiB"] = static_cast<double>(state.range(0));
    state.counters["MiB"] = static_cast<double>(r.peakBytes) / (1 << 20);
    state.counters["verdict"] = puzzle::VerdictExitCode(r.verdict);
}
BENCHMARK(BM_WalledRoomOverBudget)->Arg(2)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return goalMissed ? 1 : 0;
}
