// The screens without the level flow: UIManager shows what the facts it was handed say, asks
// them afresh at every fill, hands its reload requests up as an event, and once the facts'
// owner is gone shows and requests nothing.

#include "presentation/ui_manager.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/ui/ui.h"

namespace {

// Facts a test sets by hand; the owner is the object whose life they follow.
struct Facts final : presentation::ScreenFacts {
    // Tests change these fields between calls; the getters return the current value, so a stale
    // copy held by the screens would show up as a wrong text.
    bool boss = false;
    int number = 1, money = 0, income = 0, left = 5;
    bool IsBossLevel() const override { return boss; }
    int LevelNumber() const override { return number; }
    int MoneyCount() const override { return money; }
    int Income() const override { return income; }
    bool BossLevelIncome(int&) const override { return false; }
    bool CountsMoves() const override { return true; }
    int LeftMoveCount() const override { return left; }
    bool LevelIsPassed() const override { return false; }
    bool Result(int&, int&) const override { return false; }
    bool TutorialPlayShown() const override { return true; }
    bool TutorialPlayShownPhaseTwo() const override { return true; }
    bool TutorialBossLevelShown() const override { return true; }
};

// Has no behaviour of its own: it only gives the facts an owner that a test can destroy while the
// facts object itself stays alive.
class Owner : public engine::Behaviour {};

class ScreensOnTheirOwn : public ::testing::Test {
protected:
    void SetUp() override {
        // The builder runs when the scene loads, and only then are the pointers below filled in;
        // it captures the fixture, which must outlive the engine's use of it.
        e.RegisterScene(1, [this](engine::Scene& s) {
            ui = s.CreateGameObject("UIManager")->AddComponent<presentation::UIManager>();
            title = s.CreateGameObject("Title")->AddComponent<engine::Text>();
            moves = s.CreateGameObject("Moves")->AddComponent<engine::Text>();
            ui->levelTexts.emplace_back(title);
            ui->moveCountText = moves;
            owner = s.CreateGameObject("Owner")->AddComponent<Owner>();
        });
        e.LoadSceneNow(1);
        // Has to follow the load, because ui is null until the builder has run.
        ui->onReloadRequested.AddListener(reload);
    }

    engine::Engine e;
    presentation::UIManager* ui = nullptr;
    engine::Text* title = nullptr;
    engine::Text* moves = nullptr;
    Owner* owner = nullptr;
    Facts facts;
    std::vector<bool> reloads;
    // Records the boss flag of each request in order, so a test can check both how many requests
    // came and what they carried.
    engine::Callback<void(bool)> reload{[this](bool boss) { reloads.push_back(boss); }};
};

TEST_F(ScreensOnTheirOwn, ShowWhatTheFactsSayAndHandTheRestartUpWithTheBossFlag) {
    ui->SetFacts(&facts, owner);
    // Set after the facts were handed over but before the fill, so the title proves that
    // Initialize reads them at that moment.
    facts.boss = true;
    facts.number = 3;
    ui->Initialize();
    EXPECT_EQ(title->text(), "Boss Level 3");
    facts.left = 4;
    ui->UpdateMoveCountText();
    EXPECT_EQ(moves->text(), "4 Moves Left") << "asked afresh";

    ui->OnRestart();
    // Flipping the flag between two restarts shows that each request reads it anew: true first,
    // then false.
    facts.boss = false;
    ui->OnRestart();
    EXPECT_EQ(reloads, (std::vector<bool>{true, false}));
}

TEST_F(ScreensOnTheirOwn, WithoutFactsOrOnceTheirOwnerIsGoneNothingIsShownOrRequested) {
    // A marker text: if Initialize wrote anything at all, even an empty string, the comparison
    // below would fail.
    title->SetText("as built");
    ui->Initialize();
    ui->OnRestart();
    EXPECT_EQ(title->text(), "as built");
    EXPECT_TRUE(reloads.empty());

    ui->SetFacts(&facts, owner);
    // Only the owner goes; facts is still a live member, so the silence that follows comes from
    // the owner's end and not from a missing facts object.
    engine::Object::Destroy(owner->gameObject());
    e.Step();
    ui->Initialize();
    ui->UpdateMoveCountText();
    ui->OnRestart();
    EXPECT_EQ(title->text(), "as built");
    EXPECT_EQ(moves->text(), "");
    EXPECT_TRUE(reloads.empty());
}

}  // namespace
