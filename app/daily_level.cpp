#include "app/daily_level.h"

#include "app/game_scene.h"
#include "app/level_tools.h"
#include "engine/core/string_hash.h"
#include "puzzle/solver.h"

namespace app {

std::int32_t DailySeed(const game::Day& day) {
    const std::string text = "knockblock daily v" + std::to_string(kDailyRecipe) + " " + game::DayText(day);
    return static_cast<std::int32_t>(engine::StringHash(text) & 0x7fffffffu);
}

std::string DailyFileName(const game::Day& day) { return "daily-" + game::DayText(day) + "-v" + std::to_string(kDailyRecipe) + ".json"; }

puzzle::GeneratorSettings DailySettings(const game::Day& day, std::int32_t seed) {
    puzzle::GeneratorSettings g;
    g.name = DailyFileName(day);
    g.seed = seed;
    g.tries = 200;
    g.view = ViewOf(SceneData{});
    // Rooms are left out: their stones are placed by a shuffle whose draws differ between
    // standard libraries.
    // Weekdays: a cluster of 11 blocks with a stone; weekends: 14 blocks with two stones.
    // Both leave in at least two rounds (not every block is free at the start).
    const bool weekend = game::IsWeekend(day);
    g.size = {4, 3, 3};
    g.blocks = weekend ? 14 : 11;
    g.variants = {"unit", "long", "ell"};
    g.obstacles = weekend ? 2 : 1;
    g.minChain = 2;
    g.maxChain = 100;
    g.slack = 2;
    return g;
}

puzzle::LevelData MakeDailyLevel(const game::Day& day) {
    std::int32_t seed = DailySeed(day);
    for (int tried = 0; tried < kDailyTries; ++tried, seed = static_cast<std::int32_t>((seed + 1) & 0x7fffffff)) {
        const puzzle::GeneratorSettings g = DailySettings(day, seed);
        puzzle::LevelData level;
        try {
            level = puzzle::GenerateLevel(g);
        } catch (const puzzle::GeneratorError&) {
            continue;
        }
        // Proved before it is offered: the solver finds the fewest moves the level states.
        const puzzle::SolveResult r = puzzle::SolveLevel(level, level.totalMoveCount, {}, &g.view);
        if (r.verdict == puzzle::Verdict::Fewest && static_cast<int>(r.moves.size()) == level.fewest) return level;
    }
    throw puzzle::GeneratorError("no daily level for " + game::DayText(day) + " within " + std::to_string(kDailyTries) + " seeds");
}

}  // namespace app
