// The shipped levels as a curve: free at first, then a losing first move in every level, fewer
// winning first moves and longer chains later on, a spare move wherever many slides are needed,
// each idea taught alone by a small level with its hint, and bosses a step up from the levels
// played before them that ask only for ideas taught by then. One pass decides every level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/level_tools.h"
#include "app/scene_files.h"
#include "puzzle/ideas.h"
#include "puzzle/solver.h"
#include "puzzle/start_view.h"

namespace fs = std::filesystem;

namespace {

struct Measured {
    const app::LevelData* level;
    int fewest, slides, chain, firstMoves;  // first moves that keep a win, in percent as `levels check` prints it
    puzzle::IdeaSet ideas;
};

struct ShippedCurve : ::testing::Test {
    static void SetUpTestSuite() {
        scene = app::LoadSceneFile((fs::path(KB_SOURCE_DIR) / "assets" / "scenes" / "game.json").string());
        auto measure = [&](const app::LevelData& l) {
            // The camera the game frames the level with.
            const puzzle::CameraView view = app::ViewOf(scene, l);
            const puzzle::SolveResult r = puzzle::SolveLevel(l, l.totalMoveCount, {}, &view, false);
            const puzzle::Difficulty d = puzzle::MeasureLevel(l, r, 0);
            return Measured{&l,
                            static_cast<int>(r.moves.size()),
                            d.slides,
                            d.chain,
                            static_cast<int>(std::lround(d.firstMoves * 100)),
                            puzzle::IdeasOf(l, r, d)};
        };
        for (const app::LevelData& l : scene.levels) levels.push_back(measure(l));
        for (const app::LevelData& l : scene.bossLevels) bosses.push_back(measure(l));
    }
    static void TearDownTestSuite() {
        levels.clear();
        bosses.clear();
    }
    // Level `n` (from 1).
    static const Measured& Level(int n) { return levels[static_cast<std::size_t>(n - 1)]; }
    // The level that first asks for `idea`: the one that teaches it (0: none does).
    static int TeacherOf(puzzle::Idea idea) {
        for (int n = 1; n <= static_cast<int>(levels.size()); ++n)
            if (Level(n).ideas & puzzle::Bit(idea)) return n;
        return 0;
    }
    static puzzle::IdeaSet TaughtBefore(int n) {
        puzzle::IdeaSet taught = 0;
        for (int k = 1; k < n; ++k) taught |= Level(k).ideas;
        return taught;
    }

    static inline app::SceneData scene;
    static inline std::vector<Measured> levels, bosses;
};

}  // namespace

TEST_F(ShippedCurve, EveryLevelIsProvedAndShowsItsBlocksAtTheStart) {
    ASSERT_GE(levels.size(), 200u);
    for (const auto* list : {&levels, &bosses})
        for (const Measured& m : *list) {
            SCOPED_TRACE(m.level->file);
            EXPECT_EQ(m.fewest, m.level->fewest);
            EXPECT_EQ(puzzle::BlocksHiddenByStones(*m.level, app::ViewOf(scene, *m.level), scene.pivotRotation.y), std::vector<int>{});
            if (m.slides >= 6) {
                EXPECT_GE(m.level->totalMoveCount - m.fewest, 1) << "many slides keep a spare move";
            }
        }
}

TEST_F(ShippedCurve, DecisionsGrowAlongTheLevels) {
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(Level(n).level->file);
        EXPECT_EQ(Level(n).chain, 1) << "every block free";
        EXPECT_EQ(Level(n).slides, 0);
        EXPECT_EQ(Level(n).firstMoves, 100);
    }
    for (int n = 16; n <= 200; ++n) EXPECT_LT(Level(n).firstMoves, 100) << Level(n).level->file << ": no first move loses";
    std::vector<int> late;
    for (int n = 61; n <= 200; ++n) late.push_back(Level(n).firstMoves);
    std::sort(late.begin(), late.end());
    EXPECT_LE(late[late.size() / 2], 60) << "median share of winning first moves from level 61";
    EXPECT_GE(std::count_if(late.begin(), late.end(), [](int f) { return f <= 40; }) * 4, static_cast<long>(late.size()));
    int longChains = 0;
    for (int n = 121; n <= 200; ++n) longChains += Level(n).chain >= 5;
    EXPECT_GE(longChains * 5, 80) << "a fifth of levels 121-200 with a chain of five or more";
}

TEST_F(ShippedCurve, EachIdeaIsTaughtAloneByASmallLevelWithItsHint) {
    for (const puzzle::IdeaInfo& i : puzzle::Ideas()) {
        SCOPED_TRACE(std::string(i.name));
        const int n = TeacherOf(i.idea);
        ASSERT_GT(n, 5);
        const Measured& m = Level(n);
        EXPECT_LE(m.level->blocks.size(), 8u) << m.level->file;
        EXPECT_EQ(m.level->hint, i.hint) << m.level->file;
        EXPECT_EQ(m.ideas & ~(TaughtBefore(n) | puzzle::Bit(i.idea)), 0u) << m.level->file << " asks for " << puzzle::IdeaNames(m.ideas);
    }
}

TEST_F(ShippedCurve, EachBossIsAStepUpWithTaughtIdeasOnly) {
    const int every = scene.bossLevelFrequency;
    ASSERT_GT(every, 0);
    for (std::size_t k = 0; k < bosses.size(); ++k) {
        const Measured& b = bosses[k];
        SCOPED_TRACE(b.level->file);
        // Boss k (from 1) comes before ordinary level k x frequency at the earliest.
        const int before = static_cast<int>(k + 1) * every;
        ASSERT_LE(before, static_cast<int>(levels.size()));
        int most = 0;
        for (int n = 1; n < before; ++n) most = std::max(most, Level(n).fewest);
        EXPECT_GE(b.fewest, most);
        EXPECT_LE(2 * b.fewest, 3 * most);
        EXPECT_EQ(b.ideas & ~TaughtBefore(before), 0u) << "asks for " << puzzle::IdeaNames(b.ideas);
    }
}
