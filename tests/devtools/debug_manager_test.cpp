// Tests of the debug panel: opening and closing, the gizmo switch with its texts and event,
// the slider driving the time scale only while the panel is open, resetting the time scale,
// wiping the whole settings store, and empty references left alone.

#include "devtools/debug_manager.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/services/settings_store.h"

namespace {

using devtools::DebugManager;
using devtools::DebugState;

// Gives each test a fresh engine with one DebugManager whose references are all filled in, already
// one frame old. The tests call the manager directly or move the slider, then read the state back
// from the scene's objects.
class DebugManagerTest : public ::testing::Test {
protected:
    DebugManagerTest() {
        // The callback runs during LoadSceneNow below, so every reference is in place before the
        // first Step.
        e.RegisterScene(1, [this](engine::Scene& s) {
            dm = s.CreateGameObject("DebugManager")->AddComponent<DebugManager>();
            engine::GameObject* panel = s.CreateGameObject("Panel");
            panel->SetActive(false);
            dm->debugPanel = panel;
            dm->lastActionText = s.CreateGameObject("LastAction")->AddComponent<engine::Text>();
            dm->gizmosText = s.CreateGameObject("Gizmos")->AddComponent<engine::Text>();
            dm->timeScaleText = s.CreateGameObject("TimeScale")->AddComponent<engine::Text>();
            dm->levelNameText = s.CreateGameObject("LevelName")->AddComponent<engine::Text>();
            slider = s.CreateGameObject("Slider")->AddComponent<engine::Slider>();
            // The minimum below 0 lets a test send -0.5 and see that the time scale stops at 0.
            slider->minValue = -1;
            slider->maxValue = 4;
            slider->SetValueWithoutNotify(1);
            dm->timeScaleSlider = slider;
            for (int i = 0; i < 2; ++i) {
                gizmos[i] = s.CreateGameObject("Gizmo " + std::to_string(i));
                dm->gizmoObjects.emplace_back(gizmos[i]);
            }
            // The list becomes gizmo 0, empty, gizmo 1. A loop that stopped at the empty entry
            // would leave gizmo 1 unchanged and fail the tests that look at both.
            dm->gizmoObjects.insert(dm->gizmoObjects.begin() + 1, engine::Ref<engine::GameObject>());  // an empty entry
        });
        e.LoadSceneNow(1);
        e.Step();
    }
    std::string LastAction() { return dm->lastActionText->text(); }
    float TimeScale() { return engine::Time::timeScale(); }

