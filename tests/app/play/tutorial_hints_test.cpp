// Tutorial hints ended by play: the first hint ("drag a block") ends at any touch, the second
// ("drag empty space") at the first camera turn, the boss hint at any touch; each ending hides
// the tutorial panel and stores its flag as 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/physics/box_collider.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui.h"
#include "engine/services/settings_store.h"
#include "game/registry.h"
#include "play/block.h"
#include "play/input_manager.h"
#include "presentation/ui_manager.h"
#include "tests/support/headless_game.h"

using engine::Vector2;
using engine::Vector3;

namespace {

const Vector2 kEmpty{150, 250};  // below the cluster, above the sound switch

app::SceneData OneBlockScene(bool boss) {
    app::SceneData setup;
    app::LevelData level = kbtest::UnitBlocksLevel("hint.json", {{0, 0, 0}}, 10);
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

// ---- the hand between touches ---------------------------------------------------------------

app::LevelData UnitLevel(const std::string& file, const std::vector<Vector3>& at) { return kbtest::UnitBlocksLevel(file, at, 10); }

struct HandFrame {
    Vector2 tip;          // the hand's fingertip, screen pixels
    engine::Rect sprite;  // the shown sprite's screen rectangle
    bool pressing;
    float alpha;
};

// One frame of the hand of `hint`: where it points, which sprite shows, how opaque it is.
HandFrame HandNow(kbtest::HeadlessGame& g, const std::string& hint) {
    const Vector2 tip = g.CenterOf(hint + "_hand");
    engine::GameObject* hand = g.engine().scene().Find(hint + "_hand");
    auto* h = hand->GetComponent<presentation::Hand>();
    engine::Image* shown =
        h->handSpriteRenderers[0]->gameObject()->activeSelf() ? h->handSpriteRenderers[0].get() : h->handSpriteRenderers[1].get();
    return {tip, shown->GetComponent<engine::RectTransform>()->screenRect(), shown == h->handSpriteRenderers[0].get(), shown->color.a};
}

// Frames of one whole showing of the gesture and a little more, from the hint's start.
std::vector<HandFrame> Watch(kbtest::HeadlessGame& g, const std::string& hint) {
    std::vector<HandFrame> frames;
    const float loop = presentation::Hand::kAppear + presentation::Hand::kMove + presentation::Hand::kFade + presentation::Hand::kWait;
    for (int i = 0; i < static_cast<int>(loop * 60) + 30; ++i) {
        g.Frames(1);
        frames.push_back(HandNow(g, hint));
    }
    return frames;
}

bool HitsSomething(Vector2 screen) {
    engine::PhysicsHit hit;
    return engine::Physics::Raycast(engine::Camera::main()->ScreenPointToRay({screen.x, screen.y, 0}), hit, engine::Mathf::Infinity);
}

// Between touches the first hint's hand shows the gesture: it appears pressing on a block that
// can leave, moves along that block's free direction, lifts and fades, and does it again.
// Doing what it shows takes that block out.
TEST(TutorialHints, TheFirstHintsHandShowsABlockLeavingAndRepeats) {
    app::SceneData setup;
    // The middle block of a row is free only across the row.
    setup.levels = {UnitLevel("row.json", {{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, 2.5f}})};
    setup.bossLevelFrequency = 0;
    kbtest::HeadlessGame g(setup);
    const std::vector<HandFrame> frames = Watch(g, "TutorialPlay");
    ASSERT_TRUE(Active(g.ui()->tutorialPlay));

    const HandFrame& first = frames.front();
    EXPECT_TRUE(first.pressing);
    EXPECT_LT(first.alpha, 0.2f) << "fades in";
    auto moving = std::find_if(frames.begin(), frames.end(), [&](const HandFrame& f) { return (f.tip - first.tip).magnitude() > 1; });
    ASSERT_NE(moving, frames.end()) << "the hand never moved";
    EXPECT_FLOAT_EQ(std::prev(moving)->alpha, 1.0f) << "fully shown before it moves";
    auto lifted = std::find_if(frames.begin(), frames.end(), [](const HandFrame& f) { return !f.pressing; });
    ASSERT_NE(lifted, frames.end());
    const Vector2 end = lifted->tip;
    EXPECT_GT((end - first.tip).magnitude(), 100.0f);
    auto gone = std::find_if(lifted, frames.end(), [](const HandFrame& f) { return f.alpha == 0; });
    ASSERT_NE(gone, frames.end()) << "fades out after the move";
    auto again = std::find_if(gone, frames.end(), [](const HandFrame& f) { return f.pressing; });
    ASSERT_NE(again, frames.end()) << "starts again";
    EXPECT_LT((again->tip - first.tip).magnitude(), 1.0f) << "from the same block";

    // The hand's path is a real move: press where it starts, drag where it goes.
    g.Press(first.tip);
    play::Block* held = g.input()->hitBlock.get();
    ASSERT_NE(held, nullptr) << "the hand starts on a block";
    for (int i = 1; i <= 6; ++i) g.MoveTo(first.tip + (end - first.tip) * (static_cast<float>(i) / 6));
    g.Release();
    const auto left = g.BlocksLeft();
    EXPECT_EQ(left.size(), 3u) << "the block the hand showed has left";
    EXPECT_EQ(std::find(left.begin(), left.end(), held), left.end());
}

// The second hint's hand swipes across empty space and never over a block; while a finger is
// down it follows the finger instead. Doing what it shows turns the view and ends the hint.
TEST(TutorialHints, TheSecondHintsHandSwipesAcrossEmptySpace) {
    app::SceneData setup;
    std::vector<Vector3> cube;
    for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; ++y)
            for (int z = -1; z <= 1; ++z) cube.push_back({static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)});
    setup.levels = {UnitLevel("cube.json", cube)};
    setup.bossLevelFrequency = 0;
    // The UI matched by the width of a 1536 x 2048 reference: on the 1080 x 1920 screen the
    // hint's line and the hand sit low enough that the row just below the cube is free for the
    // swipe (matched by the height of 1536 x 3000, the UI is a tenth larger and no row is free).
    setup.referenceResolution = {1536, 2048};
    setup.canvasMatchWidthOrHeight = 0;
    kbtest::HeadlessGame g(setup, [](engine::Engine&) { game::Registry::SetTutorialPlayShown(true); });
    const std::vector<HandFrame> frames = Watch(g, "TutorialPlayPhaseTwo");
    ASSERT_TRUE(Active(g.ui()->tutorialPlayPhaseTwo));
    float travelled = 0;
    for (const HandFrame& f : frames) {
        travelled = std::max(travelled, std::fabs(f.tip.x - frames.front().tip.x));
        EXPECT_NEAR(f.tip.y, frames.front().tip.y, 0.5f) << "a sideways swipe";
        if (f.alpha <= 0) continue;
        for (float u = 0; u <= 1.001f; u += 0.125f)
            for (float v = 0; v <= 1.001f; v += 0.125f)
                ASSERT_FALSE(HitsSomething({f.sprite.x + f.sprite.width * u, f.sprite.y + f.sprite.height * v}))
                    << "the hand covers a block at " << f.tip;
    }
    EXPECT_GT(travelled, 0.3f * static_cast<float>(g.engine().screen().width));

