// The level flow in a scene of its own, with no screens, sounds or analytics handed to it: it
// starts, counts moves, passes, reloads into a boss level, fails, and stores its progress as
// ever, skips what would have gone to the missing managers, and makes none of them itself.
#include "game/game_manager.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/services/analytics_client.h"
#include "game/level.h"
#include "game/registry.h"

using game::GameManager;
using game::Registry;

namespace {

class LevelFlowAlone : public ::testing::Test {
protected:
    LevelFlowAlone() {
        ordinary = Template("Level a", 2, 5);
        boss = Template("Level boss", 2, 40);
        e.RegisterScene(game::kGameSceneIndex, [this](engine::Scene& s) {
            auto* gm = s.CreateGameObject("GameManager")->AddComponent<GameManager>();
            gm->levels = {ordinary};
            gm->bossLevels = {boss};
            gm->bossLevelFrequency = 2;  // a boss level falls due before level 2
            gm->onLevelEnded.AddListener(engine::Callback<void()>([this] { ++levelEnds; }));
        });
        e.LoadSceneNow(game::kGameSceneIndex);
    }

    game::Level* Template(const std::string& name, int budget, int pay) {
        auto* l = e.templates().CreateGameObject(name)->AddComponent<game::Level>();
        l->totalMoveCount = budget;
        l->levelIncome = pay;
        return l;
    }
    GameManager* gm() { return e.scene().FindObjectOfType<GameManager>(); }
    // The names of the scene's objects: the level flow and its level copy, nothing else.
    std::multiset<std::string> Objects() {
        std::multiset<std::string> names;
        for (const auto& go : e.scene().objects())
            if (go->IsAlive()) names.insert(go->name());
        return names;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) e.Step();
    }

    engine::Engine e;
    game::Level* ordinary = nullptr;
    game::Level* boss = nullptr;
    int levelEnds = 0;
};

}  // namespace

TEST_F(LevelFlowAlone, PassesReloadsAndFailsWithoutMakingAManager) {
    const std::multiset<std::string> atStart = Objects();
    ASSERT_EQ(atStart.size(), 2u) << "the level flow and the copy of its level";
    EXPECT_EQ(atStart.count("GameManager"), 1u);
    EXPECT_EQ(gm()->PlayedTemplate(), ordinary);
    Frames(3);

    // A move and the pass: the progress is stored, the clearing move still counted.
    gm()->MoveMade();
    gm()->LevelPassed();
    gm()->MoveMade();
    EXPECT_EQ(gm()->movesMade, 2);
    EXPECT_EQ(levelEnds, 1);
    EXPECT_EQ(Registry::LevelIndex(), 1);
    EXPECT_EQ(Registry::MoneyCount(), 5);
    Frames(90);  // past the delayed success sound it would have asked for
    EXPECT_EQ(Objects(), atStart);

    // The reload (no cover to fade) plays the boss level that fell due; its offer is stored as
    // asked though no screen shows it.
    gm()->ReloadScene(false);
    Frames(1);
    EXPECT_EQ(e.sceneLoadCount(), 2);
    EXPECT_EQ(gm()->PlayedTemplate(), boss);
    EXPECT_TRUE(Registry::IsBossLevel());
    EXPECT_TRUE(Registry::IsBossLevelAsked());

    // The budget of 2 runs out: a failure, nothing stored moves on.
    gm()->MoveMade();
    gm()->MoveMade();
    EXPECT_EQ(levelEnds, 2);
    EXPECT_EQ(Registry::BossLevelIndex(), 0);
    Frames(90);

    EXPECT_EQ(e.scene().Find("T"), nullptr);
    EXPECT_EQ(Objects().size(), 2u);
    EXPECT_EQ(Objects().count("GameManager"), 1u);
    EXPECT_TRUE(e.analytics().records().empty()) << "no analytics events without the analytics manager";
}
