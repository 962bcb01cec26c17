// The progress store over the settings store: defaults, boolean encoding, the level-order text.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/services/settings_store.h"
#include "game/level.h"
#include "game/registry.h"

using game::Level;
using game::Registry;

namespace {
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Three templates with ids 12, 7 and 30, the ones the stored order is matched against.
        engine::Scene& store = e.templates();
        for (int id : {12, 7, 30}) {
            auto* l = store.CreateGameObject("L" + std::to_string(id))->AddComponent<Level>();
            l->SetInstanceID(id);
            templates.push_back(l);
        }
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
    EXPECT_TRUE(Registry::LoadLevelList(templates).empty());
    EXPECT_EQ(Registry::LoadProgress(), game::Progress{});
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

TEST_F(RegistryTest, ProgressReadsEachOfItsKeys) {
    engine::Settings::SetInt("LevelKey", 7);
    engine::Settings::SetInt("BossLevelKey", 2);
    engine::Settings::SetInt("IsBossLevelKey", 1);
    engine::Settings::SetInt("LevelShuffled", 1);
    engine::Settings::SetString("LevelListKey", "30,12,");
    EXPECT_EQ(Registry::LoadProgress(), (game::Progress{7, 2, true, false, true, {30, 12}}));
    engine::Settings::SetInt("IsBossLevelKey", 0);
    engine::Settings::SetInt("IsBossLevelAskedKey", 1);
    engine::Settings::SetInt("LevelShuffled", 0);
    EXPECT_EQ(Registry::LoadProgress(), (game::Progress{7, 2, false, true, false, {30, 12}}));
}

TEST_F(RegistryTest, APassKeepsEveryCountWithinItsRange) {
    constexpr int kMax = Registry::kMaxCount;
    struct Case {
        bool boss;
        int level, money, pay;
        int levelAfter, moneyAfter;
    };
    const Case cases[] = {
        {false, 4, 10, 25, 5, 35},
        {false, kMax - 1, kMax - 5, 25, kMax, kMax},
        {false, kMax, kMax, 1000, kMax, kMax},
        {true, kMax, 0, 7, kMax, 7},
    };
    const std::string& counter = Registry::levelKey;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + (c.boss ? " boss" : ""));
        const std::string& key = c.boss ? Registry::bossLevelKey : counter;
        engine::Settings::SetInt(key, c.level);
        engine::Settings::SetInt(Registry::moneyCountKey, c.money);
        Registry::SavePass(c.boss, c.pay);
        EXPECT_EQ(engine::Settings::GetInt(key), c.levelAfter);
        EXPECT_EQ(Registry::MoneyCount(), c.moneyAfter);
    }
    Registry::SetFreeHints(kMax);
    Registry::SetFreeHints(Registry::FreeHints() + 1);
    EXPECT_EQ(Registry::FreeHints(), kMax);
    for (const auto& [key, range] : Registry::StoredRanges()) EXPECT_EQ(range, (std::pair<std::int32_t, std::int32_t>{0, kMax})) << key;
    EXPECT_EQ(Registry::StoredRanges().size(), 4u);
}

TEST_F(RegistryTest, LevelOrderTextRoundTrips) {
    Registry::SaveLevelList(templates);
    EXPECT_EQ(engine::Settings::GetString("LevelListKey"), "12,7,30,");
    EXPECT_EQ(Registry::LoadLevelList(templates), templates);
    EXPECT_EQ(Registry::LoadLevelOrder(), (std::vector<std::int32_t>{12, 7, 30}));
    Registry::SaveLevelList({});
    EXPECT_EQ(engine::Settings::GetString("LevelListKey"), "");
    EXPECT_TRUE(Registry::LoadLevelList(templates).empty());
}

TEST_F(RegistryTest, DamagedOrderTextKeepsWhatStillMatches) {
    struct Case {
        const char* text;
        std::vector<std::int32_t> parsed;  // the identifiers read from the text
        std::vector<int> ids;              // the templates they name
    };
    const Case cases[] = {
        {"30,99,12,", {30, 99, 12}, {30, 12}},  // an id of no template is skipped
        {"7,x,30,", {7, 30}, {7, 30}},          // a non-numeric piece is skipped
        {"7,7,", {7, 7}, {7, 7}},               // stored twice, found twice
        {" 7,+12,12", {12}, {12}},              // spaces and signs other than minus do not parse
        {"99999999999,-5,", {-5}, {}},          // out of range; a negative id parses, matches none
    };
    for (const Case& c : cases) {
        engine::Settings::SetString("LevelListKey", c.text);
        EXPECT_EQ(Registry::LoadLevelOrder(), c.parsed) << c.text;
        EXPECT_EQ(Registry::LoadProgress().levelOrder, c.parsed) << c.text;
        std::vector<int> got;
        for (Level* l : Registry::LoadLevelList(templates)) got.push_back(l->GetInstanceID());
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