    // A finger on a block: the hand follows it, pressing.
    const Vector2 onBlock = g.ScreenOf({0, 0, 0});
    g.Press(onBlock);
    g.MoveTo(onBlock + Vector2{6, 4});
    HandFrame now = HandNow(g, "TutorialPlayPhaseTwo");
    EXPECT_LT((now.tip - (onBlock + Vector2{6, 4})).magnitude(), 1.0f);
    EXPECT_TRUE(now.pressing);
    EXPECT_FLOAT_EQ(now.alpha, 1.0f);
    g.Release();

    // In a window resized since the start it is still under the finger.
    engine::ScreenInfo& screen = g.engine().screen();
    const engine::ScreenInfo before = screen;
    screen.width = 1440;
    screen.height = 3200;
    g.Frames(1);
    g.Press({300, 700});
    EXPECT_LT((HandNow(g, "TutorialPlayPhaseTwo").tip - Vector2{300, 700}).magnitude(), 1.0f) << "after a resize";
    g.Release();
    screen = before;
    g.Frames(1);

    // The swipe it shows turns the view.
    const HandFrame& start = frames.front();
    const float turned = g.input()->rotation.y;
    g.Swipe(start.tip, start.tip + Vector2{travelled, 0}, 6);
    EXPECT_NE(g.input()->rotation.y, turned);
    EXPECT_FALSE(Active(g.ui()->tutorialPlayPhaseTwo));
}

}  // namespace

