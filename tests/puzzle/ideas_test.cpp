// The ideas a level asks for, measured on small rooms of stones built cell by cell; the camera's
// view of a level at its starting turn; and the generator aiming at those measures.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "puzzle/generator.h"
#include "puzzle/ideas.h"
#include "puzzle/solver.h"
#include "puzzle/start_view.h"

namespace {

using engine::Vector3;
using puzzle::Bit;
using puzzle::Idea;

puzzle::LevelData Room(const std::vector<Vector3>& blocks, const std::vector<Vector3>& stones, int budget) {
    puzzle::LevelData l;
    l.totalMoveCount = budget;
    for (const Vector3& at : blocks) {
        puzzle::BlockData b;
        b.position = at;
        b.pieces = {{{0, 0, 0}, {0.98f, 0.98f, 0.98f}}};
        l.blocks.push_back(b);
    }
    for (const Vector3& at : stones) l.obstacles.push_back({at, {0.98f, 0.98f, 0.98f}, {}});
    return l;
}

puzzle::IdeaSet IdeasOf(const puzzle::LevelData& l) {
    const puzzle::SolveResult r = puzzle::SolveLevel(l, l.totalMoveCount);
    EXPECT_EQ(r.verdict, puzzle::Verdict::Fewest);
    return puzzle::IdeasOf(l, r, puzzle::MeasureLevel(l, r, 0));
}

}  // namespace

TEST(Ideas, EachRoomAsksForItsOwnIdeaAndNoOther) {
    // A block walled in on five sides; its only open side differs per case.
    const std::vector<Vector3> shut = {{0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
    auto with = [&](std::vector<Vector3> more) {
        more.insert(more.begin(), shut.begin(), shut.end());
        return more;
    };
    const struct Case {
        const char* what;
        puzzle::LevelData level;
        puzzle::IdeaSet ideas;
        int keptByStones;
    } cases[] = {
        {"every block free", Room({{0, 0, 0}, {3, 0, 0}}, {}, 5), 0, 0},
        // The middle block leaves only once its six neighbours are out.
        {"order", Room({{0, 0, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}, {}, 20), Bit(Idea::Order), 0},
        // Shut in on every side but +x, where a walled cell with an open top lies: slide, then up.
        {"lid", Room({{0, 0, 0}}, with({{1, -1, 0}, {1, 0, 1}, {1, 0, -1}, {2, 0, 0}}), 5), Bit(Idea::Lid), 1},
        // Open to +x through a gap between two stones: closed, the block could not leave.
        {"window", Room({{0, 0, 0}}, with({{1, 0, 1}, {1, 0, -1}}), 5), Bit(Idea::Window), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(puzzle::IdeaNames(IdeasOf(c.level)), puzzle::IdeaNames(c.ideas));
        EXPECT_EQ(puzzle::BlocksKeptByStones(c.level), c.keptByStones);
    }
}

TEST(Ideas, NamesAndHintsFitTheirUses) {
    for (const puzzle::IdeaInfo& i : puzzle::Ideas()) {
        SCOPED_TRACE(std::string(i.name));
        EXPECT_EQ(puzzle::IdeaNamed(i.name), i.idea);
        EXPECT_LE(i.hint.size(), 40u) << "one line of a phone's screen";
    }
    EXPECT_EQ(puzzle::IdeaNamed("lids"), std::nullopt);
    EXPECT_EQ(puzzle::IdeaNames(Bit(Idea::Lid) | Bit(Idea::Twice)), "lid, twice");
    EXPECT_EQ(puzzle::IdeaNames(0), "none");
}

// Stones on the sides a camera at a turn looks at hide a block; from the other side, or with one
// of them gone, it shows. Blocks in front of it never count. (At a turn between the axes the
// camera looks into the corner between two walls and sees the block's edge there.)
TEST(StartView, ABlockBehindStonesOnTheCamerasSideIsHidden) {
    const puzzle::CameraView view;  // tilted 30 degrees down, 16 units from the origin
    const std::vector<Vector3> walls = {{0, 1, 0}, {-1, 0, 0}, {0, 0, -1}};
    const struct Case {
        const char* what;
        std::vector<Vector3> blocks, stones;
        float turn;
        std::vector<int> hidden;
    } cases[] = {
        {"walled on the camera's side", {{0, 0, 0}}, walls, 0, {0}},
        {"seen from the other side", {{0, 0, 0}}, walls, 180, {}},
        {"the wall it faces gone", {{0, 0, 0}}, {{0, 1, 0}, {-1, 0, 0}}, 0, {}},
        {"seen into the corner", {{0, 0, 0}}, walls, 45, {}},
        {"blocks in front", {{0, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, -1}}, {}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(puzzle::BlocksHiddenByStones(Room(c.blocks, c.stones, 5), view, c.turn), c.hidden);
    }
}

// A small room asked to teach the trap: the level shows it and only the ideas allowed, keeps
// some first move losing, carries the hint, and no block hides behind stones at the start.
TEST(GenerateLevel, MeetsTheFirstMoveAndIdeaTargets) {
    puzzle::GeneratorSettings g;
    g.size = {4, 1, 3};
    g.room = true;
    g.lids = 4;
    g.windows = 0;
    g.blocks = 8;
    g.variants = {"unit", "long"};
    g.minSlides = 1;
    g.maxSlides = 4;
    g.slack = 1;
    g.maxFirstMoves = 99;
    g.motifs = Bit(Idea::Trap);
    g.allowed = Bit(Idea::Order) | Bit(Idea::Lid);
    g.hint = "Careful";
    g.visibleAtStart = true;
    g.tries = 4000;
    g.seed = 116;
    const puzzle::LevelData l = puzzle::GenerateLevel(g);
    const puzzle::SolveResult r = puzzle::SolveLevel(l, l.totalMoveCount, {}, &g.view, false);
    ASSERT_EQ(r.verdict, puzzle::Verdict::Fewest);
    EXPECT_EQ(static_cast<int>(r.moves.size()), l.fewest);
    const puzzle::Difficulty d = puzzle::MeasureLevel(l, r, 0);
    EXPECT_LT(d.firstMoves, 1.0);
    const puzzle::IdeaSet ideas = puzzle::IdeasOf(l, r, d);
    EXPECT_TRUE(ideas & Bit(Idea::Trap)) << puzzle::IdeaNames(ideas);
    EXPECT_EQ(ideas & ~(Bit(Idea::Order) | Bit(Idea::Lid) | Bit(Idea::Trap)), 0u) << puzzle::IdeaNames(ideas);
    EXPECT_EQ(l.hint, "Careful");
    EXPECT_TRUE(puzzle::BlocksHiddenByStones(l, g.view, g.startTurn).empty());

    g.maxFirstMoves = 0;  // every first move losing: the leaves never do
    g.tries = 50;
    try {
        puzzle::GenerateLevel(g);
        ADD_FAILURE() << "made a level no cluster can be";
    } catch (const puzzle::GeneratorError& e) {
        EXPECT_NE(std::string(e.what()).find("missed --first-moves"), std::string::npos) << e.what();
    }
}
