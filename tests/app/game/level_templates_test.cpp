// Level templates are built on demand: only the level being played is made of scene objects,
// the others keep their numbers over their parsed data, and everything that names a template
// (the stored order, the daily puzzle) still finds it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/scene_files.h"
#include "engine/core/scene.h"
#include "game/game_manager.h"
#include "game/level.h"
#include "game/registry.h"
#include "play/block.h"
#include "tests/support/headless_game.h"

using engine::Vector3;
namespace fs = std::filesystem;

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

// A scene read as a listing reads each level file only when it is needed: the played level at the
// start, the others one at a time after it (ReadNextLevel), each with the checks of a whole load;
// a damaged one is refused then with the same message, naming the scene's field and the file.
TEST(LevelTemplates, AListedSceneReadsItsLevelsWhenTheyAreNeeded) {
    const fs::path root = fs::temp_directory_path() / ("kb_listing_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::remove_all(root);
    fs::create_directories(root / "scenes");
    fs::create_directories(root / "levels");
    auto write = [&](const fs::path& rel, const std::string& text) { std::ofstream(root / rel, std::ios::binary) << text; };
    write("levels/one.json", app::LevelToJson(kbtest::UnitBlocksLevel("one.json", {{0, 0, 0}, {3, 0, 0}}, 4)));
    write("levels/two.json", app::LevelToJson(kbtest::UnitBlocksLevel("two.json", {{0, 0, 0}}, 6)));
    write("levels/broken.json", R"({"totalMoveCount": 5, "blocks": []})");
    write("scenes/game.json", R"({"levels": ["one.json", "two.json"], "bossLevels": ["broken.json"], "bossLevelFrequency": 0,
        "blockModelHitDuration": 0.08, "controlForNewBlockFrequency": 0.1, "obstacleDestroyDelay": 0.5,
        "cameraRotateSensitivity": 0.25, "playReleaseTime": 0.06})");
    const std::string scene = (root / "scenes" / "game.json").string();
    // The whole load refuses the scene for its damaged level; the listing reads none of them.
    std::string whole;
    try {
        app::LoadSceneFile(scene);
    } catch (const app::DataError& e) {
        whole = e.what();
    }
    ASSERT_NE(whole.find("broken.json"), std::string::npos) << whole;
    app::SceneData listed = app::LoadSceneListing(scene);
    ASSERT_EQ(listed.levels.size(), 2u);
    EXPECT_EQ(listed.levels[1].file, "two.json");
    EXPECT_TRUE(listed.levels[0].blocks.empty());

    kbtest::HeadlessGame g(listed);
    g.Frames(1);
    EXPECT_EQ(g.BlocksLeft().size(), 2u);
    EXPECT_EQ(g.gm()->leftMoveCount(), 4);
    EXPECT_EQ(g.assets().levels[0]->blockCount, 2);
    EXPECT_EQ(g.assets().levels[1]->blockCount, 0) << "not read yet";
    EXPECT_TRUE(g.assets().ReadNextLevel());
    EXPECT_EQ(g.assets().levels[1]->blockCount, 1);
    EXPECT_EQ(g.assets().levels[1]->totalMoveCount, 6);
    std::string late;
    try {
        g.assets().ReadNextLevel();
    } catch (const app::DataError& e) {
        late = e.what();
    }
    EXPECT_EQ(late, whole);
    fs::remove_all(root);
}
