// What brings a player back, end to end through the pointer and the trace: stars against the
// fewest stored with the pass and never lowered, replays from the level map that move no
// progress and pay nothing, hints bought with coins (refused with too few), and the daily
// puzzle with its stored result, its streak across days and its share text.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/bot.h"
#include "app/trace.h"
#include "engine/core/scene.h"
#include "engine/ui/ui.h"
#include "game/game_manager.h"
#include "game/registry.h"
#include "play/block.h"
#include "play/dead_end.h"
#include "presentation/level_map.h"
#include "presentation/ui_manager.h"
#include "tests/support/headless_game.h"

namespace {

using engine::Vector3;
using game::Registry;
using kbtest::HeadlessGame;
using nlohmann::json;

// Two unit blocks in a column, two cells apart: the upper one leaves upwards at once, the lower
// one only after it. Budget 4, fewest 2.
app::SceneData Pair() {
    app::SceneData setup;
    app::LevelData pair = kbtest::UnitBlocksLevel("pair.json", {{0, 0, 0}, {0, 3, 0}}, 4);
    pair.fewest = 2;
    setup.levels = {pair, kbtest::UnitBlocksLevel("next.json", {{0, 0, 0}}, 3)};
    setup.bossLevels = {kbtest::UnitBlocksLevel("boss.json", {{0, 0, 0}}, 3)};
    setup.bossLevelFrequency = 0;
    return setup;
}

const int kPairId = app::StableId("pair.json");

// The trace of a game, its lines kept as JSON; Poll after the frames that matter.
struct Trace {
    explicit Trace(HeadlessGame& g) : writer(g.engine(), [this](const std::string& l) { lines.push_back(json::parse(l)); }) {
        g.engine().SetSceneLoadedHook([this](int) { writer.OnSceneLoaded(); });
    }
    std::vector<json> Of(const std::string& event) const {
        std::vector<json> out;
        for (const json& l : lines)
            if (l["event"] == event) out.push_back(l);
        return out;
    }
    std::vector<json> lines;
    app::TraceWriter writer;
};

// The block left whose height is nearest `y`.
play::Block* BlockAt(HeadlessGame& g, float y) {
    play::Block* nearest = nullptr;
    for (play::Block* b : g.BlocksLeft())
        if (!nearest || std::fabs(b->transform()->position().y - y) < std::fabs(nearest->transform()->position().y - y)) nearest = b;
    return nearest;
}

// Clears the pair: with `wasted`, first a push of the lower block up against the upper one (a
// counted move that leaves nothing), so the clear takes 3 moves instead of 2.
void ClearPair(HeadlessGame& g, Trace& t, bool wasted) {
    g.Seconds(0.3);
    if (wasted) g.DragBlock(BlockAt(g, 0), Vector3::up());
    g.DragBlock(BlockAt(g, 3), Vector3::up());
    g.DragBlock(BlockAt(g, 0), Vector3::up());
    g.Frames(2);
    t.writer.Poll();
    ASSERT_TRUE(g.gm()->_levelPassed);
}

// Waits for the success panel, taps it and waits for the next scene.
void Continue(HeadlessGame& g, Trace& t) {
    g.Seconds(1.6);
    ASSERT_TRUE(g.Tap("success"));
    ASSERT_TRUE(g.WaitForReload());
    g.Frames(1);
    t.writer.Poll();
}

// Opens the level map and taps the entry named `entry`; waits for the scene it plays.
void ChooseOnMap(HeadlessGame& g, Trace& t, const std::string& entry) {
    ASSERT_TRUE(g.Tap("levels"));
    g.Frames(1);
    t.writer.Poll();
    ASSERT_TRUE(g.Tap(entry)) << entry << " is not on the map";
    ASSERT_TRUE(g.WaitForReload());
    g.Frames(1);
    t.writer.Poll();
}

int LitStars(HeadlessGame& g) {
    int n = 0;
    for (const auto& s : g.ui()->starImages) n += s && s->activeSelf();
    return n;
}

}  // namespace

