// Tests of the developer tools as a scene gets them: hidden, nothing is drawn or pressable and
// registering values is harmless; shown, the readout runs, the inspector's corner button
// works, and the panel's buttons and slider work through real pointer presses.

#include "devtools/developer_tools.h"

#include <gtest/gtest.h>

#include "devtools/debug_manager.h"
#include "devtools/fps_counter.h"
#include "devtools/gui_debugger.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/services/settings_store.h"
#include "engine/ui/gui.h"
#include "engine/ui/ui.h"
#include "toolkit/canvas_scaler.h"

namespace {

using devtools::DeveloperTools;

// Loads a scene with the tools either shown or hidden and drives them through the engine's pointer
// input, so layout, hit testing and button wiring are tested together with the tools themselves.
class DeveloperToolsTest : public ::testing::Test {
protected:
    // Set before any Load, because the tools look for their resources under this path.
    DeveloperToolsTest() { e.application().assetsPath = std::string(KB_SOURCE_DIR) + "/assets"; }

    // The game gets a canvas of its own beside the tools' canvas. `tools` is filled in while the
    // scene loads, so a test must call Load before it reads it; the Step gives the tools their
    // first frame.
    void Load(bool visible) {
        e.RegisterScene(1, [this, visible](engine::Scene& s) {
            s.CreateGameObject("Game")->AddComponent<engine::Canvas>();
            tools = devtools::AddDeveloperTools(s, visible);
        });
        e.LoadSceneNow(1);
        e.Step();
    }
    // Down and up each get a frame of their own, so the UI sees a press and then a release at the
    // same point. Two frames have passed when this returns.
    void PressAt(engine::Vector2 p) {
        e.input().SetPointerPosition(p);
        e.input().SetPointerDown(true);
        e.Step();
        e.input().SetPointerDown(false);
        e.Step();
    }
    // Centre of the named UI object on the screen, or (-1, -1) when it is not there.
    engine::Vector2 CenterOf(const std::string& name) {
        engine::GameObject* go = e.scene().Find(name);
        if (!go) return {-1, -1};
        return go->GetComponent<engine::RectTransform>()->screenRect().center();
    }
    // A missing name turns into a press at (-1, -1), outside the screen, so the test carries on
    // and fails at the expectation that follows.
    void Tap(const std::string& name) { PressAt(CenterOf(name)); }
    std::size_t ObjectsNamed(const std::string& name) {
        std::size_t n = 0;
        // Adds 1 for each match. Objects that are no longer alive are left out, since the scene's
        // list may still hold them.
        for (const auto& go : e.scene().objects()) n += go->IsAlive() && go->name() == name;
        return n;
    }

    engine::Engine e;
    DeveloperTools tools;
};

TEST_F(DeveloperToolsTest, HiddenToolsDrawNothingAndTakeNoPresses) {
    Load(false);
    int calls = 0, index = -1;
    // The inspector exists even when the tools are hidden, so game code can register values
    // without asking whether they are shown.
    devtools::GUIDebugger* inspector = devtools::GUIDebugger::Instance();
    EXPECT_EQ(inspector, tools.guiDebugger) << "the hidden inspector is the scene's singleton";
    EXPECT_EQ(ObjectsNamed("T"), 0u);
    inspector->AddInt(
        "calls", [&] { return ++calls; }, index);
    // The same point opens the inspector in the test with visible tools, so a hidden corner button
    // that still reacted would be caught here.
    PressAt({static_cast<float>(e.screen().width) - 30, static_cast<float>(e.screen().height) - 30});
    // One more frame, in which a list opened by the press would draw its row and raise `calls`.
    e.Step();
    EXPECT_TRUE(e.gui().records().empty());
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(tools.canvas->activeSelf());
    EXPECT_EQ(tools.fpsCounter->fpsText->text(), "") << "the readout does not run";
    EXPECT_EQ(e.scene().Find("DebugButton"), nullptr);
    EXPECT_EQ(e.log().Count(engine::LogLevel::Error), 0u);
}

TEST_F(DeveloperToolsTest, ShownToolsRunTheReadoutAndTheInspector) {
    Load(true);
    // rfind with position 0 can match only at the very start, so this checks the prefix and leaves
    // the changing numbers after it alone.
    EXPECT_EQ(tools.fpsCounter->fpsText->text().rfind("MS: ", 0), 0u);
    int index = -1;
    devtools::GUIDebugger::Instance()->AddFloat(
        "Time Scale", [] { return engine::Time::timeScale(); }, index);
    PressAt({static_cast<float>(e.screen().width) - 30, static_cast<float>(e.screen().height) - 30});
    std::vector<std::string> labels;
    // The corner button is recorded too; keeping only labels leaves the name and value of each
    // row.
    for (const engine::GuiRecord& r : e.gui().records())
        if (r.kind == engine::GuiRecord::Label) labels.push_back(r.text);
    EXPECT_EQ(labels, (std::vector<std::string>{"Time Scale", "1"}));
}

TEST_F(DeveloperToolsTest, ThePanelOpensFromItsButtonAndItsControlsWork) {
    Load(true);
    ASSERT_NE(e.scene().Find("DebugButton"), nullptr);
    EXPECT_FALSE(tools.debugManager->debugPanel->activeSelf());
    Tap("DebugButton");
    ASSERT_TRUE(tools.debugManager->debugPanel->activeSelf());
    EXPECT_EQ(tools.debugManager->lastActionText->text(), "Last Action\nDebug Panel Opened");

    e.Step();  // the panel's contents are laid out in the first frame it is shown

    // A press at three quarters of the slider: 0..4 gives a time scale of 3.
    engine::Rect track = e.scene().Find("TimeScaleSlider")->GetComponent<engine::RectTransform>()->screenRect();
    PressAt({track.x + track.width * 0.75f, track.center().y});
    // The value is worked out from a pointer position in floats, so it is compared with a small
    // tolerance.
    EXPECT_NEAR(engine::Time::timeScale(), 3, 1e-3);
    EXPECT_EQ(tools.debugManager->timeScaleText->text(), "Current Time Scale : 3.0");

    Tap("ResetTimeScaleButton");
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1);

    Tap("GizmosButton");
    // Opening the panel left the gizmos Off, so a single tap has to give ON; a button wired twice
    // would end on OFF.
    EXPECT_EQ(tools.debugManager->gizmosText->text(), "Gizmos\nON");

    // Stored just before the tap, so that the empty store afterwards is the button's doing.
    e.settings().SetInt("LevelKey", 3);
    Tap("ResetSavedDataButton");
    EXPECT_TRUE(e.settings().values().empty());

    Tap("CloseDebugButton");
    EXPECT_FALSE(tools.debugManager->debugPanel->activeSelf());
    PressAt({track.x + track.width * 0.25f, track.center().y});
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1) << "a closed panel's slider does nothing";
}

TEST_F(DeveloperToolsTest, TheDeveloperCanvasIsScaledFromTheReference) {
    Load(true);
    auto* scaler = tools.canvas->GetComponent<engine::CanvasScaler>();
    ASSERT_NE(scaler, nullptr);
    EXPECT_EQ(scaler->uiScaleMode, engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);
    EXPECT_NEAR(scaler->referenceResolution.x, 1870.9f, 0.1f);
    // The expected factor is 1080 / 1870.94, about 0.577: one unit of the developer canvas covers
    // a little over half a screen pixel.
    EXPECT_NEAR(tools.canvas->GetComponent<engine::Canvas>()->scaleFactor(), 1080 / 1870.94f, 1e-3f);
}

}  // namespace
