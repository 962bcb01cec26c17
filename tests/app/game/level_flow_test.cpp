// End-to-end level flow through the headless fixture: which level each scene start plays, the
// stored progress after a pass, a failure, a restart and a declined boss offer, the analytics
// calls each sends, the move counter on the clearing move, the boss offer covering its level,
// the pay stored with the pass, and the developer keys, read only with the developer tools on.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "game/game_manager.h"
#include "game/registry.h"
#include "play/block.h"
#include "play/dead_end.h"
#include "play/input_manager.h"
#include "presentation/sound_manager.h"
#include "presentation/ui_manager.h"
#include "tests/support/headless_game.h"

using engine::AnalyticsCall;
using engine::Vector3;
using game::Registry;

namespace {

// Three ordinary and two boss templates of one unit block each, boss frequency 2.
app::SceneData WorkedExampleScene() {
    app::SceneData setup;
    for (const char* f : {"l0.json", "l1.json", "l2.json"}) setup.levels.push_back(kbtest::UnitBlocksLevel(f, {{0, 0, 0}}, 5));
    for (const char* f : {"b0.json", "b1.json"}) setup.bossLevels.push_back(kbtest::UnitBlocksLevel(f, {{0, 0, 0}}, 5));
    setup.bossLevelFrequency = 2;
    return setup;
}

std::string PlayedLevelName() {
    game::Level* copy = engine::Objects::FindObjectOfType<game::Level>();
    return copy ? copy->gameObject()->name() : "";
}

}  // namespace

TEST(LevelFlow, WorkedExampleOfTheLevelOrder) {
    struct Start {
        int levelIndex, bossIndex;
        std::string played;  // "" = the first / second of the new shuffled order
        std::string text;
        bool offer;
    };
    const std::vector<Start> table = {
        {0, 0, "Level l0.json", "Level 1", false},
        {1, 0, "Level b0.json", "Boss Level 1", true},
        {1, 1, "Level l1.json", "Level 2", false},
        {2, 1, "Level l2.json", "Level 3", false},
        {3, 1, "Level b1.json", "Boss Level 2", true},
        {3, 2, "#0", "Level 4", false},
        {4, 2, "#1", "Level 5", false},
        {5, 2, "Level b0.json", "Boss Level 3", true},
    };
    kbtest::HeadlessGame g(WorkedExampleScene());
    g.Frames(1);
    std::vector<std::string> shuffled;
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE("scene start " + std::to_string(i + 1));
        const Start& s = table[i];
        EXPECT_EQ(Registry::LevelIndex(), s.levelIndex);
        EXPECT_EQ(Registry::BossLevelIndex(), s.bossIndex);
        EXPECT_EQ(g.ui()->levelTexts[0]->text(), s.text);
        EXPECT_EQ(g.ui()->askForBossPanel->activeSelf(), s.offer);
        if (i == 5) {
            // Scene 5 reshuffled and stored an order; scene 6 reshuffled it again.
            for (game::Level* l : g.gm()->levels) shuffled.push_back(l->gameObject()->name());
            EXPECT_TRUE(Registry::LevelShuffled());
        }
        std::string expected = s.played;
        if (expected == "#0") expected = shuffled.at(0);
        if (expected == "#1") expected = shuffled.at(1);
        EXPECT_EQ(PlayedLevelName(), expected);
        // Every level-started call carries the ordinary level number.
        EXPECT_EQ(g.analytics().back().call, AnalyticsCall::LevelStarted);
        EXPECT_EQ(g.analytics().back().level, s.levelIndex + 1);
        if (s.offer) {
            ASSERT_TRUE(g.Tap("boss_play"));
        }
        kbtest::PassLevelByDraggingOut(g);
    }
    // The stored order names the three templates once each.
    std::vector<game::Level*> stored = Registry::LoadLevelList(g.gm()->levels);
    EXPECT_EQ(stored.size(), 3u);
}

