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
// Exercises the progress store through its static calls and checks both the values they return and
// the raw keys and text left in the settings store. The fixture gives every test its own engine,
// whose template scene holds three levels that stored identifiers are matched to. Several tests
// plant raw values through engine::Settings and read them back through Registry, so key names and
// encodings are part of what is checked. No engine is passed to those calls, yet a listener on the
// fixture engine's settings hears their writes, so both sides work on the same store.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Three templates with ids 12, 7 and 30, the ones the stored order is matched against.
        engine::Scene& store = e.templates();
        // The ids are neither ascending nor descending, so an order that came back sorted would
        // differ from the one saved.
        for (int id : {12, 7, 30}) {
            auto* l = store.CreateGameObject("L" + std::to_string(id))->AddComponent<Level>();
            // The stored order names levels by this id, so it is set explicitly to give
            // predictable text such as "12,7,30,".
            l->SetInstanceID(id);
            templates.push_back(l);
        }
    }
    engine::Engine e;
    // Plain pointers to components made in the engine's template scene; the fixture never deletes
    // them, and they are of use only while that engine lives.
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
    // With no stored order the result is empty, not the templates in their own order.
    EXPECT_TRUE(Registry::LoadLevelList(templates).empty());
    EXPECT_EQ(Registry::LoadProgress(), game::Progress{});
}

TEST_F(RegistryTest, BooleansAreStoredAsOneAndZeroAndReadAsAboveZero) {
    Registry::SetIsBossLevel(true);
    EXPECT_EQ(engine::Settings::GetInt("IsBossLevelKey"), 1);
    EXPECT_TRUE(Registry::IsBossLevel());
    Registry::SetLevelShuffled(true);
    EXPECT_EQ(engine::Settings::GetInt("LevelShuffled"), 1);  // the one key without "Key"
    // The test is "above zero", not "non-zero": a plain conversion to bool would turn -1 and -100
    // into true.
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
    // The second reading flips all three flags, so each is seen both set and clear, while the two
    // counts and the order must stay as they were.
    engine::Settings::SetInt("IsBossLevelKey", 0);
    engine::Settings::SetInt("IsBossLevelAskedKey", 1);
    engine::Settings::SetInt("LevelShuffled", 0);
    EXPECT_EQ(Registry::LoadProgress(), (game::Progress{7, 2, false, true, false, {30, 12}}));
}

TEST_F(RegistryTest, APassKeepsEveryCountWithinItsRange) {
    // Counts stop at this ceiling instead of passing it. In the second case the level steps from
    // kMax - 1 to kMax, while money of kMax - 5 plus 25 would be kMax + 20 and is stored as kMax.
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
        // A boss pass steps the boss counter and an ordinary pass the level counter, so the row's
        // starting value must go under the key that its kind of pass will step.
        const std::string& key = c.boss ? Registry::bossLevelKey : counter;
        engine::Settings::SetInt(key, c.level);
        engine::Settings::SetInt(Registry::moneyCountKey, c.money);
        Registry::SavePass(c.boss, c.pay);
        EXPECT_EQ(engine::Settings::GetInt(key), c.levelAfter);
        EXPECT_EQ(Registry::MoneyCount(), c.moneyAfter);
    }
    Registry::SetFreeHints(kMax);
    // Asks for one more than the ceiling; the setter has to hold the value at kMax.
    Registry::SetFreeHints(Registry::FreeHints() + 1);
    EXPECT_EQ(Registry::FreeHints(), kMax);
    for (const auto& [key, range] : Registry::StoredRanges()) EXPECT_EQ(range, (std::pair<std::int32_t, std::int32_t>{0, kMax})) << key;
    // Pins the number of ranged keys, so adding or removing one means changing this line too.
    EXPECT_EQ(Registry::StoredRanges().size(), 6u);
}

TEST_F(RegistryTest, LevelOrderTextRoundTrips) {
    Registry::SaveLevelList(templates);
    // Every id is followed by a comma, the last one included, and the reader has to accept that
    // trailing comma.
    EXPECT_EQ(engine::Settings::GetString("LevelListKey"), "12,7,30,");
    // Compares pointers, so the list must hold the very same template objects and not equal
    // copies.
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
    // Reading has two stages: pieces that are not 32-bit integers are dropped, then ids without a
    // template. In the fourth text only the last "12" parses, and it counts without a closing
    // comma. In the fifth, 99999999999 is above 2147483647 and is dropped rather than clamped.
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
    // HasKey tells an erased switch from one stored as 0, which a plain read could not do if the
    // default were 0 as well.
    EXPECT_FALSE(engine::Settings::HasKey("Sounds"));
}

// ---- stars, bought hints, the daily puzzle ------------------------------------------------

