// Undo, restart during play, the dead end that explains itself, and the free hints: through the
// real buttons of the game scene.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/trace.h"
#include "engine/core/scene.h"
#include "engine/physics/box_collider.h"
#include "engine/ui/ui.h"
#include "game/game_manager.h"
#include "game/registry.h"
#include "play/block.h"
#include "play/block_manager.h"
#include "play/dead_end.h"
#include "play/input_manager.h"
#include "presentation/ui_manager.h"
#include "tests/support/drawn_level.h"
#include "tests/support/headless_game.h"

namespace {

using engine::Vector3;
using game::Registry;
using kbtest::HeadlessGame;

// The level fills both lists, so the game plays this board whichever list it draws from. Every
// test that builds its scene here can therefore rely on knowing the blocks and the budget.
app::SceneData OneLevel(const app::LevelData& level) {
    app::SceneData setup;
    setup.levels = {level};
    setup.bossLevels = {level};
    setup.bossLevelFrequency = 0;
    setup.pivotAtClusterCentre = false;  // drag lengths measured around the origin
    return setup;
}

// Two unit blocks in a column, two cells apart: A below is stopped by B above, B leaves upwards
// (or to either side).
app::SceneData Column(int budget) { return OneLevel(kbtest::UnitBlocksLevel("column.json", {{0, 0, 0}, {0, 3, 0}}, budget)); }

// The corridor level (kbtest::CorridorLevel): one move takes its block out, two once it has slid
// against the wall.
app::SceneData Corridor(int budget) { return OneLevel(kbtest::CorridorLevel(budget)); }

// Neither lookup is checked before it is dereferenced, so the name must belong to an object that
// exists and carries a Text component.
std::string TextOf(const std::string& name) { return engine::GameObject::Find(name)->GetComponent<engine::Text>()->text(); }
// Only x is read, which is enough for panels: the tests below take 1 as fully open and 0 as
// closed.
float ScaleOf(const engine::Ref<engine::GameObject>& go) { return go->transform()->localScale().x; }
// This looks at a single collider, so it speaks for the whole block only when the block has one
// piece, as the unit blocks here do.
bool Enabled(play::Block* b) { return b->GetComponentInChildren<engine::BoxCollider>()->enabled(); }

// The budget is the thread through this test: 5 falls to 3 over a slide and a leave, climbs back
// to 5 over two undos, and must stay at 5 on a third.
TEST(PlayControls, UndoTakesBackSlidesAndLeavesDownToTheStart) {
    HeadlessGame g(Column(5), kbtest::TutorialsDone);
    g.Seconds(0.3);
    const std::vector<play::Block*> blocks = g.BlocksLeft();
    // The blocks start at heights 0 and 3, so a threshold of 1 tells them apart without relying on
    // the order of BlocksLeft.
    play::Block* a = blocks[0]->transform()->position().y < 1 ? blocks[0] : blocks[1];
    play::Block* b = a == blocks[0] ? blocks[1] : blocks[0];
    // Taken before any drag, because the undos are compared with these positions exactly, with no
    // tolerance.
    const Vector3 atA = a->transform()->position(), atB = b->transform()->position();

    g.DragBlock(a, Vector3::up());  // against B
    const Vector3 slidA = a->transform()->position();
    // Without a real slide the later undo of A would have nothing to prove, so the test stops here
    // if A hardly moved.
    ASSERT_GT(slidA.y, atA.y + 1) << "A slid up to B";
    g.DragBlock(b, Vector3::up());  // B leaves
    g.Seconds(1.0);
    ASSERT_EQ(g.BlocksLeft().size(), 1u);
    // A slide that takes no block out costs a move just as a leave does: 5 - 2 = 3.
    ASSERT_EQ(g.gm()->leftMoveCount(), 3);

    // Counted after both moves and compared after both undos, so a sound from either undo, or from
    // its button, would show as a difference.
    const std::size_t sounds = g.sounds().size();
    ASSERT_TRUE(g.Tap("undo"));
    g.Frames(2);
    EXPECT_EQ(g.BlocksLeft().size(), 2u) << "the block that left is back";
    EXPECT_EQ(b->transform()->position(), atB);
    // Position alone would not prove the block playable: one back in its cell but still shrunk, or
    // with its collider off, could not be dragged again. Hence the checks on scale and collider.
    EXPECT_EQ(b->transform()->localScale(), Vector3::one());
    EXPECT_TRUE(Enabled(b)) << "it can be touched and met again";
    EXPECT_EQ(g.gm()->leftMoveCount(), 4);
    // Only the digit is searched for, so the wording around the number may change freely.
    EXPECT_EQ(TextOf("MoveCountText").find('4') != std::string::npos, true) << TextOf("MoveCountText");

    // Undo runs newest first: the tap before this one brought B back, and this one returns A from
    // its slide.
    ASSERT_TRUE(g.Tap("undo"));
    g.Seconds(0.5);
    EXPECT_EQ(a->transform()->position(), atA) << "back where it stood, exactly";
    EXPECT_EQ(g.gm()->leftMoveCount(), 5);
    EXPECT_EQ(g.sounds().size(), sounds) << "no knock and no sound replays";

    // The button must still accept a tap when the history is empty; the tap simply changes
    // nothing.
    ASSERT_TRUE(g.Tap("undo"));
    g.Frames(2);
    EXPECT_EQ(g.gm()->leftMoveCount(), 5) << "nothing before the start";
    EXPECT_TRUE(g.blocks()->board().history().empty());

    // The board plays on as new: B leaves again, then A.
    g.DragBlock(b, Vector3::up());
    g.DragBlock(a, Vector3::up());
    g.Seconds(0.5);
    EXPECT_TRUE(g.BlocksLeft().empty());
    EXPECT_TRUE(g.gm()->_levelPassed) << "a level cleared after undos passes as usual";
    EXPECT_EQ(Registry::LevelIndex(), 1);
}

// With a budget of 1, taking B out sideways spends the last move while A is still on the board,
// which is what fails the level.
TEST(PlayControls, UndoOnTheFailurePanelPlaysOn) {
    HeadlessGame g(Column(1), kbtest::TutorialsDone);
    g.Seconds(0.3);
    play::Block* b = g.BlocksLeft()[0]->transform()->position().y > 1 ? g.BlocksLeft()[0] : g.BlocksLeft()[1];
    g.DragBlock(b, Vector3::right());
    // The wait covers both the failure and the panel's opening, since the scale is then expected
    // to be exactly 1.
    g.Seconds(1.8);
    ASSERT_EQ(ScaleOf(g.ui()->losePanel), 1.0f) << "out of moves";
    EXPECT_FALSE(g.input()->TakesTouches());

    ASSERT_TRUE(g.Tap("lose_undo"));
    g.Frames(2);
    EXPECT_EQ(ScaleOf(g.ui()->losePanel), 0.0f) << "the panel closes";
    EXPECT_EQ(g.gm()->leftMoveCount(), 1);
    EXPECT_EQ(g.BlocksLeft().size(), 2u);
    EXPECT_TRUE(g.input()->TakesTouches()) << "the level plays on";
    // The same drag as before the failure, so a block that left, returned and leaves again is
    // covered as well.
    g.DragBlock(b, Vector3::right());
    g.Seconds(0.5);
    EXPECT_EQ(g.BlocksLeft().size(), 1u) << "a drag moves blocks again";
}

TEST(PlayControls, ADeadEndSaysWhyLeavesTheBoardInSightAndCanBeTakenBack) {
    HeadlessGame g(Corridor(2), kbtest::TutorialsDone);
    g.Seconds(0.3);
    play::Block* b = g.BlocksLeft()[0];
    const Vector3 at = b->transform()->position();
    g.DragBlock(b, Vector3::right(), 900);  // against the wall: two moves needed, one left
    // The verdict need not fall in the same frame as the drag's end, so the test polls for it. It
    // comes with one move still left, unlike the failure above.
    ASSERT_TRUE(g.FramesUntil([&] { return g.gm()->_levelFailed; })) << "the dead end is told";
    g.Seconds(1.6);
    EXPECT_EQ(TextOf("LosePanel_title"), "No Way Out");
    EXPECT_EQ(TextOf("LosePanel_reason"), "1 move cannot clear 1 block");
    EXPECT_TRUE(g.ui()->loseReasonText->gameObject()->activeInHierarchy());
    // The panel stands below the board: its top is under the block's image.
    const engine::Rect panel = g.ui()->losePanel->GetComponent<engine::RectTransform>()->screenRect();
    // The rectangle's y is its lower edge and screen y grows upwards, so y + height is the panel's
    // top.
    EXPECT_LT(panel.y + panel.height, g.ScreenOf(b->transform()->position()).y);

    ASSERT_TRUE(g.Tap("lose_undo"));
    g.Frames(2);
    EXPECT_EQ(b->transform()->position(), at);
    // The dead end changes the title, the reason line and the panel's place. Undo has to reset all
    // three, or a later plain failure would open with the wrong words in the wrong spot.
    EXPECT_EQ(TextOf("LosePanel_title"), "Out of Moves") << "the panel is the plain one again";
    EXPECT_FALSE(g.ui()->loseReasonText->gameObject()->activeInHierarchy());
    const engine::Rect centred = g.ui()->losePanel->GetComponent<engine::RectTransform>()->screenRect();
    EXPECT_NEAR(centred.y + centred.height / 2, g.engine().screen().height / 2.0f, 2.0f);
    g.DragBlock(b, Vector3::back());  // out through the gap
    g.Seconds(0.5);
    EXPECT_TRUE(g.gm()->_levelPassed);
}

TEST(PlayControls, RestartDuringPlayStartsTheLevelAgain) {
    HeadlessGame g(Column(5), kbtest::TutorialsDone);
    g.Seconds(0.3);
    // The board has to differ from its start first; otherwise the full budget and the two blocks
    // checked below would prove nothing.
    g.DragBlock(g.BlocksLeft()[1], Vector3::right());
    const int loads = g.sceneLoads();
    ASSERT_TRUE(g.Tap("restart_play"));
    ASSERT_TRUE(g.WaitForReload());
    g.Frames(1);
    EXPECT_EQ(g.sceneLoads(), loads + 1);
    EXPECT_EQ(g.gm()->leftMoveCount(), 5);
    EXPECT_EQ(g.gm()->LevelNumber(), 1);
    EXPECT_EQ(g.BlocksLeft().size(), 2u);
}

TEST(PlayControls, TheTraceRecordsEveryMoveTakenBack) {
    HeadlessGame g(Column(5), kbtest::TutorialsDone);
    std::vector<nlohmann::json> lines;
    // The callback writes into lines by reference, so lines has to be declared before the trace
    // and outlive it.
    app::TraceWriter trace(g.engine(), [&](const std::string& l) { lines.push_back(nlohmann::json::parse(l)); });
    g.Seconds(0.3);
    trace.Poll();
    g.DragBlock(g.BlocksLeft()[1], Vector3::right());
    // One poll follows each action, so the move is recorded at 5 - 1 = 4 left and the undo at 5.
    trace.Poll();
    ASSERT_TRUE(g.Tap("undo"));
    trace.Poll();
    std::vector<std::string> kinds;
    for (const auto& l : lines)
        if (l["event"] == "move" || l["event"] == "undo")
            kinds.push_back(l["event"].get<std::string>() + std::to_string(l["left"].get<int>()));
    EXPECT_EQ(kinds, (std::vector<std::string>{"move4", "undo5"}));
}

// ---- the free hints --------------------------------------------------------------------------

play::HintControl* Hint() { return engine::Objects::FindObjectOfType<play::HintControl>(); }

TEST(FreeHints, WithNoneLeftTheButtonSaysSoAndShowsNoHint) {
    HeadlessGame g(Column(5), [](engine::Engine& e) {
        kbtest::TutorialsDone(e);
        kbtest::Seed({{"FreeHintsKey", 0}})(e);
    });
    g.Seconds(0.3);
    EXPECT_EQ(TextOf("hint_count_text"), "0");
    ASSERT_TRUE(g.Tap("hint"));
    g.Frames(2);
    EXPECT_TRUE(Hint()->noHintsNote->activeInHierarchy());
    // The condition is expected never to hold, so this runs through all the frames FramesUntil
    // allows. The next check depends on that time having passed for the note to go.
    EXPECT_FALSE(g.FramesUntil([] { return Hint()->hinted() != nullptr; }));
    EXPECT_FALSE(Hint()->noHintsNote->activeInHierarchy()) << "the note goes after a while";
    EXPECT_EQ(g.gm()->leftMoveCount(), 5);
}

TEST(FreeHints, NoHintBehindAPanelAndAHintEndsWhenTheBoardChanges) {
    {
        SCOPED_TRACE("behind the failure panel");
        HeadlessGame g(Column(1), kbtest::TutorialsDone);
        g.Seconds(0.3);
        g.DragBlock(g.BlocksLeft()[1], Vector3::right());
        g.Seconds(1.8);
        ASSERT_TRUE(g.gm()->_levelFailed);
        // Asked directly rather than through the button, so the refusal has to come from the
        // control itself and not from a panel covering the button.
        Hint()->Ask();
        EXPECT_FALSE(g.FramesUntil([] { return Hint()->hinted() != nullptr; }));
        // A refused request must not use up a hint: the count is still the 3 a new game starts
        // with.
        EXPECT_EQ(Registry::FreeHints(), 3);
    }
    {
        SCOPED_TRACE("a move while the hint shows");
        HeadlessGame g(Column(5), kbtest::TutorialsDone);
        g.Seconds(0.3);
        ASSERT_TRUE(g.Tap("hint"));
        ASSERT_TRUE(g.FramesUntil([] { return Hint()->hinted() != nullptr; }));
        // The block moved is the one not hinted, which shows that any change of the board ends the
        // hint, not just following it.
        play::Block* other = g.BlocksLeft()[0] == Hint()->hinted() ? g.BlocksLeft()[1] : g.BlocksLeft()[0];
        g.DragBlock(other, Vector3::back());
        EXPECT_EQ(Hint()->hinted(), nullptr) << "the hint was for the board before the move";
        EXPECT_FALSE(Hint()->hand->activeSelf());
    }
}

TEST(FreeHints, TheTutorialsHandStepsAsideWhileAHintShows) {
    HeadlessGame g(Column(5));  // a first run: the first tutorial hint shows
    g.Seconds(0.3);
    ASSERT_TRUE(g.ui()->tutorialPlay->activeInHierarchy());
    ASSERT_TRUE(g.Tap("hint"));
    ASSERT_TRUE(g.FramesUntil([] { return Hint()->hinted() != nullptr; }));
    EXPECT_TRUE(Hint()->hand->activeInHierarchy());
    EXPECT_FALSE(g.ui()->tutorialPlay->activeInHierarchy()) << "one hand at a time";
    // Long enough for the hint to run out by itself; no move is made, so the tutorial is still
    // waiting to return.
    g.Seconds(2.2);
    EXPECT_FALSE(Hint()->hand->activeInHierarchy());
    EXPECT_TRUE(g.ui()->tutorialPlay->activeInHierarchy()) << "the tutorial's hint comes back";
}

TEST(FreeHints, AClearInTheFewestMovesEarnsOne) {
    for (int extra : {0, 1}) {
        SCOPED_TRACE(extra ? "a move more than the fewest" : "in the fewest");
        app::LevelData level = kbtest::UnitBlocksLevel("two.json", {{0, 0, 0}, {0, 3, 0}}, 5);
        // One move for each of the two blocks, the number the clear is measured against.
        level.fewest = 2;
        HeadlessGame g(OneLevel(level), kbtest::TutorialsDone);
        g.Seconds(0.3);
        // Uses a move without taking a block out, so the clear needs 3 moves against a fewest of
        // 2.
        if (extra) g.DragBlock(g.BlocksLeft()[0], Vector3::up(), 10);  // a move into the other block's way
        // The front block is fetched anew on each pass because the list shrinks as blocks leave.
        // The limit of 10 ends the loop if a block never gets out, and the assertion below then
        // reports it.
        for (int i = 0; i < 10 && !g.BlocksLeft().empty() && !g.gm()->_levelPassed; ++i)
            g.DragBlock(g.BlocksLeft().front(), Vector3::right());
        g.Seconds(0.5);
        ASSERT_TRUE(g.gm()->_levelPassed);
        // From a starting 3, a clear in 2 moves gives 4, while one in 3 moves leaves the count at
        // 3.
        EXPECT_EQ(Registry::FreeHints(), extra ? 3 : 4);
    }
}

}  // namespace
