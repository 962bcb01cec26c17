// The game screens through the headless game: title, moves and money texts, the result panels
// popping in, the boss offer and the boss close control, the tutorial hints with their stored
// flags, the money count-up (the total stored at the pass, counted on the first label, reload
// after the box settles) with its flying money images, and the hand that follows the pointer.

#include "presentation/ui_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <map>
#include <string>
#include <vector>

#include "play/dead_end.h"
#include "app/game_scene.h"
#include "engine/core/scene.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "game/game_manager.h"
#include "game/registry.h"
#include "play/block.h"
#include "tests/support/headless_game.h"

namespace {

using engine::AnalyticsCall;
using engine::HapticPreset;
using engine::Vector2;
using engine::Vector3;
using game::Registry;
using kbtest::HeadlessGame;

constexpr double kFrame = 1.0 / 60.0;
// A point of the play area away from the block at the origin and from every control: nearer the
// left edge than the 86% of the half width the framed cluster fills.
constexpr Vector2 kEmptySpot{60, 700};

using Stored = std::map<std::string, int>;

using kbtest::Seed;

// One ordinary level of `blocks` unit blocks stacked up the y axis (each can leave to the
// right on its own), and one boss level of one block paying 40; no boss offer falls due.
app::SceneData Scene(int budget = 5, int income = 12, int blocks = 1) {
    std::vector<Vector3> at;
    for (int i = 0; i < blocks; ++i) at.push_back({0, 3.0f * static_cast<float>(i), 0});
    app::SceneData setup;
    setup.levels = {kbtest::UnitBlocksLevel("a.json", at, budget, income)};
    setup.bossLevels = {kbtest::UnitBlocksLevel("boss.json", at, budget, 40)};
    setup.bossLevelFrequency = 0;
    setup.pivotAtClusterCentre = false;  // the view's centre is the origin: kEmptySpot stays empty
    return setup;
}

// Tests compare this count before and after an action, since earlier taps have already left
// entries in the record.
int SoftImpacts(HeadlessGame& g) {
    return static_cast<int>(std::count_if(g.haptics().begin(), g.haptics().end(),
                                          [](const engine::HapticPlay& h) { return h.preset == HapticPreset::SoftImpact; }));
}

// Game time of the last analytics call of kind `c`, or -1.
double LastCallTime(HeadlessGame& g, AnalyticsCall c) {
    // Game time starts at zero or above, so -1 cannot be a real time; callers assert on it before
    // doing sums with the result.
    double t = -1;
    for (const auto& r : g.analytics())
        if (r.call == c) t = r.time;
    return t;
}

// Waits out the cover, drags every block out and returns the game time of the pass.
double ClearBoard(HeadlessGame& g) {
    g.Seconds(0.3);
    EXPECT_TRUE(kbtest::DragEveryBlockOut(g)) << "blocks are still on the board";
    return LastCallTime(g, AnalyticsCall::LevelCompleted);
}

// A UI manager pointer taken before this call belongs to the old scene. The extra frame lets the
// new scene start before anything is read, and a failed assertion here leaves just this helper,
// not the calling test.
void Reload(HeadlessGame& g, bool boss = false) {
    g.gm()->ReloadScene(boss);
    ASSERT_TRUE(g.WaitForReload());
    g.Frames(1);
}

// Steps whole frames until the game time reaches `t`.
void StepTo(HeadlessGame& g, double t) {
    while (g.now() < t - 1e-6) g.Frames(1);
}

// Asks about the whole chain of parents, because a hint can be active itself while the panel
// around it is switched off. An empty reference counts as not visible.
bool Visible(const engine::Ref<engine::GameObject>& go) { return go && go->activeInHierarchy(); }

// One axis is enough for panels and images that are scaled evenly.
float ScaleOf(const engine::Ref<engine::GameObject>& go) { return go->transform()->localScale().x; }

// ---- texts at scene start --------------------------------------------------------------

TEST(Screens, AFreshInstallShowsLevelOneNoMoneyTheBudgetAndTheFirstHint) {
    HeadlessGame g(Scene(5, 12));
    g.Frames(1);
    presentation::UIManager* ui = g.ui();
    EXPECT_EQ(ui->levelTexts[0]->text(), "Level 1");
    EXPECT_EQ(ui->moneyCountTexts[0]->text(), "0");
    EXPECT_EQ(ui->gainedMoneyCountTexts[0]->text(), "12");
    EXPECT_EQ(ui->moveCountText->text(), "5 Moves Left");
    EXPECT_TRUE(ui->moveCountText->gameObject()->activeSelf());
    EXPECT_FALSE(ui->closeBossLevelButton->activeSelf());
    EXPECT_FALSE(ui->askForBossPanel->activeSelf());
    EXPECT_TRUE(Visible(ui->tutorialPlay));
    EXPECT_FALSE(Visible(ui->tutorialPlayPhaseTwo));
    EXPECT_FALSE(Visible(ui->tutorialBossLevel));

    // Every label of each list is filled, not only the first.
    auto label = [&](const std::string& name) {
        // Starts with a text no screen would write, so a label that Initialize skips is noticed.
        auto* t = engine::GameObject::Create(name)->AddComponent<engine::Text>();
        t->SetText("stale");
        return engine::Ref<engine::Text>(t);
    };
    ui->levelTexts.push_back(label("title 2"));
    ui->moneyCountTexts.push_back(label("money 2"));
    ui->gainedMoneyCountTexts.push_back(label("gained 2"));
    // A value other than the 0 shown before, so the checks below prove that Initialize reads the
    // count again rather than leaving the first label as it was.
    game::Registry::SetMoneyCount(77);
    ui->Initialize();
    EXPECT_EQ(ui->levelTexts[1]->text(), "Level 1");
    EXPECT_EQ(ui->moneyCountTexts[0]->text(), "77");
    EXPECT_EQ(ui->moneyCountTexts[1]->text(), "77");
    EXPECT_EQ(ui->gainedMoneyCountTexts[1]->text(), "12");
}

TEST(Screens, TitleBossControlAndBossRewardFollowTheStoredProgress) {
    struct Case {
        std::string name;
        Stored stored;
        int bossIncome;  // the boss template's pay (-1: one per block)
        std::string title, bossReward;
        bool boss;
    };
    const std::vector<Case> cases = {
        {"ordinary level 7", {{"LevelKey", 6}}, 40, "Level 7", "40", false},
        {"boss level after two boss levels", {{"LevelKey", 5}, {"BossLevelKey", 2}, {"IsBossLevelKey", 1}}, 40, "Boss Level 3", "40", true},
        // Nothing has worked out the boss pay yet, so the ordinary level shows the raw -1.
        {"ordinary level, boss pay per block", {{"LevelKey", 1}}, -1, "Level 2", "-1", false},
        {"boss level, pay per block", {{"IsBossLevelKey", 1}}, -1, "Boss Level 1", "2", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app::SceneData setup = Scene(5, 12);
        setup.bossLevels = {kbtest::UnitBlocksLevel("boss.json", {{0, 0, 0}, {0, 3, 0}}, 5, c.bossIncome)};
        HeadlessGame g(setup, Seed(c.stored));
        g.Frames(1);
        EXPECT_EQ(g.ui()->levelTexts[0]->text(), c.title);
        EXPECT_EQ(g.ui()->bossLevelGainText->text(), c.bossReward);
        EXPECT_EQ(g.ui()->closeBossLevelButton->activeSelf(), c.boss);
        EXPECT_EQ(g.ui()->askForBossPanel->activeSelf(), c.boss);
        if (c.boss) {
            EXPECT_TRUE(Registry::IsBossLevelAsked());
        }
    }
}

TEST(Screens, TheMoveCounterCountsDownAndIsHiddenForALevelWithoutBudget) {
    {
        SCOPED_TRACE("budget 5");
        HeadlessGame g(Scene(5, 12, 2));
        g.Seconds(0.3);
        EXPECT_EQ(g.ui()->moveCountText->text(), "5 Moves Left");
        g.DragBlock(g.BlocksLeft().front(), Vector3::right());
        EXPECT_EQ(g.BlocksLeft().size(), 1u);
        // One drag costs one move whether or not blocks remain: 5 becomes 4.
        EXPECT_EQ(g.ui()->moveCountText->text(), "4 Moves Left");
        EXPECT_TRUE(g.ui()->moveCountText->gameObject()->activeSelf());
    }
    {
        SCOPED_TRACE("budget -1");
        // A budget of -1 means no limit, so there is no number to show and the label is switched
        // off.
        HeadlessGame g(Scene(-1, 12, 2));
        g.Seconds(0.3);
        EXPECT_FALSE(g.ui()->moveCountText->gameObject()->activeSelf());
        g.DragBlock(g.BlocksLeft().front(), Vector3::right());
        EXPECT_FALSE(g.ui()->moveCountText->gameObject()->activeSelf()) << "stays off for the scene";
    }
}

// ---- result panels -----------------------------------------------------------------------

TEST(Screens, AResultPanelIsAtFullSizeExactlyOneAndAHalfSecondsAfterItOpens) {
    for (bool success : {true, false}) {
        SCOPED_TRACE(success ? "success panel" : "failure panel");
        // Started as a boss level so that the close control is visible at first; otherwise its
        // disappearance below would prove nothing.
        HeadlessGame g(Scene(5, 12), Seed({{"IsBossLevelKey", 1}}));
        g.Seconds(0.3);
        presentation::UIManager* ui = g.ui();
        ASSERT_TRUE(ui->closeBossLevelButton->activeSelf());
        const engine::Ref<engine::GameObject> panel = success ? ui->winPanel : ui->losePanel;
        const engine::Ref<engine::GameObject> other = success ? ui->losePanel : ui->winPanel;
        if (success) {
            // Called directly instead of passing the level, which makes the frame count start
            // exactly at the opening.
            ui->OpenLevelSuccessPanel(12);
            EXPECT_EQ(ui->income, 12);
        } else {
            ui->OpenLevelFailedPanel();
        }
        EXPECT_FALSE(ui->closeBossLevelButton->activeSelf());

        float peak = 0;
        // The 90 frames of 1.5 s split into 60 of waiting and 30 of growing. This loop stops one
        // short, at 89, where the scale must still differ from 1.
        for (int frame = 1; frame <= 89; ++frame) {
            g.Frames(1);
            if (frame <= 60) {
                EXPECT_EQ(ScaleOf(panel), 0.0f) << "still waiting at frame " << frame;
            }
            // Only the highest value is kept, because the frame on which the ease overshoots is
            // not fixed here.
            peak = std::max(peak, ScaleOf(panel));
        }
        EXPECT_NE(ScaleOf(panel), 1.0f) << "not yet settled 1/60 s before 1.5 s";
        EXPECT_GT(peak, 1.02f) << "the out-back ease overshoots";
        g.Frames(1);
        EXPECT_EQ(panel->transform()->localScale(), Vector3::one()) << "full size at 1.5 s";
        // Another half second shows that the panel stays at full size and the other one stays
        // hidden.
        g.Frames(30);
        EXPECT_EQ(panel->transform()->localScale(), Vector3::one());
        EXPECT_EQ(ScaleOf(other), 0.0f);
    }
}

TEST(Screens, ThePassPopsTheSuccessPanelInAfterOneSecondAndTheFailureTheLosePanel) {
    {
        SCOPED_TRACE("pass");
        HeadlessGame g(Scene(5, 12));
        double passed = ClearBoard(g);
        ASSERT_GE(passed, 0);
        presentation::UIManager* ui = g.ui();
        EXPECT_EQ(ui->income, 12);
        // Two frames short of the delay's end, to allow for the panel starting a frame early.
        StepTo(g, passed + 1.0 - 2 * kFrame);
        EXPECT_EQ(ScaleOf(ui->winPanel), 0.0f) << "the 1 s delay";
        float peak = 0;
        while (g.now() < passed + 1.5 - 2 * kFrame - 1e-6) {
            g.Frames(1);
            peak = std::max(peak, ScaleOf(ui->winPanel));
        }
        EXPECT_GT(peak, 1.0f);
        EXPECT_NE(ScaleOf(ui->winPanel), 1.0f) << "still settling from the overshoot";
        // A tween made during a frame is stepped by that whole frame, so the panel opened by the
        // pass may settle one frame early; the exact timing from the opening call is checked in
        // AResultPanelIsAtFullSizeExactlyOneAndAHalfSecondsAfterItOpens.
        StepTo(g, passed + 1.5);
        EXPECT_EQ(ui->winPanel->transform()->localScale(), Vector3::one());
        EXPECT_EQ(ScaleOf(ui->losePanel), 0.0f);
    }
    {
        SCOPED_TRACE("failure");
        // Two blocks and one move: the first drag leaves a block with no move left, and the level
        // fails.
        HeadlessGame g(Scene(1, 12, 2));
        g.Seconds(0.3);
        g.DragBlock(g.BlocksLeft().front(), Vector3::right());
        double failed = LastCallTime(g, AnalyticsCall::LevelFailed);
        ASSERT_GE(failed, 0);
        // Counted from the recorded failure, not from the end of the drag, which may have stepped
        // further frames.
        StepTo(g, failed + 1.5);
        EXPECT_EQ(g.ui()->losePanel->transform()->localScale(), Vector3::one());
        EXPECT_EQ(ScaleOf(g.ui()->winPanel), 0.0f);
    }
}

TEST(Screens, RestartingAFailedBossLevelPlaysItAgainWithItsOffer) {
    app::SceneData setup = Scene(1, 12, 2);
    HeadlessGame g(setup, Seed({{"IsBossLevelKey", 1}, {"TutorialPlayShownKey", 1}, {"TutorialPlayShownPhaseTwoKey", 1}}));
    g.Frames(1);
    // The offer must be accepted first; it stands open when a boss level starts.
    ASSERT_TRUE(g.Tap("boss_play"));
    g.DragBlock(g.BlocksLeft().front(), Vector3::right());
    ASSERT_GE(LastCallTime(g, AnalyticsCall::LevelFailed), 0);
    g.Seconds(1.6);
    int soft = SoftImpacts(g);
    ASSERT_TRUE(g.Tap("restart"));
    // At least one more, since the tap may bring other soft impacts besides its own.
    EXPECT_GE(SoftImpacts(g), soft + 1);
    ASSERT_TRUE(g.WaitForReload());
    g.Frames(1);
    // A failure does not use up the boss level: its flag and its number stay, and the offer opens
    // again as on the first visit.
    EXPECT_TRUE(Registry::IsBossLevel());
    EXPECT_EQ(g.ui()->levelTexts[0]->text(), "Boss Level 1");
    EXPECT_TRUE(g.ui()->askForBossPanel->activeSelf());
    EXPECT_TRUE(g.ui()->closeBossLevelButton->activeSelf());
}

// ---- money count-up ------------------------------------------------------------------------

// One frame of the count-up as seen from outside, `t` seconds after the tap.
struct CountUpFrame {
    double t;
    int label;           // the first money label
    std::string second;  // an extra money label
    float container;     // the money box's scale
    float cover;         // the cover's alpha (rises once the reload is asked for)
    int stored;
};

class CountUp : public ::testing::Test {
protected:
    // The stored 100 and the level's income of 12 give the 112 that the tests below expect.
    CountUp() : g(Scene(5, 12), Seed({{"MoneyCountKey", 100}})) {}

    // Passes the level and waits until the success panel has settled.
    void PassAndSettle() {
        double passed = ClearBoard(g);
        ASSERT_GE(passed, 0);
        g.Seconds(passed + 1.6 - g.now());
        ASSERT_EQ(g.ui()->winPanel->transform()->localScale(), Vector3::one());
    }
    CountUpFrame Sample() {
        presentation::UIManager* ui = g.ui();
        return {g.now() - tap,
                std::stoi(ui->moneyCountTexts[0]->text()),
                ui->moneyCountTexts.size() > 1 ? ui->moneyCountTexts[1]->text() : "",
                ui->moneyCountContainer->localScale().x,
                g.gm()->canvasGroup->alpha(),
                Registry::MoneyCount()};
    }
    // Records every frame from the tap until the scene reloads.
    std::vector<CountUpFrame> RecordUntilReload() {
        std::vector<CountUpFrame> frames{Sample()};
        const int loads = g.sceneLoads();
        for (int i = 0; i < 300 && g.sceneLoads() == loads; ++i) {
            g.Frames(1);
            if (g.sceneLoads() == loads) frames.push_back(Sample());
        }
        EXPECT_NE(g.sceneLoads(), loads) << "the count-up reloads the scene";
        return frames;
    }

    HeadlessGame g;
    double tap = 0;
};

TEST_F(CountUp, CountsTheFirstLabelUpToTheStoredTotalAndReloadsAfterTheBoxSettles) {
    PassAndSettle();
    EXPECT_EQ(Registry::MoneyCount(), 112) << "stored at the pass";
    presentation::UIManager* ui = g.ui();
    auto* extra = engine::GameObject::Create("money 2")->AddComponent<engine::Text>();
    // Equal to the old total: if the count-up wrote to this label as well, the text would change.
    extra->SetText("100");
    ui->moneyCountTexts.emplace_back(extra);
    // A resting scale other than 1 shows whether the box returns to its own size or is simply set
    // to 1.
    ui->moneyCountContainer->SetLocalScale({0.8f, 0.8f, 0.8f});  // the box's resting scale

    ASSERT_TRUE(g.Tap("success"));
    tap = g.now();
    EXPECT_EQ(Registry::MoneyCount(), 112) << "the tap adds nothing";
    // The store already holds the new total, but the label must keep the old one until the count
    // begins.
    EXPECT_EQ(ui->moneyCountTexts[0]->text(), "100");
    std::vector<CountUpFrame> frames = RecordUntilReload();
    ASSERT_GT(frames.size(), 40u);

    int last = 100;
    bool grown = false;
    double settled = -1, reloadAsked = -1;
    for (const CountUpFrame& f : frames) {
        SCOPED_TRACE("t = " + std::to_string(f.t));
        EXPECT_EQ(f.stored, 112);
        EXPECT_EQ(f.second, "100") << "only the first label counts";
        EXPECT_GE(f.label, last) << "counts up, never down";
        last = f.label;
        // For the first 0.25 s neither the number nor the box may move.
        if (f.t < 0.25 - 1e-6) {
            EXPECT_EQ(f.label, 100);
            EXPECT_FLOAT_EQ(f.container, 0.8f);
        } else if (f.t <= 0.875 - 1e-6) {
            // 100 -> 112 over 0.625 s with the default ease (within a frame and the rounding).
            double eased = engine::EaseValue(engine::kDefaultEase, static_cast<float>((f.t - 0.25) / 0.625));
            // The label shows whole numbers and may be a frame away from the computed time, hence
            // a tolerance of a little over one.
            EXPECT_NEAR(f.label, 100 + 12 * eased, 1.2);
            // The box takes 0.05 s to grow, so it is checked from one frame after that: 0.8 times
            // 1.25 is 1.0.
            if (f.t >= 0.25 + 0.05 + kFrame - 1e-6) {
                EXPECT_FLOAT_EQ(f.container, 1.0f) << "1.25 times 0.8";
            }
        }
        if (f.t > 0.875 + kFrame + 1e-6) {
            EXPECT_EQ(f.label, 112);
        }
        if (f.container > 0.8f + 1e-6f) grown = true;
        // The box is at 0.8 before it grows as well; without the grown flag the first frame would
        // count as settled.
        if (grown && settled < 0 && f.container == 0.8f) settled = f.t;
        if (reloadAsked < 0 && f.cover > 0) reloadAsked = f.t;
    }
    EXPECT_EQ(last, 112);
    ASSERT_GT(settled, 0) << "the box shrinks back to its own scale";
    ASSERT_GT(reloadAsked, 0) << "the cover fades in before the reload";
    // If the reload were asked for earlier, the scene would be covered while the box is still
    // moving.
    EXPECT_GE(reloadAsked, settled) << "the reload is asked for only after the box has settled";
    // The count ends at 0.25 + 0.625 = 0.875 s and the shrinking takes 0.1 s, so the box should
    // rest near 0.975 s, give or take three frames.
    EXPECT_NEAR(settled, 0.875 + 0.1, 3 * kFrame);

    g.Frames(1);
    EXPECT_EQ(g.ui()->moneyCountTexts[0]->text(), "112");
    EXPECT_EQ(Registry::MoneyCount(), 112);
    // The level advanced once along with the money.
    EXPECT_EQ(Registry::LevelIndex(), 1);
}

TEST_F(CountUp, ASecondTapStartsNoSecondCountUp) {
    PassAndSettle();
    int soft = SoftImpacts(g);
    ASSERT_TRUE(g.Tap("success"));
    tap = g.now();
    EXPECT_EQ(SoftImpacts(g), soft + 1);
    EXPECT_TRUE(g.ui()->isLevelSuccesTapped);
    ASSERT_TRUE(g.Tap("success"));
    // Calls the handler past the button, so the protection against repeats must hold in the
    // handler and not just in the tap.
    g.ui()->LevelSuccessPhase();
    EXPECT_EQ(SoftImpacts(g), soft + 1) << "the later taps do nothing";
    EXPECT_EQ(Registry::MoneyCount(), 112);
    for (const CountUpFrame& f : RecordUntilReload()) {
        EXPECT_LE(f.label, 112);
        EXPECT_EQ(f.stored, 112);
    }
    g.Frames(1);
    // A second income would give 124 here.
    EXPECT_EQ(Registry::MoneyCount(), 112) << "exactly one income";
    EXPECT_EQ(g.ui()->moneyCountTexts[0]->text(), "112");
}

TEST(CountUpQuit, LeavingAfterThePassKeepsTheMoney) {
    for (bool tapped : {false, true}) {
        SCOPED_TRACE(tapped ? "quit during the count-up" : "quit on the success panel, not tapped");
        // Declared outside the inner block so that it outlives the first game, which is destroyed
        // at the end of that block.
        Stored kept;
        {
            HeadlessGame g(Scene(5, 12), Seed({{"MoneyCountKey", 100}}));
            double passed = ClearBoard(g);
            ASSERT_GE(passed, 0);
            g.Seconds(passed + 1.6 - g.now());
            if (tapped) {
                ASSERT_TRUE(g.Tap("success"));
                // Between the start of the count at 0.25 s and its end at 0.875 s, so the label is
                // somewhere below 112.
                g.Seconds(0.4);
                ASSERT_LT(std::stoi(g.ui()->moneyCountTexts[0]->text()), 112) << "still counting";
            }
            // The game is closed here: what is in the store is what the next run starts from.
            for (const auto& [key, value] : g.settings().values())
                if (auto* i = std::get_if<std::int32_t>(&value)) kept[key] = *i;
        }
        // A new game built from nothing but the saved integers; both the money and the level must
        // already have been stored at the pass.
        HeadlessGame next(Scene(5, 12), Seed(kept));
        next.Frames(1);
        EXPECT_EQ(next.ui()->moneyCountTexts[0]->text(), "112");
        EXPECT_EQ(next.ui()->levelTexts[0]->text(), "Level 2");
    }
}

TEST_F(CountUp, FiveMoneyImagesLaunchFiftyMillisecondsApartAndEachVanishesAfterPointFourSeconds) {
    PassAndSettle();
    presentation::UIManager* ui = g.ui();
    ASSERT_EQ(ui->moneyImages.size(), 5u);
    std::vector<engine::Transform*> images;
    std::vector<Vector3> from, to(5);
    for (const auto& m : ui->moneyImages) {
        images.push_back(m->transform());
        from.push_back(m->transform()->position());
        ASSERT_EQ(m->transform()->localScale(), Vector3::zero());
    }

    ASSERT_TRUE(g.Tap("success"));
    std::vector<float> peak(5, 0);
    for (int frame = 0; frame <= 50; ++frame) {  // frame 0 is the tap's own frame
        if (frame > 0) g.Frames(1);
        for (std::size_t k = 0; k < 5; ++k) {
            SCOPED_TRACE("image " + std::to_string(k) + ", frame " + std::to_string(frame));
            const int start = 3 * static_cast<int>(k);  // k * 0.05 s
            const int gone = start + 24;                // 0.4 s after its own start
            engine::Transform* t = images[k];
            const float s = t->localScale().x;
            // The flight aims at where the money icon is when it begins (the box it sits in is
            // scaled by the count-up meanwhile).
            if (frame == start + 17) to[k] = ui->moneyImageTransform->position();
            if (frame < start) {
                EXPECT_FALSE(engine::Tweens::IsTweening(t)) << "not launched yet";
                EXPECT_EQ(s, 0.0f);
            } else if (frame < gone) {
                if (frame == start) {
                    EXPECT_TRUE(engine::Tweens::IsTweening(t)) << "launched";
                }
                if (frame > start) {
                    EXPECT_GT(s, 0.0f);
                }
                peak[k] = std::max(peak[k], s);
                if (frame <= start + 17) {
                    EXPECT_EQ(t->position(), from[k]) << "waits 0.3 s before flying";
                }
            } else {
                EXPECT_EQ(t->localScale(), Vector3::zero()) << "gone";
            }
            if (frame == gone) {
                // The flight (0.125 s) is still under way when the image vanishes.
                float total = Vector3::Distance(from[k], to[k]);
                float left = Vector3::Distance(t->position(), to[k]);
                EXPECT_GT(left, 0.0f);
                EXPECT_LT(left, total);
            }
            if (frame == gone + 10) {
                EXPECT_LT(Vector3::Distance(t->position(), to[k]), 1e-3f) << "the flight ran out unseen";
            }
        }
    }
    for (float p : peak) EXPECT_GT(p, 1.0f) << "out-back pop of each image";
}

TEST_F(CountUp, AMoneyImageDestroyedDuringItsFlightIsLeftAloneAndTheOthersCarryOn) {
    PassAndSettle();
    presentation::UIManager* ui = g.ui();
    // References rather than raw pointers, since they can still be asked whether the object is
    // alive after it is destroyed.
    engine::Ref<presentation::MoneyImage> first = ui->moneyImages[0];
    engine::Ref<presentation::MoneyImage> last = ui->moneyImages[4];
    ASSERT_TRUE(g.Tap("success"));
    // The flight begins 0.3 s, or 18 frames, after the launch, so frame 20 falls within it.
    g.Frames(20);  // the first image is flying, its routine waits on the UIManager
    engine::Object::Destroy(first->gameObject());
    // Gives the engine a frame to carry out the destruction before the reference is checked.
    g.Frames(1);
    ASSERT_FALSE(first.alive());
    // This makes 36 frames since the tap. The first image would have vanished at 24 and the last
    // one vanishes at 36, so its scale must now be zero.
    g.Frames(15);  // past the moment the first image would have vanished
    ASSERT_TRUE(last.alive());
    EXPECT_EQ(last->transform()->localScale(), Vector3::zero()) << "the last image ran its course";
    ASSERT_TRUE(g.WaitForReload());
}

TEST_F(CountUp, WithoutMoneyImagesTheCountUpStillRunsAndReloads) {
    PassAndSettle();
    // With no images left to launch, the count and the reload must not depend on their routines.
    g.ui()->moneyImages.clear();
    ASSERT_TRUE(g.Tap("success"));
    tap = g.now();
    std::vector<CountUpFrame> frames = RecordUntilReload();
    EXPECT_EQ(frames.back().label, 112);
    g.Frames(1);
    EXPECT_EQ(g.ui()->moneyCountTexts[0]->text(), "112");
}

// ---- tutorial hints ------------------------------------------------------------------------

TEST(Tutorial, TheFirstHintEndsOnATouchThenTheSecondOnATurnOfTheView) {
    HeadlessGame g(Scene(5, 12));
    g.Seconds(0.3);
    presentation::UIManager* ui = g.ui();
    ASSERT_TRUE(Visible(ui->tutorialPlay));
    int soft = SoftImpacts(g);
    g.Press(kEmptySpot);
    g.Release();
    EXPECT_FALSE(Visible(ui->tutorialPlay));
    EXPECT_FALSE(ui->tutorialPanel->activeSelf());
    EXPECT_EQ(g.settings().GetInt("TutorialPlayShownKey", 0), 1);
    // The fallback of -1 shows that the second hint's key was not written at all.
    EXPECT_EQ(g.settings().GetInt("TutorialPlayShownPhaseTwoKey", -1), -1) << "untouched";
    EXPECT_EQ(SoftImpacts(g), soft + 1);

    Reload(g);
    ui = g.ui();
    EXPECT_FALSE(Visible(ui->tutorialPlay));
    // The second hint is not shown in the scene where the first one ends but at the next start.
    EXPECT_TRUE(Visible(ui->tutorialPlayPhaseTwo));
    g.Seconds(0.3);
    g.Press(kEmptySpot);
    g.Release();
    EXPECT_TRUE(Visible(ui->tutorialPlayPhaseTwo)) << "a touch without a turn leaves the second hint";
    // A horizontal drag over empty space turns the view, which is the act this hint waits for.
    g.Swipe(kEmptySpot, kEmptySpot + Vector2{450, 0});
    EXPECT_FALSE(Visible(ui->tutorialPlayPhaseTwo));
    EXPECT_EQ(g.settings().GetInt("TutorialPlayShownPhaseTwoKey", 0), 1);

    Reload(g);
    EXPECT_FALSE(Visible(g.ui()->tutorialPlay));
    EXPECT_FALSE(Visible(g.ui()->tutorialPlayPhaseTwo));
    EXPECT_FALSE(Visible(g.ui()->tutorialBossLevel));
}

TEST(Tutorial, AHintShownButNotEndedIsShownAgain) {
    HeadlessGame g(Scene(5, 12));
    g.Frames(1);
    ASSERT_TRUE(Visible(g.ui()->tutorialPlay));
    Reload(g);
    EXPECT_TRUE(Visible(g.ui()->tutorialPlay));
    // The flag is written when a hint is ended, not when it is shown, so a player who leaves early
    // sees it again.
    EXPECT_FALSE(Registry::TutorialPlayShown());

    HeadlessGame second(Scene(5, 12), Seed({{"TutorialPlayShownKey", 1}}));
    second.Frames(1);
    ASSERT_TRUE(Visible(second.ui()->tutorialPlayPhaseTwo));
    Reload(second);
    EXPECT_TRUE(Visible(second.ui()->tutorialPlayPhaseTwo));
}

TEST(Tutorial, HintsOnBossLevels) {
    struct Case {
        std::string name;
        Stored stored;
        bool first, second, bossAfterAccepting;
    };
    const std::vector<Case> cases = {
        {"the first hint shows on a boss level too", {}, true, false, true},
        {"the second hint never shows on a boss level", {{"TutorialPlayShownKey", 1}}, false, false, true},
        {"the first boss level ever shows the boss hint",
         {{"TutorialPlayShownKey", 1}, {"TutorialPlayShownPhaseTwoKey", 1}},
         false,
         false,
         true},
        {"a later boss level does not",
         {{"TutorialPlayShownKey", 1}, {"TutorialPlayShownPhaseTwoKey", 1}, {"TutorialBossLevelShownKey", 1}},
         false,
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stored stored = c.stored;
        stored["IsBossLevelKey"] = 1;
        HeadlessGame g(Scene(5, 12), Seed(stored));
        g.Frames(1);
        presentation::UIManager* ui = g.ui();
        EXPECT_EQ(Visible(ui->tutorialPlay), c.first);
        EXPECT_EQ(Visible(ui->tutorialPlayPhaseTwo), c.second);
        EXPECT_FALSE(Visible(ui->tutorialBossLevel)) << "not before the offer is accepted";
        ASSERT_TRUE(g.Tap("boss_play"));
        EXPECT_FALSE(ui->askForBossPanel->activeSelf());
        EXPECT_EQ(Visible(ui->tutorialBossLevel), c.bossAfterAccepting);
        if (c.bossAfterAccepting && !c.first) {
            g.Press(kEmptySpot);
            g.Release();
            EXPECT_FALSE(Visible(ui->tutorialBossLevel));
            EXPECT_EQ(g.settings().GetInt("TutorialBossLevelShownKey", 0), 1);
        }
    }
}

TEST(Tutorial, DecliningTheBossOfferShowsTheDueSecondHintOnTheOrdinaryLevel) {
    HeadlessGame g(Scene(5, 12), Seed({{"TutorialPlayShownKey", 1}, {"IsBossLevelKey", 1}}));
    g.Frames(1);
    // The second hint is due by its flags but is held back as long as the level is a boss level.
    EXPECT_FALSE(Visible(g.ui()->tutorialPlayPhaseTwo));
    ASSERT_TRUE(g.Tap("boss_decline"));
    ASSERT_TRUE(g.WaitForReload());
    g.Frames(1);
    EXPECT_FALSE(Registry::IsBossLevel());
    // Declining leads to the ordinary level by a reload, and the hint that was held back appears
    // there.
    EXPECT_TRUE(Visible(g.ui()->tutorialPlayPhaseTwo));
}

// ---- the hand ----------------------------------------------------------------------------

TEST(HandSprite, FollowsThePointerInCanvasUnitsAndShowsThePressedHandWhileHeld) {
    engine::Engine e;
    presentation::Hand* hand = nullptr;
    // The builder runs when the scene is loaded, so the hand pointer stays null until LoadSceneNow
    // has returned.
    e.RegisterScene(1, [&](engine::Scene& s) {
        engine::GameObject* canvasGo = s.CreateGameObject("Canvas");
        // Half a pixel per canvas unit is a scale of 0.5, so pointer coordinates have to come out
        // doubled.
        canvasGo->AddComponent<engine::Canvas>()->SetScaleFactor(0.5f);
        engine::GameObject* handGo = s.CreateGameObject("Hand", canvasGo->transform());
        auto* r = handGo->AddComponent<engine::RectTransform>();
        // Both anchors at the lower left corner make the anchored position count from the same
        // origin as the pointer.
        r->anchorMin = r->anchorMax = {0, 0};
        hand = handGo->AddComponent<presentation::Hand>();
        for (int i = 0; i < 2; ++i) {
            engine::GameObject* img = s.CreateGameObject(i == 0 ? "press" : "rest", handGo->transform());
            img->AddComponent<engine::RectTransform>();
            // Slot 0 takes the pressed hand and slot 1 the resting one; the checks below depend on
            // this order.
            hand->handSpriteRenderers[static_cast<std::size_t>(i)] = img->AddComponent<engine::Image>();
        }
    });
    e.LoadSceneNow(1);
    auto* rect = hand->GetComponent<engine::RectTransform>();

    e.input().SetPointerPosition({300, 500});
    e.Step();
    EXPECT_FLOAT_EQ(hand->scale, 0.5f) << "the canvas scale, read at the start";
    // 300 divided by 0.5 is 600; multiplying by the scale instead would give 150.
    EXPECT_FLOAT_EQ(rect->anchoredPosition().x, 600.0f);
    EXPECT_FLOAT_EQ(rect->anchoredPosition().y, 1000.0f);
    EXPECT_FALSE(hand->handSpriteRenderers[0]->gameObject()->activeSelf());
    EXPECT_TRUE(hand->handSpriteRenderers[1]->gameObject()->activeSelf());

    e.input().SetPointerPosition({100, 40});
    e.input().SetPointerDown(true);
    e.Step();
    EXPECT_FLOAT_EQ(rect->anchoredPosition().x, 200.0f);
    EXPECT_FLOAT_EQ(rect->anchoredPosition().y, 80.0f);
    EXPECT_TRUE(hand->handSpriteRenderers[0]->gameObject()->activeSelf());
    EXPECT_FALSE(hand->handSpriteRenderers[1]->gameObject()->activeSelf());
    // A second step with no new press: the image must follow the held state, not just the moment
    // of pressing.
    e.Step();
    EXPECT_TRUE(hand->handSpriteRenderers[0]->gameObject()->activeSelf()) << "held";

    e.input().SetPointerDown(false);
    e.Step();
    EXPECT_FALSE(hand->handSpriteRenderers[0]->gameObject()->activeSelf());
    EXPECT_TRUE(hand->handSpriteRenderers[1]->gameObject()->activeSelf());
}

// ---- formats -----------------------------------------------------------------------------

TEST(Screens, NumbersAreWrittenInPlainDecimal) {
    // The number replaces the placeholder wherever it stands in the text, keeps a minus sign and
    // gets no separators between thousands.
    EXPECT_EQ(presentation::FormatNumber("Level {0}", 12), "Level 12");
    EXPECT_EQ(presentation::FormatNumber("{0} Moves Left", 0), "0 Moves Left");
    EXPECT_EQ(presentation::FormatNumber("{0} Moves Left", -1), "-1 Moves Left");
    EXPECT_EQ(presentation::FormatNumber("Boss Level {0}", 1234567), "Boss Level 1234567");
}

}  // namespace

TEST(Screens, TheSuccessPanelShowsTheMovesAgainstTheBestPossibleAndMarksABestClear) {
    struct Case {
        const char* name;
        int blocks;
        int fewest;  // the level's proved fewest; -1: not given
        int wasted;  // moves that take no block out
        std::string text;
        bool marked;
    };
    const Case cases[] = {
        {"cleared in the best possible count", 2, 2, 0, "Cleared in 2 \u2014 best possible 2", true},
        // Counted before the clearing move, these moves would seem to be the best possible.
        {"one move over", 2, 2, 1, "Cleared in 3 \u2014 best possible 2", false},
        {"two moves over", 2, 2, 2, "Cleared in 4 \u2014 best possible 2", false},
        {"no proved count in the level file", 2, -1, 0, "Cleared in 2", false},
        {"a best possible of one", 1, 1, 0, "Cleared in 1 \u2014 best possible 1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app::SceneData setup = Scene(6, 12, c.blocks);
        setup.levels[0].fewest = c.fewest;
        HeadlessGame g(setup);
        g.Seconds(0.3);
        for (int i = 0; i < c.wasted; ++i) {
            // The lower block pushed up against the upper one: a move, nothing leaves.
            std::vector<play::Block*> left = g.BlocksLeft();
            play::Block* lower = left[0]->transform()->position().y < left[1]->transform()->position().y ? left[0] : left[1];
            g.DragBlock(lower, Vector3::up());
            ASSERT_EQ(g.BlocksLeft().size(), 2u);
        }
        ClearBoard(g);
        g.Seconds(0.1);
        EXPECT_EQ(g.ui()->resultText->text(), c.text);
        EXPECT_EQ(Registry::ClearedInBestPossible(app::StableId("a.json")), c.marked);
    }
}

// Out of moves with blocks still on the board, the failure panel counts them in the right
// number: one block, several blocks.
TEST(Screens, TheFailurePanelCountsTheBlocksLeftInTheRightNumber) {
    struct Case {
        int blocks;  // stacked, each free to leave; one move (the budget) takes one out
        std::string text;
    };
    const Case cases[] = {{2, "1 Block Left"}, {3, "2 Blocks Left"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        HeadlessGame g(Scene(1, 12, c.blocks));
        g.Seconds(0.3);
        g.DragBlock(g.BlocksLeft().front(), Vector3::right());
        g.Seconds(1.6);
        ASSERT_FALSE(g.gm()->_levelPassed);
        ASSERT_TRUE(g.ui()->blocksLeftText);
        EXPECT_EQ(g.ui()->blocksLeftText->text(), c.text);
    }
}

TEST(Screens, ALevelThatCanNoLongerBeClearedFailsAtOnceWithTheMovesLeft) {
    // Two free blocks and a budget of three: one wasted move still leaves a way; a second
    // leaves one move for two blocks, which the watch proves hopeless before it is spent.
    HeadlessGame g(Scene(3, 12, 2));
    g.Seconds(0.3);
    // Spends a move without removing a block; it needs both blocks on the board, because it
    // compares the first two entries.
    auto waste = [&] {
        std::vector<play::Block*> left = g.BlocksLeft();
        play::Block* lower = left[0]->transform()->position().y < left[1]->transform()->position().y ? left[0] : left[1];
        g.DragBlock(lower, Vector3::up());
    };
    waste();
    g.Seconds(0.5);
    EXPECT_EQ(ScaleOf(g.ui()->losePanel), 0.0f) << "two moves for two free blocks still clear it";
    waste();
    // The answer comes from a worker thread: frames run on until it is in (a few seconds of
    // wall time at most).
    bool failed = false;
    // Each try steps a frame and then sleeps for a millisecond, giving the worker real time that
    // game time alone would not.
    for (int i = 0; i < 5000 && !failed; ++i) {
        g.Frames(1);
        failed = LastCallTime(g, AnalyticsCall::LevelFailed) >= 0;
        if (!failed) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(failed) << "the dead end is told";
    // One move still unspent proves that the failure came from the watch and not from an empty
    // budget.
    EXPECT_EQ(g.gm()->leftMoveCount(), 1) << "before the last move is spent";
    g.Seconds(1.6);
    EXPECT_EQ(ScaleOf(g.ui()->losePanel), 1.0f);
    // A title of its own for this kind of failure, found by object name because it is not read
    // through the UI manager.
    EXPECT_EQ(engine::GameObject::Find("LosePanel_title")->GetComponent<engine::Text>()->text(), "No Way Out");
}

TEST(Screens, TheHintButtonUsesAFreeHintAndShowsTheNextMoveOfAShortestWay) {
    HeadlessGame g(Scene(5, 12, 2));
    g.Seconds(0.3);
    auto* hint = engine::Objects::FindObjectOfType<play::HintControl>();
    ASSERT_NE(hint, nullptr);
    auto count = [] { return engine::GameObject::Find("hint_count_text")->GetComponent<engine::Text>()->text(); };
    EXPECT_EQ(count(), "3") << "three free hints to start";
    ASSERT_TRUE(g.Tap("hint"));
    EXPECT_EQ(g.gm()->leftMoveCount(), 5) << "a hint costs no move";
    // The answer comes from a worker thread.
    for (int i = 0; i < 5000 && !hint->hinted(); ++i) {
        g.Frames(1);
        if (!hint->hinted()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    play::Block* shown = hint->hinted();
    ASSERT_NE(shown, nullptr);
    auto* arrows = shown->GetComponent<play::Arrow>();
    ASSERT_NE(arrows, nullptr);
    // Both blocks can leave every way but up or down towards the other: the solver's first
    // direction, world +x (the unturned block's right), is the way shown, so only the arrows of
    // its right and left stay on.
    EXPECT_TRUE(arrows->rightArrows->activeSelf());
    EXPECT_FALSE(arrows->forwardArrows->activeSelf());
    EXPECT_FALSE(arrows->upArrows->activeSelf());
    // The hint's hand shows the sense as well: from the block towards world +x on the screen.
    ASSERT_TRUE(hint->hand);
    EXPECT_TRUE(hint->hand->activeSelf());
    engine::Vector2 from, to;
    ASSERT_TRUE(hint->HintedDrag(from, to));
    engine::Camera* cam = engine::Camera::main();
    const engine::Vector3 at = cam->WorldToScreenPoint(shown->transform()->position());
    const engine::Vector3 plusX = cam->WorldToScreenPoint(shown->transform()->position() + engine::Vector3{1, 0, 0});
    EXPECT_NEAR(from.x, at.x, 0.5f);
    EXPECT_NEAR(from.y, at.y, 0.5f);
    EXPECT_GT(engine::Vector2::Dot((to - from).normalized(), engine::Vector2{plusX.x - at.x, plusX.y - at.y}.normalized()), 0.99f);
    EXPECT_EQ(Registry::FreeHints(), 2);
    EXPECT_EQ(count(), "2");
    ASSERT_TRUE(g.Tap("hint"));
    g.Frames(2);
    EXPECT_EQ(Registry::FreeHints(), 2) << "no second hint while one shows";
    g.Seconds(2.2);
    EXPECT_EQ(hint->hinted(), nullptr);
    EXPECT_FALSE(hint->hand->activeSelf());
    EXPECT_TRUE(arrows->forwardArrows->activeSelf());
    EXPECT_TRUE(arrows->upArrows->activeSelf());
}
