// Tutorial hints ended by play: the first hint ("drag a block") ends at any touch, the second
// ("drag empty space") at the first camera turn, the boss hint at any touch; each ending hides
// the tutorial panel and stores its flag as 1.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/services/settings_store.h"
#include "game/registry.h"
#include "play/input_manager.h"
#include "presentation/ui_manager.h"
#include "tests/support/headless_game.h"

using engine::Vector2;
using engine::Vector3;

namespace {

const Vector2 kEmpty{150, 250};  // below the cluster, above the sound switch

app::SceneData OneBlockScene(bool boss) {
    app::SceneData setup;
    app::LevelData level;
    level.file = "hint.json";
    level.totalMoveCount = 10;
    app::BlockData b;
    b.pieces.push_back({{0, 0, 0}, {0.98f, 0.98f, 0.98f}});
    level.blocks.push_back(b);
    setup.levels.push_back(level);
    if (boss) {
        level.file = "boss.json";
        setup.bossLevels.push_back(level);
        setup.bossLevelFrequency = 1;  // the first level is preceded by a boss level
    } else {
        setup.bossLevelFrequency = 0;
    }
    return setup;
}

bool Active(const engine::Ref<engine::GameObject>& go) { return go && go->activeInHierarchy(); }

TEST(TutorialHints, TheFirstHintEndsAtAnyTouch) {
    struct Case {
        const char* what;
        bool onBlock;
    };
    for (const Case& c : {Case{"touch on a block", true}, Case{"touch on empty space", false}}) {
        SCOPED_TRACE(c.what);
        kbtest::HeadlessGame g(OneBlockScene(false));
        g.Frames(1);
        ASSERT_TRUE(Active(g.ui()->tutorialPlay));
        g.Press(c.onBlock ? g.ScreenOf({0, 0, 0}) : kEmpty);
        EXPECT_EQ(g.input()->hitBlock.get() != nullptr, c.onBlock);
        EXPECT_FALSE(Active(g.ui()->tutorialPlay));
        EXPECT_FALSE(Active(g.ui()->tutorialPanel));
        EXPECT_EQ(g.settings().GetInt("TutorialPlayShownKey", -1), 1);
        EXPECT_FALSE(g.settings().HasKey("TutorialPlayShownPhaseTwoKey"));
        g.Release();
    }
}

// The second hint shows once the first has been seen; touches and block drags leave it, a
// drag on empty space that turns the camera ends it.
TEST(TutorialHints, TheSecondHintEndsAtTheFirstCameraTurn) {
    kbtest::HeadlessGame g(OneBlockScene(false), [](engine::Engine&) { game::Registry::SetTutorialPlayShown(true); });
    g.Frames(1);
    ASSERT_TRUE(Active(g.ui()->tutorialPlayPhaseTwo));

    g.Press(kEmpty);
    g.Release();
    EXPECT_TRUE(Active(g.ui()->tutorialPlayPhaseTwo)) << "a tap does not end it";

    g.Press(g.ScreenOf({0, 0, 0}));
    g.MoveTo(g.ScreenOf({0, 0, 0}) + Vector2{10, 0});
    g.Release();
    EXPECT_TRUE(Active(g.ui()->tutorialPlayPhaseTwo)) << "a drag on a block does not end it";
    EXPECT_FALSE(g.settings().HasKey("TutorialPlayShownPhaseTwoKey"));

    g.Seconds(1.1);
    g.Press(kEmpty);
    g.MoveTo(kEmpty + Vector2{12, 0});
    EXPECT_FALSE(Active(g.ui()->tutorialPanel));
    EXPECT_EQ(g.settings().GetInt("TutorialPlayShownPhaseTwoKey", -1), 1);
    g.Release();
}

TEST(TutorialHints, TheBossHintEndsAtAnyTouch) {
    kbtest::HeadlessGame g(OneBlockScene(true), [](engine::Engine&) {
        game::Registry::SetTutorialPlayShown(true);
        game::Registry::SetTutorialPlayShownPhaseTwo(true);
    });
    g.Frames(1);
    ASSERT_TRUE(game::Registry::IsBossLevel());
    ASSERT_TRUE(g.Tap("boss_play"));
    ASSERT_TRUE(Active(g.ui()->tutorialBossLevel));
    EXPECT_FALSE(g.settings().HasKey("TutorialBossLevelShownKey"));
    g.Press(kEmpty);
    EXPECT_FALSE(Active(g.ui()->tutorialBossLevel));
    EXPECT_EQ(g.settings().GetInt("TutorialBossLevelShownKey", -1), 1);
    g.Release();
}

}  // namespace