TEST(Stars, AClearEarnsThemAgainstTheFewestAndAReplayKeepsTheBestWithoutPaying) {
    HeadlessGame g(Pair(), kbtest::TutorialsDone);
    Trace t(g);
    // Each play, in order: through the map or the stored progress, wasting a move or not, the
    // stars it earns, the best stored after it and the free hints left (a clear in the fewest
    // earns one, but a replay only the first time: replays would hand out any number).
    const struct {
        const char* entry;  // "" : the stored progress (the first play)
        bool wasted;
        int stars, best, freeHints;
    } plays[] = {{"", true, 2, 2, 3}, {"map_level_1", false, 3, 3, 4}, {"map_level_1", true, 2, 3, 4}, {"map_level_1", false, 3, 3, 4}};
    for (const auto& p : plays) {
        SCOPED_TRACE(std::string(*p.entry ? p.entry : "first play") + (p.wasted ? ", a move wasted" : ", in the fewest"));
        if (*p.entry) {
            ChooseOnMap(g, t, p.entry);
            EXPECT_EQ(g.ui()->levelTexts[0]->text(), "Level 1");
            EXPECT_EQ(t.Of("scene_start").back()["side"], "replay");
            EXPECT_EQ(t.Of("panel").back()["name"], "level_map");
        }
        ClearPair(g, t, p.wasted);
        EXPECT_EQ(Registry::Stars(kPairId), p.best);
        EXPECT_EQ(Registry::FreeHints(), p.freeHints);
        EXPECT_EQ(t.Of("stars").back()["stars"], p.stars);
        EXPECT_EQ(t.Of("stars").back()["best"], p.best);
        g.Seconds(1.6);
        EXPECT_EQ(LitStars(g), p.stars);
        EXPECT_EQ(g.ui()->perfectBanner->activeSelf(), p.stars == 3) << "the celebration is for a clear in the fewest";
        // The pass paid 2 coins and stepped on once; replays neither pay nor step on again.
        EXPECT_EQ(Registry::MoneyCount(), 2);
        EXPECT_EQ(Registry::LevelIndex(), 1);
        Continue(g, t);
        EXPECT_FALSE(g.gm()->InSidePlay()) << "after a passed replay the stored progress plays";
        EXPECT_EQ(g.ui()->levelTexts[0]->text(), "Level 2");
    }
    EXPECT_EQ(Registry::MoneyCount(), 2);
    EXPECT_EQ(t.Of("stars").size(), std::size(plays));
}

TEST(LevelMap, ShowsThePassedLevelsWithTheirStarsAndPlaysTheNextAsTheProgressHasIt) {
    HeadlessGame g(Pair(), [](engine::Engine& e) {
        kbtest::TutorialsDone(e);
        // Both ordinary levels passed once (the second pass under way) and the boss level too.
        kbtest::Seed({{"LevelKey", 3}, {"BossLevelKey", 1}, {Registry::StarsKey(kPairId), 2}})(e);
    });
    Trace t(g);
    g.Frames(1);
    const int before = g.sceneLoads();
    ASSERT_TRUE(g.Tap("levels"));
    g.Frames(1);
    presentation::LevelMap* map = g.gm()->levelMap.get();
    ASSERT_TRUE(map && map->isOpen());
    std::vector<std::string> shown;
    for (const presentation::MapEntry& e : map->entries()) shown.push_back(e.label + (e.next ? " next" : " " + std::to_string(e.stars)));
    EXPECT_EQ(shown, (std::vector<std::string>{"Level 1 2", "Level 2 0", "Level 4 next", "Boss Level 1 0"}));
    engine::Transform* first = g.engine().scene().Find("map_level_1")->transform();
    EXPECT_TRUE(first->Find("map_level_1_star_2")->gameObject()->activeSelf());
    EXPECT_FALSE(first->Find("map_level_1_star_3")->gameObject()->activeSelf());
    // A tap after a scroll is no tap; the close control hides the map.
    const engine::Vector2 at = g.CenterOf("map_next");
    g.Press(at);
    g.MoveTo(at + engine::Vector2{0, 80});
    g.MoveTo(at + engine::Vector2{0, 160});
    g.Release();
    g.Frames(2);
    EXPECT_EQ(g.sceneLoads(), before);
    ASSERT_TRUE(g.Tap("map_close"));
    g.Frames(1);
    EXPECT_FALSE(map->isOpen());
    ChooseOnMap(g, t, "map_next");
    EXPECT_FALSE(g.gm()->InSidePlay());
    EXPECT_EQ(g.ui()->levelTexts[0]->text(), "Level 4");
    EXPECT_EQ(Registry::LevelIndex(), 3);
}

TEST(BoughtHints, WithTheFreeOnesUsedUpAHintCostsItsPriceOrIsRefused) {
    // The coins the player has, whether the hint is bought, the coins after it.
    const struct {
        int money;
        bool bought;
        int after;
    } cases[] = {{10, false, 10}, {30, true, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.money) + " coins");
        app::SceneData setup = Pair();
        setup.hintPrice = 25;
        HeadlessGame g(setup, [&](engine::Engine& e) {
            kbtest::TutorialsDone(e);
            kbtest::Seed({{"FreeHintsKey", 0}, {"MoneyCountKey", c.money}})(e);
        });
        Trace t(g);
        g.Seconds(0.3);
        play::HintControl* hint = engine::Objects::FindObjectOfType<play::HintControl>();
        EXPECT_TRUE(hint->priceTag->activeSelf());
        EXPECT_EQ(hint->priceText->text(), "25");
        ASSERT_TRUE(g.Tap("hint"));
        EXPECT_EQ(g.FramesUntil([&] { return hint->hinted() != nullptr; }), c.bought);
        t.writer.Poll();
        EXPECT_EQ(Registry::MoneyCount(), c.after);
        EXPECT_EQ(Registry::HintsBought(), c.bought ? 1 : 0);
        EXPECT_EQ(Registry::FreeHints(), 0);
        if (!c.bought) {
            EXPECT_EQ(hint->noteText->text(), "Not enough coins");
            EXPECT_TRUE(t.Of("setting").empty()) << "a refused hint writes nothing";
            continue;
        }
        // The purchase is one write: the money and the count side by side in the trace.
        std::vector<std::string> keys;
        for (const json& l : t.Of("setting")) keys.push_back(l["key"]);
        EXPECT_EQ(keys, (std::vector<std::string>{"MoneyCountKey", "HintsBoughtKey"}));
        // The money box counts down from 30 to 5, never below.
        int lowest = c.money;
        for (int i = 0; i < 60; ++i) {
            g.Frames(1);
            lowest = std::min(lowest, std::stoi(g.ui()->moneyCountTexts[0]->text()));
        }
        EXPECT_EQ(g.ui()->moneyCountTexts[0]->text(), "5");
        EXPECT_EQ(lowest, 5);
    }
}

