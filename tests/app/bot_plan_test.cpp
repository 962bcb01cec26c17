// The bot's planning calls that the browser tests use to place a finger: a planned clear drag,
// followed by the real pointer, takes a block out; tap points exist only for tappable objects.
#include <gtest/gtest.h>

#include "app/bot.h"
#include "app/scene_files.h"
#include "game/game_manager.h"
#include "tests/support/headless_game.h"

namespace {

TEST(BotPlans, AClearDragFollowedByThePointerTakesOneBlockOutAndUsesAMove) {
    kbtest::HeadlessGame g(app::LoadSceneFile(KB_SOURCE_DIR "/assets/scenes/game.json"), [](engine::Engine& e) {
        e.screen().width = 1080;
        e.screen().height = 1920;
    });
    g.Seconds(1.0);  // the opening fade
    app::Bot bot(g.engine());
    const std::vector<engine::Vector2> plan = bot.PlanClearDrag();
    ASSERT_GE(plan.size(), 2u);
    EXPECT_EQ(bot.drags(), 0) << "planning starts no drag";
    EXPECT_EQ(bot.PlanClearDrag().size(), plan.size()) << "planning again finds the same drag";

    const std::size_t blocks = g.BlocksLeft().size();
    const int moves = g.gm()->leftMoveCount();
    g.Press(plan.front());
    for (std::size_t i = 1; i < plan.size(); ++i) g.MoveTo(plan[i]);
    g.Release();
    g.Seconds(2.0);
    EXPECT_EQ(g.BlocksLeft().size(), blocks - 1);
    EXPECT_EQ(g.gm()->leftMoveCount(), moves - 1);
}

TEST(BotPlans, TapPointsAreGivenOnlyForObjectsATapWouldReach) {
    kbtest::HeadlessGame g(app::LoadSceneFile(KB_SOURCE_DIR "/assets/scenes/game.json"));
    g.Seconds(1.0);
    app::Bot bot(g.engine());
    engine::Vector2 p;
    EXPECT_TRUE(bot.TapPoint("sounds", p));
    EXPECT_EQ(p, g.CenterOf("sounds"));
    EXPECT_FALSE(bot.TapPoint("success", p)) << "the success panel is closed";
    EXPECT_FALSE(bot.TapPoint("no_such_object", p));
}

}  // namespace
