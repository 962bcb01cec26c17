// The exact solver against hand-built levels with known answers, its budgets and its refusals,
// and the playable-move rule.
#include <gtest/gtest.h>

#include <atomic>

#include <cmath>
#include <string>
#include <vector>

#include "puzzle/board.h"
#include "puzzle/solver.h"
#include "tests/support/drawn_level.h"

namespace {

using engine::Vector3;

int Slides(const std::vector<puzzle::Move>& moves) {
    int n = 0;
    for (const puzzle::Move& m : moves) n += !m.leaves;
    return n;
}

}  // namespace

TEST(LevelSolver, FindsTheFewestMovesOfHandBuiltLevels) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        int slides;  // sliding moves of a shortest way (the rest are the blocks' leaves)
    };
    const Case cases[] = {
        {"every block free", {".A.B."}, 0},
        {"one slide to what it meets", {"###.#", "#A..#", "#####"}, 1},
        {"one slide stopped short", {"##.##", "#A..#", "#####"}, 1},
        {"three slides through a bend", {"####.###", "#A.#.###", "##...###", "########"}, 3},
        {"out through the place another block left, stopping short", {"##.##", "#BA.#", "#####"}, 1},
        {"seven slides in three rooms", {"####.####.###.#", "#A.#.#C.#.#E..#", "##...##...#####", "###############"}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const puzzle::LevelData level = kbtest::DrawnLevel(c.rows);
        const puzzle::SolveResult r = puzzle::SolveLevel(level, -1);
        ASSERT_EQ(r.verdict, puzzle::Verdict::Fewest) << puzzle::VerdictText(r);
        EXPECT_EQ(Slides(r.moves), c.slides);
        EXPECT_EQ(r.moves.size(), level.blocks.size() + static_cast<std::size_t>(c.slides));
        EXPECT_EQ(puzzle::ReplayMoves(level, r.moves), "");
        EXPECT_EQ(puzzle::VerdictText(r), "fewest " + std::to_string(r.moves.size()) + " (proved)");
        // A budget of exactly the fewest, or more, still proves the fewest; one move fewer than
        // the fewest is proved impossible.
        const int fewest = static_cast<int>(r.moves.size());
        for (int budget : {fewest, fewest + 1}) {
            SCOPED_TRACE("budget " + std::to_string(budget));
            const puzzle::SolveResult within = puzzle::SolveLevel(level, budget);
            EXPECT_EQ(puzzle::VerdictText(within), "fewest " + std::to_string(fewest) + " (proved)");
            EXPECT_EQ(within.moves.size(), r.moves.size());
        }
        const puzzle::SolveResult tight = puzzle::SolveLevel(level, fewest - 1);
        EXPECT_EQ(puzzle::VerdictText(tight), "cannot be cleared within the budget (proved)");
    }
}

TEST(LevelSolver, ProvesALevelThatCannotBeClearedAndNamesEachVerdictsExitCode) {
    // The blocks can shuffle about their room but no lane ever opens to the outside.
    const puzzle::SolveResult r = puzzle::SolveLevel(kbtest::DrawnLevel({"######", "#A.B.#", "#..C.#", "######"}), -1);
    EXPECT_EQ(r.verdict, puzzle::Verdict::Cannot);
    EXPECT_GT(r.nodes, 1);
    EXPECT_EQ(puzzle::VerdictExitCode(puzzle::Verdict::Fewest), 0);
    EXPECT_EQ(puzzle::VerdictExitCode(puzzle::Verdict::Cannot), 1);
    EXPECT_EQ(puzzle::VerdictExitCode(puzzle::Verdict::Cleared), 3);
    EXPECT_EQ(puzzle::VerdictExitCode(puzzle::Verdict::Unknown), 4);
}