TEST(LevelFlow, PassFailRestartAndDeclinePaths) {
    app::SceneData setup;
    // Level 1: one block, budget 5. Level 2: two blocks side by side, budget 1 (fails after the
    // first move unless that move empties the board).
    setup.levels = {kbtest::UnitBlocksLevel("one.json", {{0, 0, 0}}, 5), kbtest::UnitBlocksLevel("two.json", {{0, 0, 0}, {0, 2, 0}}, 1)};
    setup.bossLevels = {kbtest::UnitBlocksLevel("boss.json", {{0, 0, 0}}, 5, 50)};
    setup.bossLevelFrequency = 2;
    kbtest::HeadlessGame g(setup);
    g.Frames(1);

    // Pass: completed with the number before the index moves, money stored, index advanced.
    kbtest::PassLevelByDraggingOut(g);
    EXPECT_EQ(Registry::LevelIndex(), 1);
    EXPECT_EQ(Registry::MoneyCount(), 1);
    auto completed =
        std::find_if(g.analytics().begin(), g.analytics().end(), [](const auto& r) { return r.call == AnalyticsCall::LevelCompleted; });
    ASSERT_NE(completed, g.analytics().end());
    EXPECT_EQ(completed->level, 1);

    // Boss offer for level 2, declined: the ordinary level 2 plays with no new offer.
    EXPECT_TRUE(Registry::IsBossLevel());
    EXPECT_TRUE(Registry::IsBossLevelAsked());
    EXPECT_EQ(g.ui()->bossLevelGainText->text(), "50");
    ASSERT_TRUE(g.Tap("boss_decline"));
    ASSERT_TRUE(g.WaitForReload());
    g.Frames(1);
    EXPECT_FALSE(Registry::IsBossLevel());
    EXPECT_FALSE(g.ui()->askForBossPanel->activeSelf());
    EXPECT_EQ(g.ui()->levelTexts[0]->text(), "Level 2");
    EXPECT_EQ(g.ui()->moveCountText->text(), "1 Moves Left");

    // Fail: one move with a block left uses up the budget of 1.
    g.Seconds(0.3);
    std::vector<play::Block*> blocks = g.BlocksLeft();
    ASSERT_EQ(blocks.size(), 2u);
    g.DragBlock(blocks[0], Vector3::right());
    EXPECT_EQ(g.ui()->moveCountText->text(), "0 Moves Left");
    EXPECT_EQ(g.analytics().back().call, AnalyticsCall::LevelFailed);
    EXPECT_EQ(g.analytics().back().level, 2);
    EXPECT_TRUE(g.log().Contains("XXXLevelFailed2"));
    // Input is stopped: another drag moves nothing.
    Vector3 before = blocks[1]->transform()->position();
    g.DragBlock(blocks[1], Vector3::right());
    EXPECT_EQ(blocks[1]->transform()->position(), before);

    // Restart: the same level again, nothing stored changes.
    auto storedBefore = g.settings().values();
    g.Seconds(1.6);
    ASSERT_TRUE(g.Tap("restart"));
    ASSERT_TRUE(g.WaitForReload());
    g.Frames(1);
    EXPECT_EQ(g.settings().values(), storedBefore);
    EXPECT_EQ(g.ui()->levelTexts[0]->text(), "Level 2");
    EXPECT_EQ(g.analytics().back().call, AnalyticsCall::LevelStarted);
    EXPECT_EQ(g.analytics().back().level, 2);
}

TEST(LevelFlow, LastBlockOnTheLastMovePassesAndIsStillCounted) {
    app::SceneData setup;
    setup.levels = {kbtest::UnitBlocksLevel("a.json", {{0, 0, 0}}, 1)};
    setup.bossLevels = {kbtest::UnitBlocksLevel("b.json", {{0, 0, 0}}, 1)};
    kbtest::HeadlessGame g(setup);
    g.Seconds(0.3);
    g.DragBlock(g.BlocksLeft().front(), Vector3::up());
    EXPECT_TRUE(g.gm()->_levelPassed);
    EXPECT_EQ(g.gm()->movesMade, 1);
    EXPECT_EQ(g.ui()->moveCountText->text(), "0 Moves Left");
    for (const auto& r : g.analytics()) EXPECT_NE(r.call, AnalyticsCall::LevelFailed);
}