TEST(DailyPuzzle, TodaysLevelStoresItsResultAndTheStreakAcrossDaysAndOffersAShareText) {
    HeadlessGame g(Pair(), kbtest::TutorialsDone);
    Trace t(g);
    g.Frames(1);
    // The days played, in order, and the streak after each.
    const struct {
        game::Day day;
        int streak;
    } days[] = {{{2027, 1, 4}, 1}, {{2027, 1, 5}, 2}, {{2027, 1, 5}, 2}, {{2027, 1, 7}, 1}};
    for (const auto& d : days) {
        const std::string text = game::DayText(d.day);
        SCOPED_TRACE(text);
        g.assets().today = [&] { return d.day; };
        ASSERT_TRUE(g.Tap("daily"));
        ASSERT_TRUE(g.WaitForReload());
        g.Frames(1);
        t.writer.Poll();
        EXPECT_EQ(g.ui()->levelTexts[0]->text(), "Daily " + text);
        EXPECT_EQ(t.Of("scene_start").back()["side"], "daily");
        // The bot plays it through the pointer, as a player would.
        app::Bot bot(g.engine());
        for (int i = 0; i < 6000 && !g.gm()->_levelPassed; ++i) {
            bot.Act();
            g.Frames(1);
        }
        ASSERT_TRUE(g.gm()->_levelPassed);
        g.Release();  // the bot's finger, down at the last leave
        g.Frames(2);
        const Registry::Daily stored = Registry::LoadDaily();
        EXPECT_EQ(stored.day, game::DayNumber(d.day));
        EXPECT_EQ(stored.streak, d.streak);
        const int fewest = g.gm()->PlayedTemplate()->fewest;
        const std::string share =
            "Knockblock daily " + text + ": " + std::to_string(g.gm()->movesMade) + " moves, best " + std::to_string(fewest);
        EXPECT_EQ(g.gm()->ShareText(), share);
        EXPECT_EQ(g.ui()->shareText->text(), "Knockblock daily " + text + ":\n" + share.substr(share.find(": ") + 2));
        EXPECT_EQ(Registry::LevelIndex(), 0) << "the daily puzzle moves no progress";
        Continue(g, t);
        EXPECT_FALSE(g.gm()->InSidePlay());
    }
}

TEST(LevelMap, ALongMapOpensAtTheNextLevelAndScrollsByDragAndWheelWithinItsEnds) {
    app::SceneData setup = Pair();
    for (int i = 0; i < 30; ++i) setup.levels.push_back(kbtest::UnitBlocksLevel("l" + std::to_string(i) + ".json", {{0, 0, 0}}, 3));
    HeadlessGame g(setup, [](engine::Engine& e) {
        kbtest::TutorialsDone(e);
        kbtest::Seed({{"LevelKey", 30}})(e);
    });
    g.Frames(1);
    ASSERT_TRUE(g.Tap("levels"));
    g.Frames(1);
    presentation::LevelMap* map = g.gm()->levelMap.get();
    const float most = 31 * map->entryHeight - map->viewHeight;
    ASSERT_GT(most, 0);
    EXPECT_FLOAT_EQ(map->scroll(), most) << "the next level, last but for the boss levels, is in view";
    const auto& screen = g.engine().screen();
    EXPECT_TRUE(engine::Rect({0, 0, static_cast<float>(screen.width), static_cast<float>(screen.height)}).Contains(g.CenterOf("map_next")));
    // A drag down the screen brings the first entries back; it stops at the top.
    const engine::Vector2 from{static_cast<float>(screen.width) / 2, static_cast<float>(screen.height) / 2};
    g.Swipe(from, from + engine::Vector2{0, -100}, 4);
    g.Frames(1);
    EXPECT_LT(map->scroll(), most);
    const float afterDrag = map->scroll();
    g.engine().input().SetScroll({0, 1});
    g.Frames(2);
    EXPECT_FLOAT_EQ(map->scroll(), std::max(0.0f, afterDrag - map->entryHeight)) << "a wheel notch up: one entry";
    map->ScrollTo(-500);
    EXPECT_FLOAT_EQ(map->scroll(), 0);
    map->ScrollTo(1e6f);
    EXPECT_FLOAT_EQ(map->scroll(), most);
}