    engine::Engine e;
    // These pointers are set while the scene is built and point to objects that the scene in `e`
    // holds; the fixture does not own them.
    DebugManager* dm = nullptr;
    engine::Slider* slider = nullptr;
    engine::GameObject* gizmos[2] = {};
};

// No toggle happens first: the gizmos are hidden because opening applies the manager's stored
// state, which starts as Off.
TEST_F(DebugManagerTest, OpeningRightAfterTheStartShowsThePanelAndHidesTheGizmos) {
    dm->OpenDebugMenu();
    EXPECT_TRUE(dm->debugPanel->activeSelf());
    EXPECT_EQ(dm->gizmosVisibility, DebugState::Off);
    EXPECT_FALSE(gizmos[0]->activeSelf());
    EXPECT_FALSE(gizmos[1]->activeSelf());
    EXPECT_TRUE(slider->interactable);
    EXPECT_EQ(LastAction(), "Last Action\nDebug Panel Opened");
}

TEST_F(DebugManagerTest, TogglingShowsTheGizmosReportsInBoldAndRaisesTheNewState) {
    std::vector<DebugState> raised;
    // Collects every state raised, so the comparison at the end also catches a missing or doubled
    // event, not just a wrong last value.
    dm->onGizmosVisibilityChange.AddListener([&](DebugState s) { raised.push_back(s); });
    dm->ToggleGizmosVisibility();
    EXPECT_EQ(dm->gizmosVisibility, DebugState::On);
    EXPECT_TRUE(gizmos[0]->activeSelf());
    EXPECT_TRUE(gizmos[1]->activeSelf());
    EXPECT_EQ(dm->gizmosText->text(), "Gizmos\nON");
    EXPECT_EQ(LastAction(), "Last Action\nToggle Gizmos Visibility to <b>On</b>");
    // The same message is checked in two forms: text() keeps the bold tags, while runs() has them
    // taken out and split into a plain and a bold piece.
    EXPECT_EQ(dm->lastActionText->runs(),
              (std::vector<engine::TextRun>{{"Last Action\nToggle Gizmos Visibility to ", false}, {"On", true}}));
    dm->ToggleGizmosVisibility();
    EXPECT_FALSE(gizmos[0]->activeSelf());
    EXPECT_EQ(dm->gizmosText->text(), "Gizmos\nOFF");
    EXPECT_EQ(LastAction(), "Last Action\nToggle Gizmos Visibility to <b>Off</b>");
    EXPECT_EQ(raised, (std::vector<DebugState>{DebugState::On, DebugState::Off}));
}

TEST_F(DebugManagerTest, ClosingKeepsTheGizmoStateAndReopeningAppliesIt) {
    dm->OpenDebugMenu();
    dm->ToggleGizmosVisibility();
    dm->CloseDebugMenu();
    EXPECT_FALSE(dm->debugPanel->activeSelf());
    EXPECT_TRUE(gizmos[0]->activeSelf());
    EXPECT_EQ(LastAction(), "Last Action\nDebug Panel Closed");
    // Hides one gizmo without telling the manager, whose state is still On. Reopening must show it
    // again, which proves that opening applies the stored state rather than flipping it.
    gizmos[0]->SetActive(false);
    dm->OpenDebugMenu();
    EXPECT_TRUE(gizmos[0]->activeSelf());
}

TEST_F(DebugManagerTest, TheSliderSetsTheTimeScaleWhileThePanelIsOpen) {
    struct Case {
        float slider;
        float timeScale;
        const char* shown;
    };
    // A quarter is shown as 0.3, so halves round away from zero; printf's %.1f would give 0.2. The
    // negative value must read 0.0 with no minus sign. The case with 3 has to stay last because
    // the frame check after the loop depends on it.
    const Case cases[] = {{1.5f, 1.5f, "1.5"}, {-0.5f, 0, "0.0"}, {0.25f, 0.25f, "0.3"}, {3, 3, "3.0"}};
    dm->OpenDebugMenu();
    for (const Case& c : cases) {
        slider->SetValue(c.slider);
        EXPECT_FLOAT_EQ(TimeScale(), c.timeScale) << c.slider;
        EXPECT_EQ(dm->timeScaleText->text(), std::string("Current Time Scale : ") + c.shown);
        EXPECT_EQ(LastAction(), std::string("Last Action\nTime Scale set to : ") + c.shown);
    }
    e.Step();
    // The time scale is still 3 from the last case, so a frame of 1/60 second becomes 0.05 seconds
    // of game time.
    EXPECT_NEAR(e.clock().deltaTime, 3.0 / 60, 1e-9) << "the game clock follows";
}

TEST_F(DebugManagerTest, AfterClosingTheSliderChangesNothing) {
    dm->OpenDebugMenu();
    dm->OpenDebugMenu();  // twice: still one listener
    slider->SetValue(2);
    dm->CloseDebugMenu();
    EXPECT_FALSE(slider->interactable);
    slider->SetValue(0.5f);
    EXPECT_FLOAT_EQ(TimeScale(), 2) << "the time scale set stays after closing";
    EXPECT_EQ(LastAction(), "Last Action\nDebug Panel Closed");
    // Two openings and one closing must end with no listener at all; one left behind by the second
    // opening would let the hidden panel's slider go on changing the time scale.
    EXPECT_EQ(slider->onValueChanged.GetListenerCount(), 0);
}

TEST_F(DebugManagerTest, ResettingTheTimeScaleSetsOneEverywhere) {
    dm->OpenDebugMenu();
    slider->SetValue(2.5f);
    dm->ResetTimeScale();
    EXPECT_FLOAT_EQ(TimeScale(), 1);
    EXPECT_FLOAT_EQ(slider->value(), 1);
    EXPECT_EQ(dm->timeScaleText->text(), "Current Time Scale : 1.0");
    // The reset's own message has to be the last one. If moving the slider back to 1 reported
    // after it, "Time Scale set to : 1.0" would stand here instead.
    EXPECT_EQ(LastAction(), "Last Action\nTime Scale reset to : 1.0");
}

TEST_F(DebugManagerTest, ResettingSavedDataEmptiesTheWholeStore) {
    engine::SettingsStore& store = e.settings();
    store.SetInt("LevelKey", 7);
    store.SetInt("Sounds", 0);
    // A key the manager has no reason to know: an empty store afterwards shows that the reset does
    // not work from a list of keys.
    store.SetString("SomethingElse", "kept by nobody");
    int resets = 0;
    dm->onDataReset.AddListener([&] { ++resets; });
    dm->ResetSavedData();
    EXPECT_TRUE(store.values().empty());
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(LastAction(), "Last Action\nReset saved data");
}

TEST_F(DebugManagerTest, TheLevelNameIsShown) {
    dm->SetCurrentLevelName("Level 12");
    EXPECT_EQ(dm->levelNameText->text(), "Level 12");
}

TEST(DebugManagerAlone, EmptyReferencesMakeTheirPartsDoNothing) {
    engine::Engine e;
    // Built without the fixture, so none of the manager's references is ever assigned.
    e.RegisterScene(1, [](engine::Scene& s) { s.CreateGameObject("DebugManager")->AddComponent<DebugManager>(); });
    e.LoadSceneNow(1);
    auto* dm = e.scene().FindObjectOfType<DebugManager>();
    ASSERT_NE(dm, nullptr);
    // OnTimeScaleValueChanged is called directly because there is no slider to raise it. The order
    // matters for the checks below: the time scale is reset after that call, and the gizmos are
    // toggled once after opening.
    EXPECT_NO_THROW({
        dm->OpenDebugMenu();
        dm->ToggleGizmosVisibility();
        dm->OnTimeScaleValueChanged(2);
        dm->ResetTimeScale();
        dm->ResetSavedData();
        dm->SetCurrentLevelName("x");
        dm->CloseDebugMenu();
    });
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1);
    // The state still moves from Off to On with no gizmo objects or texts to show it.
    EXPECT_EQ(dm->gizmosVisibility, DebugState::On);
}

// The numbers are fixed as well as the names, and they run against the usual reading of a flag: On
// is 0, so a zeroed DebugState means On, and a bool cast to this type would come out reversed.
TEST(DebugStateNames, AreOnAndOff) {
    EXPECT_STREQ(devtools::ToString(DebugState::On), "On");
    EXPECT_STREQ(devtools::ToString(DebugState::Off), "Off");
    EXPECT_EQ(static_cast<int>(DebugState::On), 0);
    EXPECT_EQ(static_cast<int>(DebugState::Off), 1);
}

}  // namespace
