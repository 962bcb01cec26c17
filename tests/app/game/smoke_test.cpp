/*
 * Plays one level through simulated pointer input, from empty progress to the reloaded scene,
 * checking the stored index and money.
 */
#include <gtest/gtest.h>

#include "game/game_manager.h"
#include "game/registry.h"
#include "play/block.h"
#include "presentation/ui_manager.h"
#include "tests/support/headless_game.h"

using engine::Vector3;

TEST(Smoke, FreshInstallPassesFirstLevelThroughThePointer) {
    app::SceneData setup;
    setup.levels = {kbtest::UnitBlocksLevel("a.json", {{0, 0, 0}}, 3), kbtest::UnitBlocksLevel("b.json", {{0, 0, 0}}, 3)};
    setup.bossLevels = {kbtest::UnitBlocksLevel("boss.json", {{0, 0, 0}}, 3)};
    kbtest::HeadlessGame g(setup);
    g.Frames(2);
    EXPECT_EQ(g.ui()->levelTexts[0]->text(), "Level 1");
    ASSERT_EQ(g.BlocksLeft().size(), 1u);
    g.Seconds(0.5);
    g.DragBlock(g.BlocksLeft()[0], Vector3::right());
    EXPECT_TRUE(g.BlocksLeft().empty());
    // The index counts from zero, so 1 here is the "Level 2" shown after the reload.
    EXPECT_EQ(game::Registry::LevelIndex(), 1);
    g.Seconds(1.6);
    ASSERT_TRUE(g.Tap("success"));
    ASSERT_TRUE(g.WaitForReload());
    g.Frames(2);
    EXPECT_EQ(g.ui()->levelTexts[0]->text(), "Level 2");
    // The level sets no income of its own, and its single block pays 1.
    EXPECT_EQ(game::Registry::MoneyCount(), 1);
}
