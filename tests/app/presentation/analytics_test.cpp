// Analytics events: each operation makes its client call first and then writes its console line
// (the literal directly followed by the level number), and the level flow sends the ordinary
// level number at a start, a pass and a failure, boss levels included.

#include "presentation/analytics.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/services/analytics_client.h"
#include "game/registry.h"
#include "tests/support/headless_game.h"

namespace {

using engine::AnalyticsCall;
using engine::Vector3;
using kbtest::HeadlessGame;
using presentation::Analytics;

// One row of the table behind AnalyticsEvents: the operation to run, and the single client record
// and single log line it has to leave behind. The name becomes the suffix of the generated test's
// name, so it must be unique and hold only letters, digits or underscores.
struct EventCase {
    std::string name;
    std::function<void(Analytics*)> send;
    AnalyticsCall call;
    int level;
    // The event stays empty for the start, complete and fail calls, whose record carries no name;
    // the line is the whole text of the log entry, number included.
    std::string event, line;
};

class AnalyticsEvents : public ::testing::TestWithParam<EventCase> {};

TEST_P(AnalyticsEvents, OneClientCallThenOneLogLine) {
    const EventCase& c = GetParam();
    engine::Engine e;
    std::vector<std::string> order;
    // Each listener looks at the other side's state at the moment it fires, so a wrong order shows
    // up in the failure message as words and not just as swapped entries.
    e.analytics().SetListener(
        [&](const engine::AnalyticsRecord&) { order.push_back(e.log().Contains(c.line) ? "call after the line" : "call"); });
    e.log().SetListener([&](const engine::LogEntry& entry) {
        // Lines with other text are passed over here; the count of log entries further down
        // catches them.
        if (entry.text == c.line) order.push_back(e.analytics().records().empty() ? "line before the call" : "line");
    });
    c.send(Analytics::Instance());
    EXPECT_EQ(order, (std::vector<std::string>{"call", "line"}));
    // Exactly one record, and a fatal check, because the next line indexes the list.
    ASSERT_EQ(e.analytics().records().size(), 1u);
    const engine::AnalyticsRecord& r = e.analytics().records()[0];
    EXPECT_EQ(r.call, c.call);
    EXPECT_EQ(r.level, c.level);
    EXPECT_EQ(r.name, c.event);
    ASSERT_EQ(e.log().Entries().size(), 1u);
    EXPECT_EQ(e.log().Entries()[0].text, c.line);
    EXPECT_EQ(e.log().Entries()[0].level, engine::LogLevel::Info);
}

// The same operation gives two outcomes by its flag: SendLevelComplete(12, true) must record
// LevelCompleted, SendLevelComplete(7, false) must record LevelFailed. The -4 row pins that the
// number is passed on and printed as it is, without clamping.
INSTANTIATE_TEST_SUITE_P(Operations, AnalyticsEvents,
                         ::testing::Values(EventCase{"Started", [](Analytics* a) { a->SendLevelStart(3); }, AnalyticsCall::LevelStarted, 3,
                                                     "", "XXXLevelStarted3"},
                                           EventCase{"Completed", [](Analytics* a) { a->SendLevelComplete(12, true); },
                                                     AnalyticsCall::LevelCompleted, 12, "", "XXXLevelCompleted12"},
                                           EventCase{"Failed", [](Analytics* a) { a->SendLevelComplete(7, false); },
                                                     AnalyticsCall::LevelFailed, 7, "", "XXXLevelFailed7"},
                                           EventCase{"Challenge", [](Analytics* a) { a->SendChallengeStart(250); }, AnalyticsCall::Event,
                                                     250, "XXXChallengeStart", "XXXChallengeStart250"},
                                           EventCase{"NegativeNumber", [](Analytics* a) { a->SendLevelStart(-4); },
                                                     AnalyticsCall::LevelStarted, -4, "", "XXXLevelStarted-4"}),
                         [](const auto& info) { return info.param.name; });

// ---- sent by the level flow ----------------------------------------------------------------

using kbtest::Seed;

// The full history as (call, level) pairs, so one comparison fails on an extra, a missing or a
// reordered event alike.
std::vector<std::pair<AnalyticsCall, int>> Calls(HeadlessGame& g) {
    std::vector<std::pair<AnalyticsCall, int>> out;
    for (const auto& r : g.analytics()) out.emplace_back(r.call, r.level);
    return out;
}

// Both ordinary levels share the same column of blocks, at heights 0, 3, 6 and so on, and the same
// budget; the boss level is a single block with its own budget of 5. A frequency of 0 leaves boss
// levels out.
app::SceneData Scene(int budget, int blocks, int bossFrequency) {
    std::vector<Vector3> at;
    for (int i = 0; i < blocks; ++i) at.push_back({0, 3.0f * static_cast<float>(i), 0});
    app::SceneData setup;
    setup.levels = {kbtest::UnitBlocksLevel("a.json", at, budget), kbtest::UnitBlocksLevel("b.json", at, budget)};
    setup.bossLevels = {kbtest::UnitBlocksLevel("boss.json", {{0, 0, 0}}, 5)};
    setup.bossLevelFrequency = bossFrequency;
    return setup;
}

TEST(AnalyticsFromTheLevelFlow, TheFirstLevelStartsAndIsCompletedAsLevelOne) {
    HeadlessGame g(Scene(5, 1, 0));
    g.Frames(1);
    using C = AnalyticsCall;
    EXPECT_EQ(Calls(g), (std::vector<std::pair<C, int>>{{C::LevelStarted, 1}}));
    EXPECT_TRUE(g.log().Contains("XXXLevelStarted1"));
    kbtest::PassLevelByDraggingOut(g);
    // By the time the helper returns, the next level has already started, hence three events and
    // not two.
    EXPECT_EQ(Calls(g), (std::vector<std::pair<C, int>>{{C::LevelStarted, 1}, {C::LevelCompleted, 1}, {C::LevelStarted, 2}}));
    EXPECT_TRUE(g.log().Contains("XXXLevelCompleted1"));
    // The level number moves on with a pass; a completion reported with the new number would read
    // 2.
    EXPECT_FALSE(g.log().Contains("XXXLevelCompleted2"));
}

TEST(AnalyticsFromTheLevelFlow, ABossLevelReportsTheNumberOfTheOrdinaryLevelItStandsBefore) {
    // Level 4 with a boss level every 4: the offer opens before ordinary level 4.
    HeadlessGame g(Scene(5, 1, 4), Seed({{"LevelKey", 3}, {"TutorialPlayShownKey", 1}}));
    g.Frames(1);
    ASSERT_TRUE(game::Registry::IsBossLevel());
    using C = AnalyticsCall;
    // The stored LevelKey counts from zero, so 3 means level 4. The start is already reported
    // while the offer is still open, before the play button is tapped.
    EXPECT_EQ(Calls(g), (std::vector<std::pair<C, int>>{{C::LevelStarted, 4}}));
    ASSERT_TRUE(g.Tap("boss_play"));
    kbtest::PassLevelByDraggingOut(g);
    EXPECT_FALSE(game::Registry::IsBossLevel());
    // Passing the boss level does not use up a number: 4 starts once for the boss level and once
    // more for the ordinary level after it.
    EXPECT_EQ(Calls(g), (std::vector<std::pair<C, int>>{{C::LevelStarted, 4}, {C::LevelCompleted, 4}, {C::LevelStarted, 4}}));
    EXPECT_FALSE(g.log().Contains("XXXLevelStarted1"));
}

TEST(AnalyticsFromTheLevelFlow, FailingLevelSevenAndRestartingIt) {
    // LevelKey 6 is level 7. With a budget of 1 and two blocks, the first drag spends the budget
    // while a block is still left, which fails the level.
    HeadlessGame g(Scene(1, 2, 0), Seed({{"LevelKey", 6}, {"TutorialPlayShownKey", 1}}));
    g.Seconds(0.3);
    g.DragBlock(g.BlocksLeft().front(), Vector3::right());
    using C = AnalyticsCall;
    EXPECT_EQ(Calls(g), (std::vector<std::pair<C, int>>{{C::LevelStarted, 7}, {C::LevelFailed, 7}}));
    EXPECT_TRUE(g.log().Contains("XXXLevelFailed7"));
    g.Seconds(1.6);
    ASSERT_TRUE(g.Tap("restart"));
    ASSERT_TRUE(g.WaitForReload());
    g.Frames(1);
    // A failure leaves the number where it was, so the restart reports 7 again.
    EXPECT_EQ(Calls(g), (std::vector<std::pair<C, int>>{{C::LevelStarted, 7}, {C::LevelFailed, 7}, {C::LevelStarted, 7}}));
}

}  // namespace