// The counter follows the level this scene plays, also on the move that clears the board,
// whatever budget the level after it has (the pass has already moved the stored index on).
TEST(LevelFlow, TheClearingMoveIsCountedAgainstThePlayedLevel) {
    struct Case {
        const char* name;
        bool boss;
        int budget, nextBudget;
        std::vector<std::string> shown;  // after each move; the last one clears the board
        int moves;
    };
    const Case cases[] = {
        {"ordinary level, next with a larger budget", false, 5, 9, {"4 Moves Left", "3 Moves Left", "2 Moves Left"}, 3},
        {"ordinary level, next without budget", false, 3, -1, {"2 Moves Left", "1 Moves Left", "0 Moves Left"}, 3},
        {"boss level, next ordinary without budget", true, 5, -1, {"4 Moves Left", "3 Moves Left", "2 Moves Left"}, 3},
        {"boss level, next ordinary with a smaller budget", true, 6, 1, {"5 Moves Left", "4 Moves Left", "3 Moves Left"}, 3},
    };
    const std::vector<Vector3> three = {{0, 0, 0}, {0, 3, 0}, {0, 6, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app::SceneData setup;
        // Boss frequency 1 offers a boss level before level 1; the ordinary levels come after.
        setup.bossLevelFrequency = c.boss ? 1 : 0;
        setup.levels = {kbtest::UnitBlocksLevel("first.json", three, c.boss ? c.nextBudget : c.budget),
                        kbtest::UnitBlocksLevel("next.json", three, c.nextBudget)};
        setup.bossLevels = {kbtest::UnitBlocksLevel("boss.json", three, c.budget),
                            kbtest::UnitBlocksLevel("boss2.json", three, c.nextBudget)};
        kbtest::HeadlessGame g(setup);
        g.Frames(1);
        if (c.boss) {
            ASSERT_TRUE(g.Tap("boss_play"));
        }
        g.Seconds(0.3);
        std::vector<std::string> shown;
        ASSERT_TRUE(kbtest::DragEveryBlockOut(g, [&] { shown.push_back(g.ui()->moveCountText->text()); }))
            << "blocks are still on the board";
        EXPECT_TRUE(g.gm()->_levelPassed);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(g.gm()->movesMade, c.moves);
        EXPECT_TRUE(g.ui()->moveCountText->gameObject()->activeSelf());
        for (const auto& r : g.analytics()) EXPECT_NE(r.call, AnalyticsCall::LevelFailed);
    }
}

// While the boss offer is open it covers the boss level: no drag moves a block or turns the
// camera, and the controls beneath it take no tap; its own buttons and the boss close control
// (the way back to the ordinary level) still work.
TEST(LevelFlow, TheBossOfferTakesEveryTouchUntilItIsAccepted) {
    app::SceneData setup;
    setup.levels = {kbtest::UnitBlocksLevel("l.json", {{0, 0, 0}}, 5)};
    setup.bossLevels = {kbtest::UnitBlocksLevel("boss.json", {{0, 0, 0}, {0, 3, 0}}, 5)};
    setup.bossLevelFrequency = 1;
    setup.cameraRotateSensitivity = 0.25f;
    kbtest::HeadlessGame g(setup, [](engine::Engine&) { Registry::SetTutorialPlayShown(true); });
    g.Seconds(0.3);
    ASSERT_TRUE(g.ui()->askForBossPanel->activeSelf());
    play::Block* block = g.BlocksLeft().front();
    const Vector3 at = block->transform()->position();
    const Vector3 view = g.input()->rotation;

    g.DragBlock(block, Vector3::right());
    g.Swipe({100, 600}, {500, 600}, 8);
    g.Seconds(1.2);
    EXPECT_EQ(block->transform()->position(), at);
    EXPECT_EQ(g.BlocksLeft().size(), 2u);
    EXPECT_EQ(g.gm()->movesMade, 0);
    EXPECT_EQ(g.input()->rotation, view);
    EXPECT_TRUE(g.Tap("sounds"));
    EXPECT_TRUE(g.options()->soundsOn) << "the sound switch lies beneath the offer";
    for (const char* beneath : {"hint", "undo", "restart_play"}) {
        const int loads = g.sceneLoads();
        EXPECT_TRUE(g.Tap(beneath));
        g.Seconds(0.5);
        EXPECT_EQ(g.sceneLoads(), loads) << beneath << " lies beneath the offer";
    }
    EXPECT_EQ(engine::Objects::FindObjectOfType<play::HintControl>()->hinted(), nullptr);

    ASSERT_TRUE(g.Tap("boss_play"));
    EXPECT_FALSE(g.ui()->askForBossPanel->activeSelf());
    g.DragBlock(block, Vector3::right());
    EXPECT_EQ(g.BlocksLeft().size(), 1u) << "accepting uncovers the boss level";
    EXPECT_EQ(g.gm()->movesMade, 1);
}

TEST(LevelFlow, TheBossCloseControlLeavesTheOfferForTheOrdinaryLevel) {
    app::SceneData setup;
    setup.levels = {kbtest::UnitBlocksLevel("l.json", {{0, 0, 0}}, 5)};
    setup.bossLevels = {kbtest::UnitBlocksLevel("boss.json", {{0, 0, 0}, {0, 3, 0}}, 5)};
    setup.bossLevelFrequency = 1;
    kbtest::HeadlessGame g(setup, kbtest::TutorialsDone);
    g.Seconds(0.3);
    ASSERT_TRUE(g.ui()->askForBossPanel->activeSelf());
    ASSERT_TRUE(Registry::IsBossLevel());
    ASSERT_TRUE(g.Tap("boss_close")) << "the close control stands over the offer's cover";
    ASSERT_TRUE(g.WaitForReload());
    g.Frames(1);
    EXPECT_FALSE(Registry::IsBossLevel());
    EXPECT_FALSE(g.ui()->askForBossPanel->activeSelf()) << "the offer is not asked again";
    EXPECT_EQ(g.BlocksLeft().size(), 1u) << "the ordinary level plays";
}

// The pass stores the next level and the level's pay in one write: whenever the stored level
// moves on, the stored money already holds the pay, and a quit before the success panel is
// tapped keeps it.
TEST(LevelFlow, ThePassStoresTheNextLevelAndItsPayInOneWrite) {
    for (bool boss : {false, true}) {
        SCOPED_TRACE(boss ? "boss level" : "ordinary level");
        app::SceneData setup;
        setup.levels = {kbtest::UnitBlocksLevel("l.json", {{0, 0, 0}}, 5, 7)};
        setup.bossLevels = {kbtest::UnitBlocksLevel("boss.json", {{0, 0, 0}}, 5, 40)};
        setup.bossLevelFrequency = boss ? 1 : 0;
        kbtest::HeadlessGame g(setup, [](engine::Engine& e) { e.settings().SetInt(Registry::moneyCountKey, 100); });
        g.Frames(1);
        if (boss) {
            ASSERT_TRUE(g.Tap("boss_play"));
        }
        const std::string moved = boss ? Registry::bossLevelKey : Registry::levelKey;
        std::vector<int> moneyWhenMoved;
        g.settings().SetListener([&](const std::string& key, const auto&) {
            if (key == moved) moneyWhenMoved.push_back(Registry::MoneyCount());
        });
        g.Seconds(0.3);
        g.DragBlock(g.BlocksLeft().front(), Vector3::right());
        const int pay = boss ? 40 : 7;
        EXPECT_EQ(moneyWhenMoved, std::vector<int>{100 + pay});
        EXPECT_EQ(Registry::MoneyCount(), 100 + pay) << "stored at the pass";
        EXPECT_EQ(g.ui()->moneyCountTexts[0]->text(), "100") << "shown by the count-up only";
        g.settings().SetListener({});
    }
}

// A quit on a boss level's success panel (never tapped) must not replay the boss level: the
// pass clears the boss flag in the same write that steps to the next boss level, so a new game
// from what was stored plays the ordinary level.
TEST(LevelFlow, AQuitOnTheBossSuccessPanelDoesNotReplayTheBossLevel) {
    app::SceneData setup;
    setup.levels = {kbtest::UnitBlocksLevel("l.json", {{0, 0, 0}}, 5)};
    setup.bossLevels = {kbtest::UnitBlocksLevel("boss.json", {{0, 0, 0}}, 5)};
    setup.bossLevelFrequency = 1;
    std::map<std::string, engine::SettingsStore::Value> stored;
    {
        kbtest::HeadlessGame g(setup);
        g.Frames(1);
        ASSERT_TRUE(g.Tap("boss_play"));
        std::vector<int> bossFlagWhenMoved;
        g.settings().SetListener([&](const std::string& key, const auto&) {
            if (key == Registry::bossLevelKey) bossFlagWhenMoved.push_back(g.settings().GetInt(Registry::isBossLevelKey, 0));
        });
        g.Seconds(0.3);
        ASSERT_TRUE(kbtest::DragEveryBlockOut(g));
        g.settings().SetListener({});
        EXPECT_EQ(bossFlagWhenMoved, std::vector<int>{0}) << "the step and the cleared flag in one write";
        g.Seconds(1.6);
        ASSERT_TRUE(g.ui()->winPanel->activeSelf());
        stored = g.settings().values();  // the game is quit here
    }
    kbtest::HeadlessGame again(setup, [&](engine::Engine& e) {
        for (const auto& [key, value] : stored) {
            if (const auto* i = std::get_if<std::int32_t>(&value)) e.settings().SetInt(key, *i);
            else e.settings().SetString(key, std::get<std::string>(value));
        }
    });
    again.Frames(1);
    EXPECT_FALSE(Registry::IsBossLevel());
    EXPECT_EQ(PlayedLevelName(), "Level l.json");
    EXPECT_EQ(again.ui()->levelTexts[0]->text(), "Level 1");
}

// Every pass over the ordinary levels after the first starts with a new order drawn and
// stored, the third and the fourth as well as the second; the pass that ends a level clears the
// shuffle flag, so the next pass can draw again.
TEST(LevelFlow, EveryLaterPassOverTheLevelsDrawsANewOrder) {
    app::SceneData setup;
    for (const char* f : {"l0.json", "l1.json", "l2.json"}) setup.levels.push_back(kbtest::UnitBlocksLevel(f, {{0, 0, 0}}, 5));
    setup.bossLevels = {kbtest::UnitBlocksLevel("b.json", {{0, 0, 0}}, 5)};
    setup.bossLevelFrequency = 0;
    // The stored level index whenever an order is stored.
    std::vector<int> ordersStoredAt;
    kbtest::HeadlessGame g(setup, [&](engine::Engine& e) {
        e.settings().SetListener([&ordersStoredAt, &e](const std::string& key, const auto&) {
            if (key == Registry::levelListKey) ordersStoredAt.push_back(e.settings().GetInt(Registry::levelKey, 0));
        });
    });
    g.Frames(1);
    for (int start = 0; start < 12; ++start) {
        SCOPED_TRACE("scene start " + std::to_string(start + 1));
        ASSERT_EQ(Registry::LevelIndex(), start);
        EXPECT_EQ(Registry::LevelShuffled(), start > 0 && start % 3 == 0) << "set by the reshuffle of this pass";
        std::vector<std::string> order;
        for (game::Level* l : g.gm()->levels) order.push_back(l->gameObject()->name());
        EXPECT_EQ(std::set<std::string>(order.begin(), order.end()).size(), 3u) << "each level once";
        g.Seconds(0.3);
        ASSERT_TRUE(kbtest::DragEveryBlockOut(g));
        EXPECT_FALSE(Registry::LevelShuffled()) << "the pass clears the flag";
        g.Seconds(1.6);
        ASSERT_TRUE(g.Tap("success"));
        ASSERT_TRUE(g.WaitForReload());
        g.Frames(1);
    }
    g.settings().SetListener({});
    EXPECT_EQ(ordersStoredAt, (std::vector<int>{3, 6, 9, 12})) << "one new order at the start of each pass after the first";
}

TEST(LevelFlow, UnlimitedBudgetNeverCountsOrFails) {
    app::SceneData setup;
    setup.levels = {kbtest::UnitBlocksLevel("a.json", {{0, 0, 0}, {0, 3, 0}}, -1)};
    setup.bossLevels = {kbtest::UnitBlocksLevel("b.json", {{0, 0, 0}})};
    kbtest::HeadlessGame g(setup);
    g.Seconds(0.3);
    g.DragBlock(g.BlocksLeft().front(), Vector3::right());
    EXPECT_EQ(g.gm()->movesMade, 0);
    EXPECT_FALSE(g.ui()->moveCountText->gameObject()->activeSelf());
    for (const auto& r : g.analytics()) EXPECT_NE(r.call, AnalyticsCall::LevelFailed);
}

TEST(LevelFlow, IncomeFromTheTemplateAndObstaclesShrinkAfterThePass) {
    app::SceneData setup;
    app::LevelData twelve = kbtest::UnitBlocksLevel("twelve.json", {}, -1);
    for (int i = 0; i < 12; ++i) twelve.blocks.push_back(kbtest::UnitBlock({static_cast<float>(i) * 3.0f, 0, 0}));
    app::LevelData paid = kbtest::UnitBlocksLevel("paid.json", {{0, 0, 0}}, -1, 50);
    paid.obstacles.push_back({{0, -3, 0}, {1, 1, 1}, {}});
    setup.levels = {twelve, paid};
    setup.bossLevels = {kbtest::UnitBlocksLevel("b.json", {{0, 0, 0}})};
    setup.bossLevelFrequency = 0;
    setup.obstacleDestroyDelay = 0.5f;
    kbtest::HeadlessGame g(setup);
    g.Frames(1);
    EXPECT_EQ(g.gm()->income, 12);
    EXPECT_EQ(g.gm()->levels[0]->levelIncome, 12);  // kept on the template
    const game::Level* stored = g.gm()->levels[0];

    Registry::SetLevelIndex(1);
    g.gm()->ReloadScene(false);
    ASSERT_TRUE(g.WaitForReload());
    g.Frames(1);
    EXPECT_EQ(g.gm()->income, 50);
    EXPECT_EQ(g.gm()->levels[0], stored) << "the reload uses the templates made at the start";
    // Only the level played is built: the first level's blocks were dropped for the second's.
    EXPECT_TRUE(stored->transform()->children().empty());
    EXPECT_EQ(g.gm()->levels[1]->transform()->children().size(), 2u);
    game::Level* copy = engine::Objects::FindObjectOfType<game::Level>();
    ASSERT_EQ(copy->obstacles.size(), 1u);
    engine::Transform* obstacle = copy->obstacles[0].get();
    g.Seconds(0.3);
    g.DragBlock(g.BlocksLeft().front(), Vector3::up());
    double passedAt = g.analytics().back().time;  // the level-completed call
    ASSERT_EQ(g.analytics().back().call, AnalyticsCall::LevelCompleted);
    // Still full size just before the delay ends, zero 0.25 s after it.
    g.Seconds(0.5 - (g.now() - passedAt) - 1.0 / 60);
    EXPECT_EQ(obstacle->localScale(), Vector3::one());
    g.Seconds(0.25 + 2.0 / 60);
    EXPECT_EQ(obstacle->localScale(), Vector3::zero());
}

// The developer keys work only with the developer tools on (--dev): A reshuffles the order and
// stores it, B takes the stored order back. Without the tools neither key does anything.
TEST(LevelFlow, DeveloperKeysReshuffleAndReloadTheOrderOnlyWithTheDeveloperTools) {
    for (bool dev : {false, true}) {
        SCOPED_TRACE(dev ? "developer tools on" : "developer tools off");
        app::SceneData setup;
        for (const char* f : {"a.json", "b.json", "c.json", "d.json"}) setup.levels.push_back(kbtest::UnitBlocksLevel(f, {{0, 0, 0}}));
        setup.bossLevels = {kbtest::UnitBlocksLevel("x.json", {{0, 0, 0}})};
        setup.dev = dev;
        kbtest::HeadlessGame g(setup);
        g.Frames(1);
        const std::vector<game::Level*> authored = g.gm()->levels;
        const std::vector<game::Level*> reversed(authored.rbegin(), authored.rend());
        // B before any order was stored leaves the list as it is.
        g.PressKey(engine::KeyCode::B);
        EXPECT_EQ(g.gm()->levels, authored);

        g.PressKey(engine::KeyCode::A);
        if (dev) {
            std::vector<game::Level*> after = Registry::LoadLevelList(g.gm()->levels);
            EXPECT_EQ(after, g.gm()->levels);
            EXPECT_EQ(after.size(), 4u);
        } else {
            EXPECT_EQ(g.gm()->levels, authored);
            EXPECT_FALSE(g.settings().HasKey(Registry::levelListKey));
        }

        Registry::SaveLevelList(reversed);
        g.PressKey(engine::KeyCode::B);
        EXPECT_EQ(g.gm()->levels, dev ? reversed : authored);
    }
}
