// The pointer input panel inside the game scene: the UI event system's pointer callbacks on the
// play area come out as the panel's twelve events, in their fixed order, with positions and
// drag steps rescaled to a screen 1536 pixels wide (the factor read at each event), and
// nothing at all while the panel's image is switched off.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "play/block.h"
#include "play/input_manager.h"
#include "play/input_panel.h"
#include "tests/support/headless_game.h"
#include "toolkit/attributes.h"

using engine::Vector2;
using play::InputPanel;

namespace {

// Everything the panel raised, in order: the event's name and its 2D argument (or the
// record's position and step for the full-record events).
struct Raised {
    std::string name;
    Vector2 value;
    Vector2 delta;
};

class PanelEvents : public ::testing::Test {
public:
    void Play(int width) {
        app::SceneData setup;
        setup.levels.push_back(kbtest::UnitBlocksLevel("panel.json", {{0, 0, 0}}));
        setup.bossLevelFrequency = 0;
        game_ = std::make_unique<kbtest::HeadlessGame>(setup, kbtest::ScreenWithPlayHintShown(width, 2048));
        game_->Frames(1);
        Listen();
    }

    void Listen() {
        InputPanel* p = InputPanel::Instance();
        auto pos = [this](const char* n) { return engine::Callback<void(Vector2)>([this, n](Vector2 v) { log_.push_back({n, v, {}}); }); };
        auto none = [this](const char* n) { return engine::Callback<void()>([this, n] { log_.push_back({n, {}, {}}); }); };
        auto full = [this](const char* n) {
            return engine::Callback<void(engine::PointerEventData&)>([this, n](engine::PointerEventData& e) {
                log_.push_back({n, e.position, e.delta});
            });
        };
        p->OnDragFullInfo.AddListener(full("DragFull"));
        p->OnPointerDownFullInfo.AddListener(full("DownFull"));
        p->OnPointerUpFullInfo.AddListener(full("UpFull"));
        p->OnPointerExitFullInfo.AddListener(full("ExitFull"));
        p->OnDragDelta.AddListener(pos("DragDelta"));
        p->OnDragPosition.AddListener(pos("DragPosition"));
        p->OnPointDownPosition.AddListener(pos("DownPosition"));
        p->OnPointerUpPosition.AddListener(pos("UpPosition"));
        p->OnPointerExitPosition.AddListener(pos("ExitPosition"));
        p->OnPointerDownEvent.AddListener(none("Down"));
        p->OnPointerUpEvent.AddListener(none("Up"));
        p->OnPointerExitEvent.AddListener(none("Exit"));
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto& r : log_) out.push_back(r.name);
        return out;
    }
    const Raised& Get(const std::string& name) const {
        for (const auto& r : log_)
            if (r.name == name) return r;
        static Raised none{"(not raised)", {}, {}};
        return none;
    }

    kbtest::HeadlessGame& g() { return *game_; }
    std::unique_ptr<kbtest::HeadlessGame> game_;
    std::vector<Raised> log_;
};

TEST_F(PanelEvents, EachCallbackRaisesItsEventsInTheFixedOrder) {
    Play(1536);
    g().Press({300, 900});
    EXPECT_EQ(Names(), (std::vector<std::string>{"DownPosition", "Down", "DownFull"}));
    log_.clear();
    g().MoveTo({310, 896});
    EXPECT_EQ(Names(), (std::vector<std::string>{"DragDelta", "DragPosition", "DragFull"}));
    log_.clear();
    g().Release();
    EXPECT_EQ(Names(), (std::vector<std::string>{"UpPosition", "Up", "UpFull"}));
    log_.clear();
    // Onto the sound switch (a button above the panel): the pointer leaves the panel.
    g().MoveTo(g().CenterOf("sounds"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"ExitPosition", "Exit", "ExitFull"}));
}

// The game's own listeners run as part of the same events: the block controller sees the
// pointer down before the full record is raised.
TEST_F(PanelEvents, TheBlockControllerListensToDownDragStepAndUp) {
    Play(1536);
    InputPanel* p = InputPanel::Instance();
    EXPECT_EQ(p->OnPointerDownEvent.GetListenerCount(), 2);
    EXPECT_EQ(p->OnDragDelta.GetListenerCount(), 2);
    EXPECT_EQ(p->OnPointerUpEvent.GetListenerCount(), 2);
    EXPECT_EQ(p->OnPointerExitEvent.GetListenerCount(), 1);
    g().input()->StopInput();
    EXPECT_EQ(p->OnPointerDownEvent.GetListenerCount(), 1);
    EXPECT_EQ(p->OnDragDelta.GetListenerCount(), 1);
    EXPECT_EQ(p->OnPointerUpEvent.GetListenerCount(), 1);
    // The test's own listeners are untouched.
    g().Press({300, 900});
    EXPECT_EQ(Names(), (std::vector<std::string>{"DownPosition", "Down", "DownFull"}));
}