// ---- a level's own hint -----------------------------------------------------------------------

app::SceneData HintedScene() {
    app::SceneData setup;
    app::LevelData level = kbtest::UnitBlocksLevel("hinted.json", {{0, 0, 0}, {2, 0, 0}}, 10);
    level.hint = "Slide a block out from under a stone";
    setup.levels.push_back(level);
    setup.bossLevelFrequency = 0;
    return setup;
}

void PlayHintsSeen(engine::Engine&) {
    game::Registry::SetTutorialPlayShown(true);
    game::Registry::SetTutorialPlayShownPhaseTwo(true);
}

std::string LevelHintText(kbtest::HeadlessGame& g) {
    auto* text = g.ui()->tutorialLevelHint->GetComponentInChildren<engine::Text>(true);
    return text ? text->text() : "";
}

// Once the screens' own hints have been seen, a level's hint shows at its start with the
// level's text; it steps aside while the hint button's hand shows, a touch ends it, and the
// level is stored as one whose hint was shown, so it does not show again.
TEST(TutorialHints, ALevelsHintShowsOnceAndEndsAtATouch) {
    kbtest::HeadlessGame g(HintedScene(), PlayHintsSeen);
    g.Frames(1);
    ASSERT_TRUE(Active(g.ui()->tutorialLevelHint));
    EXPECT_EQ(LevelHintText(g), "Slide a block out from under a stone");
    const int id = g.gm()->PlayedTemplate()->fileId;
    EXPECT_FALSE(game::Registry::LevelHintShown(id));
    g.Press(kEmpty);
    EXPECT_FALSE(Active(g.ui()->tutorialLevelHint));
    EXPECT_EQ(g.settings().GetString(game::Registry::levelHintsShownKey, ""), std::to_string(id) + ",");
    g.Release();

    kbtest::HeadlessGame again(HintedScene(), [](engine::Engine& e) {
        PlayHintsSeen(e);
        game::Registry::MarkLevelHintShown(app::StableId("hinted.json"));
    });
    again.Frames(1);
    EXPECT_FALSE(Active(again.ui()->tutorialLevelHint)) << "shown once";

    kbtest::HeadlessGame hinted(HintedScene(), PlayHintsSeen);
    hinted.Frames(1);
    ASSERT_TRUE(hinted.Tap("hint"));
    hinted.Seconds(0.5);
    engine::GameObject* hand = hinted.engine().scene().Find("HintHand");
    ASSERT_TRUE(hand && hand->activeInHierarchy());
    EXPECT_FALSE(Active(hinted.ui()->tutorialLevelHint)) << "one hand at a time";
}

// While the first of the screens' hints is due, the level's hint waits for a later start.
TEST(TutorialHints, ALevelsHintWaitsWhileAnotherHintShows) {
    kbtest::HeadlessGame g(HintedScene());
    g.Frames(1);
    EXPECT_TRUE(Active(g.ui()->tutorialPlay));
    EXPECT_FALSE(Active(g.ui()->tutorialLevelHint));
}