TEST(LevelSolver, SaysUnknownWhenTheBudgetRunsOut) {
    const puzzle::LevelData bend = kbtest::DrawnLevel({"####.###", "#A.#.###", "##...###", "########"});
    puzzle::SolverLimits tiny;
    tiny.maxNodes = 3;
    const puzzle::SolveResult r = puzzle::SolveLevel(bend, -1, tiny);
    EXPECT_TRUE(r.verdict == puzzle::Verdict::Unknown || r.verdict == puzzle::Verdict::Cleared) << puzzle::VerdictText(r);
    if (r.verdict == puzzle::Verdict::Unknown) EXPECT_EQ(puzzle::VerdictText(r), "unknown: search budget reached");
    else EXPECT_NE(puzzle::VerdictText(r).find("(not proved fewest)"), std::string::npos);
}

// Levels off the unit grid are decided over the board's own casts: the full slide, or a whole
// number of units short of it.
TEST(LevelSolver, DecidesLevelsOffTheUnitGrid) {
    // A runs right into a thin wall (0.2 thick) and stops at x = 4; the way out is the gap at
    // x = 3, so its one slide stops a unit short of the wall. B, behind the wall, just leaves.
    puzzle::LevelData thin = kbtest::DrawnLevel({"########", "#A.....B", "###.####"});
    thin.obstacles.push_back({{4.6f, 0, 1}, {0.2f, 0.98f, 0.98f}, {}});
    // One block a little off its cell, and the other free.
    puzzle::LevelData off = kbtest::DrawnLevel({"A.B"});
    off.blocks[1].position.x += 0.4f;
    // Three rooms on the grid, shifted off it by 0.3: the same fewest as on the grid.
    puzzle::LevelData rooms = kbtest::DrawnLevel({"####.####.###.#", "#A.#.#C.#.#E..#", "##...##...#####", "###############"});
    for (puzzle::BlockData& b : rooms.blocks) b.position.x += 0.3f;
    for (puzzle::ObstacleData& o : rooms.obstacles) o.position.x += 0.3f;
    // A block in a box of thin walls: it slides about but never gets out.
    puzzle::LevelData boxed = kbtest::DrawnLevel({"A.."});
    for (float z : {-0.6f, 0.6f}) boxed.obstacles.push_back({{1, 0, z}, {3.4f, 0.98f, 0.2f}, {}});
    for (float x : {-0.6f, 2.6f}) boxed.obstacles.push_back({{x, 0, 0}, {0.2f, 0.98f, 1.4f}, {}});
    struct Case {
        const char* name;
        const puzzle::LevelData& level;
        const char* verdict;
        int shortStops;  // slides of the way found that stop short of what they meet (-1: any)
    };
    const Case cases[] = {
        {"a stop short of a thin wall", thin, "fewest 3 (proved)", 1},
        {"a block off its cell", off, "fewest 2 (proved)", 0},
        {"rooms shifted off the grid", rooms, "fewest 10 (proved)", -1},
        {"a box of thin walls", boxed, "cannot be cleared within the budget (proved)", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(puzzle::GridLevel::From(c.level).has_value()) << "off the grid";
        const puzzle::SolveResult r = puzzle::SolveLevel(c.level, -1);
        EXPECT_EQ(puzzle::VerdictText(r), c.verdict);
        int shortStops = 0;
        for (const puzzle::Move& m : r.moves) shortStops += !m.leaves && !m.toContact;
        if (c.shortStops >= 0) {
            EXPECT_EQ(shortStops, c.shortStops);
        }
        if (r.verdict != puzzle::Verdict::Fewest) continue;
        EXPECT_EQ(puzzle::ReplayMoves(c.level, r.moves), "");
        // One move fewer than the fewest is proved impossible.
        const int fewest = static_cast<int>(r.moves.size());
        EXPECT_EQ(puzzle::VerdictText(puzzle::SolveLevel(c.level, fewest)), c.verdict);
        EXPECT_EQ(puzzle::VerdictText(puzzle::SolveLevel(c.level, fewest - 1)), "cannot be cleared within the budget (proved)");
    }
    // The thin wall's way: A right, stopped a unit short of the wall, then out through the gap.
    const puzzle::SolveResult r = puzzle::SolveLevel(thin, -1);
    ASSERT_EQ(r.moves.size(), 3u);
    const puzzle::Move& slide = r.moves[0].leaves ? r.moves[1] : r.moves[0];
    EXPECT_EQ(slide.block, 0);
    EXPECT_NEAR(slide.distance, 2, 1e-3);
    EXPECT_FALSE(slide.toContact);
}

// A walled-in room of 26 blocks and 9 free cells: millions of boards, none with a way out.
TEST(LevelSolver, TheSearchHoldsNoMoreThanItsBytesAndStopsWhenAsked) {
    const puzzle::LevelData room =
        kbtest::DrawnLevel({"#########", "#ABCDEF.#", "#G.HIJKL#", "#MNOP.QR#", "#S.TUV.W#", "#XY.Z...#", "#########"});
    for (std::size_t budget : {std::size_t{1} << 20, std::size_t{6} << 20}) {
        SCOPED_TRACE(budget);
        puzzle::SolverLimits limits;
        limits.maxBytes = budget;
        const puzzle::SolveResult r = puzzle::SolveLevel(room, -1, limits);
        EXPECT_EQ(puzzle::VerdictText(r), "unknown: search budget reached") << "never a false proof";
        EXPECT_LE(r.peakBytes, budget);
        EXPECT_GT(r.peakBytes, budget / 2) << "the budget is what stopped it";
    }
    std::atomic<bool> stop{true};
    puzzle::SolverLimits limits;
    limits.cancel = &stop;
    const puzzle::SolveResult r = puzzle::SolveLevel(room, -1, limits);
    EXPECT_EQ(puzzle::VerdictText(r), "unknown: the search was stopped");
    EXPECT_LE(r.nodes, 1);
}

// Where the grid model and the game's casts disagree, the answer is not trusted: a stone a
// little over a cell wide (within what the grid rounds to whole cells) reaches into the lane
// of block A, so on the grid A leaves along +x at once but in the game it meets the stone. The
// grid's answer, replayed through the board, fails, and the verdict is Unknown with the move.
TEST(LevelSolver, AnAnswerTheGamesCastsDisagreeWithIsUnknown) {
    puzzle::LevelData level = kbtest::DrawnLevel({"####", "#A..", "####"});
    ASSERT_EQ(puzzle::SolveLevel(level, -1).verdict, puzzle::Verdict::Fewest) << "drawn true to the grid";
    const Vector3 a = level.blocks.at(0).position;
    int widened = 0;
    for (puzzle::ObstacleData& o : level.obstacles) {
        const Vector3 d = o.position - a;
        if (std::fabs(d.x - 1) < 1e-3f && std::fabs(d.y) < 1e-3f && std::fabs(std::fabs(d.z) - 1) < 1e-3f) {
            o.size.z = 1.05f;  // 0.025 over its cell on each side: still one cell on the grid
            ++widened;
        }
    }
    ASSERT_EQ(widened, 2) << "the stones beside A's way out";
    ASSERT_TRUE(puzzle::GridLevel::From(level).has_value()) << "the grid still takes the level";

    const puzzle::SolveResult r = puzzle::SolveLevel(level, -1);
    EXPECT_EQ(r.verdict, puzzle::Verdict::Unknown) << puzzle::VerdictText(r);
    EXPECT_TRUE(r.moves.empty());
    EXPECT_NE(r.note.find("the grid model and the game's casts disagree at move 1"), std::string::npos) << r.note;
    EXPECT_NE(r.note.find("cannot leave that way"), std::string::npos) << r.note;
}

TEST(LevelSolver, CountsOnlyMovesOfBlocksTheCameraCanReach) {
    // Block A sits under a wide stone roof with its way down open: it could leave at once, but
    // no camera turn looking down at the game's tilt sees any of it. Block B stands in the open.
    puzzle::LevelData l;
    l.file = "hidden.json";
    puzzle::BlockData a, b;
    a.position = {0, 0, 0};
    b.position = {4, 1, 0};
    l.blocks = {a, b};
    l.obstacles.push_back({{0, 1, 0}, {4.98f, 0.98f, 4.98f}, {}});
    for (int i = 0; i < 4; ++i) {
        // Walls round A's sides, so only its underside is open.
        const Vector3 side[4] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
        l.obstacles.push_back({side[i], {0.98f, 0.98f, 0.98f}, {}});
    }
    puzzle::CameraView view;
    puzzle::Board sim(l);
    EXPECT_FALSE(sim.Touchable(0, view));
    EXPECT_TRUE(sim.Touchable(1, view));

    EXPECT_EQ(puzzle::SolveLevel(l, -1).verdict, puzzle::Verdict::Fewest) << "without the rule A just leaves";
    // The proof is the game's rules'; the camera's test is a filter stated beside it.
    const puzzle::SolveResult r = puzzle::SolveLevel(l, -1, {}, &view);
    EXPECT_EQ(puzzle::VerdictText(r), "fewest 2 (proved); no way over touchable moves within the budget");
    EXPECT_FALSE(r.touchable);
    // The generator's question (is the proved fewest way touchable?) is answered by the verdict.
    const puzzle::SolveResult asked = puzzle::SolveLevel(l, -1, {}, &view, /*searchTouchable=*/false);
    EXPECT_EQ(puzzle::VerdictText(asked), "unknown: the way found moves a block no camera turn touches");
    const std::vector<puzzle::Move> plan = {{1, 0, true, 0}, {0, 5, true, 0}};
    EXPECT_NE(puzzle::ReplayMoves(l, plan, &view).find("cannot be touched from any camera turn"), std::string::npos);
}

// The nook level (kbtest::NookLevel): the fewest way takes the hidden block H out first, 7
// moves; over moves of blocks the camera's sampled test can touch it takes 8. The proof is the
// 7; the 8 is a filter stated beside it, never "cannot be cleared".
TEST(LevelSolver, TheTouchFilterNeverTurnsAProofIntoCannot) {
    const puzzle::LevelData l = kbtest::NookLevel();
    const puzzle::CameraView view = kbtest::NookView();
    ASSERT_FALSE(puzzle::Board(l).Touchable(0, view)) << "H is hidden at the start";

    const struct {
        int budget;
        const char* verdict;
    } cases[] = {
        {7, "fewest 7 (proved); no way over touchable moves within the budget"},
        {8, "fewest 7 (proved); fewest 8 over touchable moves"},
        {-1, "fewest 7 (proved); fewest 8 over touchable moves"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("budget " + std::to_string(c.budget));
        const puzzle::SolveResult r = puzzle::SolveLevel(l, c.budget, {}, &view);
        EXPECT_EQ(puzzle::VerdictText(r), c.verdict);
        EXPECT_EQ(r.verdict, puzzle::Verdict::Fewest);
        EXPECT_EQ(puzzle::VerdictExitCode(r.verdict), 0);
        EXPECT_EQ(r.moves.size(), 7u);
        EXPECT_EQ(puzzle::ReplayMoves(l, r.moves), "");
    }
}

// Stepped a board at a time, the decision is the one taken at once, for each kind of search:
// the grid, the touch filter after it, and the board's own casts.
TEST(LevelSolver, ASteppedDecisionIsTheWholeOne) {
    puzzle::LevelData thin = kbtest::DrawnLevel({"########", "#A.....B", "###.####"});
    thin.obstacles.push_back({{4.6f, 0, 1}, {0.2f, 0.98f, 0.98f}, {}});
    const puzzle::CameraView view = kbtest::NookView();
    const struct {
        const char* name;
        puzzle::LevelData level;
        const puzzle::CameraView* camera;
    } cases[] = {
        {"the grid", kbtest::DrawnLevel({"####.####.###.#", "#A.#.#C.#.#E..#", "##...##...#####", "###############"}), nullptr},
        {"the touch filter", kbtest::NookLevel(), &view},
        {"off the grid", thin, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const puzzle::SolveResult whole = puzzle::SolveLevel(c.level, -1, {}, c.camera);
        puzzle::LevelSolve stepped(c.level, -1, {}, c.camera);
        int steps = 1;
        while (!stepped.Advance(1)) ++steps;
        EXPECT_GT(steps, 2) << "taken a board at a time";
        EXPECT_EQ(puzzle::VerdictText(stepped.result()), puzzle::VerdictText(whole));
        EXPECT_EQ(stepped.result().moves.size(), whole.moves.size());
        EXPECT_EQ(puzzle::ReplayMoves(c.level, stepped.result().moves), "");
    }
}