TEST_F(PanelEvents, PositionsAndStepsAreRescaledToTheReferenceWidth) {
    struct Case {
        int width;
        float k;
    };
    for (const Case& c : {Case{1536, 1}, Case{768, 2}, Case{1024, 1.5f}, Case{3072, 0.5f}}) {
        SCOPED_TRACE(testing::Message() << "width " << c.width);
        log_.clear();
        Play(c.width);
        g().Press({300, 900});
        g().MoveTo({310, 896});  // a step of (10, -4)
        g().Release();
        EXPECT_EQ(Get("DownPosition").value, (Vector2{300 * c.k, 900 * c.k}));
        EXPECT_EQ(Get("DragDelta").value, (Vector2{10 * c.k, -4 * c.k}));
        EXPECT_EQ(Get("DragPosition").value, (Vector2{310 * c.k, 896 * c.k}));
        EXPECT_EQ(Get("UpPosition").value, (Vector2{310 * c.k, 896 * c.k}));
        // The full record stays in screen pixels.
        EXPECT_EQ(Get("DragFull").value, (Vector2{310, 896}));
        EXPECT_EQ(Get("DragFull").delta, (Vector2{10, -4}));
    }
}

TEST_F(PanelEvents, TheFactorIsReadAtEachEvent) {
    Play(1536);
    g().Press({300, 900});
    g().engine().screen().width = 768;
    g().MoveTo({310, 896});
    EXPECT_EQ(Get("DownPosition").value, (Vector2{300, 900}));
    EXPECT_EQ(Get("DragDelta").value, (Vector2{20, -8}));
}

TEST_F(PanelEvents, NothingIsRaisedWhileTheImageIsOff) {
    Play(1536);
    InputPanel* p = InputPanel::Instance();
    ASSERT_TRUE(p->inputImage);
    EXPECT_EQ(p->inputImage.get(), p->GetComponent<engine::Image>());
    p->Disable();
    g().Swipe({300, 900}, {380, 900});
    EXPECT_TRUE(log_.empty());
    EXPECT_FALSE(engine::Tweens::IsTweening(std::string("CameraRotation"))) << "the camera heard nothing";
    p->Enable();
    g().Swipe({300, 900}, {380, 900}, 2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"DownPosition", "Down", "DownFull", "DragDelta", "DragPosition", "DragFull", "DragDelta",
                                                 "DragPosition", "DragFull", "UpPosition", "Up", "UpFull"}));
}

// Switched off while the pointer is down on it: the rest of that touch raises nothing but its
// end, so the block controller lets go of the block it holds.
TEST_F(PanelEvents, SwitchingOffDuringATouchRaisesOnlyItsEnd) {
    Play(1536);
    InputPanel* p = InputPanel::Instance();
    const Vector2 block = g().ScreenOf({0, 0, 0});
    g().Press(block);
    ASSERT_NE(g().input()->hitBlock.get(), nullptr);
    log_.clear();
    p->Disable();
    g().MoveTo(block + Vector2{40, 0});
    g().MoveTo(block + Vector2{80, 0});
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(g().input()->hitBlock->transform()->position(), (engine::Vector3{0, 0, 0}));
    g().Release();
    EXPECT_EQ(Names(), (std::vector<std::string>{"UpPosition", "Up", "UpFull"}));
    EXPECT_EQ(g().input()->hitBlock.get(), nullptr);
    log_.clear();
    g().MoveTo(g().CenterOf("sounds"));
    g().Swipe({300, 900}, {380, 900});
    EXPECT_TRUE(log_.empty());
}

TEST_F(PanelEvents, AnEventWithNoListenerIsRaisedWithoutEffect) {
    Play(1536);
    InputPanel* p = InputPanel::Instance();
    p->OnPointerExitEvent.RemoveAllListeners();
    p->OnPointerExitPosition.RemoveAllListeners();
    p->OnPointerExitFullInfo.RemoveAllListeners();
    EXPECT_EQ(p->OnPointerExitEvent.GetListenerCount(), 0);
    engine::PointerEventData e;
    e.position = {5, 5};
    p->OnPointerExit(e);
    EXPECT_TRUE(log_.empty());
}

// The inspector shows the events in four titled groups, the heading on each group's first field.
TEST(PanelFields, EachEventGroupOpensWithItsTitle) {
    const engine::FieldTable& fields = InputPanel::Fields();
    std::vector<std::pair<std::string, std::string>> headed;
    for (const engine::FieldDescription& f : fields)
        if (const auto* h = f.Get<toolkit::CustomHeaderAttribute>()) {
            EXPECT_TRUE(h->IsTitle()) << f.name;
            headed.emplace_back(f.name, h->Name());
        }
    EXPECT_EQ(headed, (std::vector<std::pair<std::string, std::string>>{{"OnDragFullInfo", "Full Info Events"},
                                                                        {"OnDragDelta", "Delta Event"},
                                                                        {"OnDragPosition", "Position Events"},
                                                                        {"OnPointerDownEvent", "Pointer Events"}}));
    ASSERT_EQ(fields.size(), 13u);
    EXPECT_EQ(fields.front().name, "OnDragFullInfo");
    EXPECT_EQ(fields.back().name, "inputImage");
}

}  // namespace
