// Level templates are built on demand: only the level being played is made of scene objects,
// the others keep their numbers over their parsed data, and everything that names a template
// (the stored order, the daily puzzle) still finds it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "game/game_manager.h"
#include "game/level.h"
#include "game/registry.h"
#include "play/block.h"
#include "tests/support/headless_game.h"

using engine::Vector3;

namespace {

// The templates of `g`'s level lists that hold scene objects now.
std::vector<const game::Level*> BuiltTemplates(kbtest::HeadlessGame& g) {
    std::vector<const game::Level*> built;
    for (const std::vector<game::Level*>* list : {&g.assets().levels, &g.assets().bossLevels})
        for (const game::Level* t : *list)
            if (!t->transform()->children().empty()) built.push_back(t);
    return built;
}

}  // namespace

TEST(LevelTemplates, OnlyThePlayedLevelIsBuiltAndTheNextReplacesIt) {
    app::SceneData setup;
    setup.levels = {kbtest::UnitBlocksLevel("one.json", {{0, 0, 0}}, 5), kbtest::UnitBlocksLevel("two.json", {{0, 0, 0}, {3, 0, 0}}, 5),
                    kbtest::UnitBlocksLevel("three.json", {{0, 0, 0}, {3, 0, 0}, {6, 0, 0}}, 5)};
    setup.levels[2].fewest = 3;
    setup.bossLevels = {kbtest::UnitBlocksLevel("boss.json", {{0, 0, 0}})};
    setup.bossLevelFrequency = 0;
    kbtest::HeadlessGame g(setup, kbtest::Seed({{"LevelKey", 2}}));
    g.Frames(1);

    // Every template carries its level's numbers and identifier before it is built.
    ASSERT_EQ(g.assets().levels.size(), 3u);
    for (std::size_t i = 0; i < setup.levels.size(); ++i) {
        const game::Level* t = g.assets().levels[i];
        EXPECT_EQ(t->GetInstanceID(), app::StableId(setup.levels[i].file));
        EXPECT_EQ(t->blockCount, static_cast<int>(i) + 1);
        EXPECT_EQ(g.assets().FileOf(t), setup.levels[i].file);
    }
    EXPECT_EQ(g.assets().levels[2]->fewest, 3);
    EXPECT_EQ(BuiltTemplates(g), std::vector<const game::Level*>{g.assets().levels[2]});
    EXPECT_EQ(g.BlocksLeft().size(), 3u);

    // A stored order names the templates by identifier; the level it puts first is built next,
    // and the one built before is emptied.
    const std::vector<game::Level*> order = {g.assets().levels[1], g.assets().levels[0], g.assets().levels[2]};
    game::Registry::SaveLevelList(order);
    game::Registry::SetLevelIndex(0);
    g.gm()->ReloadScene(false);
    ASSERT_TRUE(g.WaitForReload());
    g.Frames(1);
    EXPECT_EQ(g.gm()->PlayedTemplate(), g.assets().levels[1]);
    EXPECT_EQ(BuiltTemplates(g), std::vector<const game::Level*>{g.assets().levels[1]});
    EXPECT_EQ(g.BlocksLeft().size(), 2u);

    // The daily puzzle is a template of the same kind: built when it is played, alone.
    ASSERT_TRUE(g.Tap("daily"));
    ASSERT_TRUE(g.WaitForReload());
    g.Frames(1);
    const game::Level* daily = g.gm()->PlayedTemplate();
    ASSERT_NE(daily, nullptr);
    EXPECT_FALSE(daily->transform()->children().empty());
    EXPECT_TRUE(BuiltTemplates(g).empty());
    EXPECT_EQ(static_cast<int>(g.BlocksLeft().size()), daily->blockCount);
}
