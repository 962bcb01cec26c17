// The progress store over the settings store: defaults, boolean encoding, the level-order text.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/services/settings_store.h"
#include "game/game_manager.h"
#include "game/registry.h"

using game::Level;
using game::Registry;

namespace {
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A GameManager in the scene whose `levels` hold three templates with ids 12, 7 and 30.
        engine::Scene& store = e.templates();
        for (int id : {12, 7, 30}) {
            auto* l = store.CreateGameObject("L" + std::to_string(id))->AddComponent<Level>();
            l->SetInstanceID(id);
            templates.push_back(l);
        }
        // The GameManager's scene-start step is not wanted here: build without waking.
        e.scene().BeginBuild();
        e.scene().CreateGameObject("GameManager")->AddComponent<game::GameManager>()->levels = templates;
    }
    engine::Engine e;
    std::vector<Level*> templates;
};
}  // namespace

TEST_F(RegistryTest, FreshInstallReadsDefaults) {
    EXPECT_EQ(Registry::LevelIndex(), 0);
    EXPECT_EQ(Registry::BossLevelIndex(), 0);
    EXPECT_EQ(Registry::MoneyCount(), 0);
    EXPECT_FALSE(Registry::IsBossLevel());
    EXPECT_FALSE(Registry::IsBossLevelAsked());
    EXPECT_FALSE(Registry::TutorialPlayShown());
    EXPECT_FALSE(Registry::TutorialPlayShownPhaseTwo());
    EXPECT_FALSE(Registry::TutorialBossLevelShown());
    EXPECT_FALSE(Registry::LevelShuffled());
    EXPECT_TRUE(Registry::LoadLevelList().empty());
}

TEST_F(RegistryTest, BooleansAreStoredAsOneAndZeroAndReadAsAboveZero) {
    Registry::SetIsBossLevel(true);
    EXPECT_EQ(engine::Settings::GetInt("IsBossLevelKey"), 1);
    EXPECT_TRUE(Registry::IsBossLevel());
    Registry::SetLevelShuffled(true);
    EXPECT_EQ(engine::Settings::GetInt("LevelShuffled"), 1);  // the one key without "Key"
    for (int stored : {0, -1, -100}) {
        engine::Settings::SetInt("IsBossLevelKey", stored);
        EXPECT_FALSE(Registry::IsBossLevel()) << stored;
    }
}

TEST_F(RegistryTest, LevelOrderTextRoundTrips) {
    Registry::SaveLevelList(templates);
    EXPECT_EQ(engine::Settings::GetString("LevelListKey"), "12,7,30,");
    EXPECT_EQ(Registry::LoadLevelList(), templates);
    Registry::SaveLevelList({});
    EXPECT_EQ(engine::Settings::GetString("LevelListKey"), "");
    EXPECT_TRUE(Registry::LoadLevelList().empty());
}

TEST_F(RegistryTest, DamagedOrderTextKeepsWhatStillMatches) {
    struct Case {
        const char* text;
        std::vector<int> ids;
    };
    const Case cases[] = {
        {"30,99,12,", {30, 12}},      // an id of no template is skipped
        {"7,x,30,", {7, 30}},         // a non-numeric piece is skipped
        {"7,7,", {7, 7}},             // stored twice, found twice
        {" 7,+12,12", {12}},          // spaces and signs other than minus do not parse
        {"99999999999,-5,", {}},      // out of range, no match
    };
    for (const Case& c : cases) {
        engine::Settings::SetString("LevelListKey", c.text);
        std::vector<int> got;
        for (Level* l : Registry::LoadLevelList()) got.push_back(l->GetInstanceID());
        EXPECT_EQ(got, c.ids) << c.text;
    }
}

TEST_F(RegistryTest, ClearRegistryErasesTheSwitchesToo) {
    Registry::SetMoneyCount(40);
    engine::Settings::SetInt("Sounds", 0);
    Registry::ClearRegistry();
    EXPECT_EQ(Registry::MoneyCount(), 0);
    EXPECT_FALSE(engine::Settings::HasKey("Sounds"));
}
