// The exact level solver: every shipped level decided over playable moves (the whole set per
// iteration, each way found replayed through the game's casts and the camera test), and a
// walled-in room of 20 blocks with no way out, which the search must visit every board it can
// reach to prove, and the same room under small byte budgets, which the search's tables must
// keep to. Counters: nodes = boards stored, verdict = the exit code of the verdict (0
// fewest proved, 1 cannot proved).
//
// Run: bench_solver --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <limits>
#include <string>

#include "puzzle/solver.h"
#include "app/scene_files.h"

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

void BM_ShippedLevels(benchmark::State& state) {
    const app::SceneData scene = app::LoadSceneFile(std::string(KB_SOURCE_DIR) + "/assets/scenes/game.json");
    std::int64_t nodes = 0;
    int worst = 0;
    // Over playable moves, as `levels check` decides them.
    puzzle::CameraView view;
    view.pivot = scene.pivotPosition;
    view.tilt = scene.pivotRotation.x;
    view.distance = scene.cameraDistance;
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

BENCHMARK_MAIN();