namespace {
// The keys written by each write of the store, in order.
struct Writes {
    explicit Writes(engine::Engine& e) : e_(e) {
        // The lambda holds a pointer to this object, so the object must not be copied or moved
        // while it listens.
        e.settings().SetListener([this](const std::string& key, const auto&) { keys.push_back(key); });
    }
    // Takes the listener off before the key list is gone; otherwise the next write would append to
    // a destroyed vector. The engine must therefore outlive this object.
    ~Writes() { e_.settings().SetListener({}); }
    engine::Engine& e_;
    std::vector<std::string> keys;
};
}  // namespace

TEST_F(RegistryTest, StarsGoWithThePassAndAreNeverLowered) {
    // Each pass, in order: the stars it earned and the best stored after it.
    const struct { int stars, best; } passes[] = {{2, 2}, {1, 2}, {3, 3}, {2, 3}};
    for (const auto& p : passes) {
        Registry::SavePass(false, 5, 42, p.stars);
        EXPECT_EQ(Registry::Stars(42), p.best) << "after a pass with " << p.stars;
    }
    // Four passes were saved, each stepping the level by one and paying 5, so the level is 4 and
    // the money 20, whether or not the stars improved.
    EXPECT_EQ(Registry::LevelIndex(), 4);
    EXPECT_EQ(Registry::MoneyCount(), 20);
    EXPECT_FALSE(Registry::SaveStars(42, 2)) << "a replay never lowers them";
    EXPECT_EQ(Registry::Stars(42), 3);
    EXPECT_EQ(Registry::Stars(43), 0) << "a level never cleared";
    engine::Settings::SetInt(Registry::StarsKey(43), 9);
    EXPECT_EQ(Registry::Stars(43), 3) << "a damaged value reads within 0 to 3";
}

TEST_F(RegistryTest, ABetterPassStoresItsStarsInTheSameWriteAsTheStepOn) {
    Writes w(e);
    Registry::SavePass(false, 5, 42, 3);
    // SetInts notifies every key after its one write; the stars come with the step on.
    EXPECT_EQ(w.keys, (std::vector<std::string>{"LevelKey", "IsBossLevelAskedKey", "MoneyCountKey", "StarsKey_42"}));
}

TEST_F(RegistryTest, AHintIsBoughtOnlyWithEnoughMoney) {
    const struct {
        int money, price;
        bool bought;
        int moneyAfter;
    } cases[] = {{30, 25, true, 5},
                 {25, 25, true, 0},
                 {24, 25, false, 24},
                 {0, 25, false, 0},
                 // Money set below zero is kept at zero, and buys nothing.
                 {-5, 25, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.money) + " coins, price " + std::to_string(c.price));
        // Rows must not build on each other: without this, the hint bought in the first row would
        // make the second read 2 instead of 1.
        engine::Settings::DeleteAll();
        Registry::SetMoneyCount(c.money);
        // Starts listening after the money is set, so that write is not in the list and a refused
        // purchase can be checked to write nothing at all.
        Writes w(e);
        EXPECT_EQ(Registry::BuyHint(c.price), c.bought);
        EXPECT_EQ(Registry::MoneyCount(), c.moneyAfter);
        EXPECT_EQ(Registry::HintsBought(), c.bought ? 1 : 0);
        EXPECT_EQ(w.keys, c.bought ? (std::vector<std::string>{"MoneyCountKey", "HintsBoughtKey"}) : std::vector<std::string>{});
    }
}

TEST_F(RegistryTest, TheDailyStreakCountsDaysInARowAndStartsAgainAfterASkippedDay) {
    const struct {
        game::Day day;
        int moves, streak, best, money;
    } clears[] = {
        {{2027, 12, 31}, 14, 1, 14, 10},                                 // the first clear
        {{2027, 12, 31}, 12, 1, 12, 10},                                 // the same day again: fewer moves kept, no pay again
        {{2027, 12, 31}, 15, 1, 12, 10}, {{2028, 1, 1}, 13, 2, 13, 20},  // the next day, across the year's end
        {{2028, 1, 3}, 11, 1, 11, 30},                                   // a day skipped
        {{2028, 1, 4}, 11, 2, 11, 40},
    };
    // The rows share one store and depend on their order. Three clears of 31 December take 14, 12
    // and 15 moves: the best goes 14, 12, 12 and the pay of 10 comes once. On 1 January the best
    // starts over at 13 and the streak is 2; skipping 2 January puts the streak back to 1, yet the
    // day is still paid.
    for (const auto& c : clears) {
        SCOPED_TRACE(game::DayText(c.day) + " in " + std::to_string(c.moves));
        Registry::SaveDailyClear(c.day, c.moves, 10);
        const Registry::Daily d = Registry::LoadDaily();
        EXPECT_EQ(d.day, game::DayNumber(c.day));
        EXPECT_EQ(d.streak, c.streak);
        EXPECT_EQ(d.moves, c.best);
        EXPECT_EQ(Registry::MoneyCount(), c.money);
    }
    // Replaces the valid day left by the last clear, so the reading must fall to 0 and not hold on
    // to the earlier day.
    engine::Settings::SetInt(Registry::dailyDayKey, 20271345);
    EXPECT_EQ(Registry::LoadDaily().day, 0) << "a stored number that is no date reads as none";
}
