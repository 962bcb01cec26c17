// The UI: pointer events from the event system (down, drag with its step, up, exit) delivered to
// the topmost raycast target under the pointer, button clicks, canvas groups that let events
// through, and the immediate-mode GUI's button presses.
#include "engine/ui/ui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/gui.h"

namespace {

using engine::Button;
using engine::CanvasGroup;
using engine::Engine;
using engine::GameObject;
using engine::Image;
using engine::PointerEventData;
using engine::RectTransform;
using engine::Scene;
using engine::Transform;
using engine::Vector2;

// Drives a real engine frame by frame with a simulated pointer and checks what the UI reports
// back. The fixture registers a scene with a canvas, loads it, and lets a derived fixture fill it
// through Build. Down, MoveTo and Up change the input state and then step the engine once, so each
// call is one frame. Probes on the scene's objects append text lines through this shared pointer
// to the running fixture's list, which Take hands over and empties. Button and GUI tests count
// clicks instead.
std::vector<std::string>* gEvents = nullptr;

// Rounds each coordinate to the nearest whole number, so small float errors in positions or steps
// don't break the exact string comparisons.
std::string Fmt(Vector2 v) {
    auto n = [](float f) { return std::to_string(static_cast<int>(std::lround(f))); };
    return "(" + n(v.x) + "," + n(v.y) + ")";
}

// Records "<object>.<event> <position>" (and the step, for drags).
class PointerProbe : public engine::Behaviour,
                     public engine::IPointerDownHandler,
                     public engine::IPointerUpHandler,
                     public engine::IDragHandler,
                     public engine::IPointerExitHandler {
public:
    void OnPointerDown(PointerEventData& e) override { Note("down " + Fmt(e.position)); }
    void OnDrag(PointerEventData& e) override { Note("drag " + Fmt(e.position) + " step " + Fmt(e.delta)); }
    void OnPointerUp(PointerEventData& e) override { Note("up " + Fmt(e.position)); }
    void OnPointerExit(PointerEventData& e) override { Note("exit " + Fmt(e.position)); }

private:
    // Dereferences gEvents unchecked, so a probe may receive events only between SetUp and
    // TearDown. The object's name in front lets one list show both the receiver and the order
    // across objects.
    void Note(const std::string& s) { gEvents->push_back(gameObject()->name() + "." + s); }
};

class UiTest : public ::testing::Test {
protected:
    // The event list is hooked up before the scene loads, so probes have somewhere to write from
    // their first frame. Build is called from the scene's builder rather than a constructor, so
    // the derived fixture's override runs, with its members already initialised.
    void SetUp() override {
        gEvents = &events;
        e.RegisterScene(1, [this](Scene& s) {
            // The canvas must exist before Build runs, because Panel and Backdrop parent their
            // objects to it by default.
            canvas = s.CreateGameObject("Canvas")->transform();
            canvas->gameObject()->AddComponent<engine::Canvas>();
            Build(s);
        });
        e.LoadSceneNow(1);
        e.input().SetPointerPosition({-100, -100});  // off the screen until a test moves it
        e.Step();
    }
    void TearDown() override { gEvents = nullptr; }
    // Left empty here, so tests that use UiTest directly start with a bare canvas and add their
    // own objects.
    virtual void Build(Scene&) {}

    // An image of `size` reference pixels centred `offset` from the screen centre (1080 x 1920).
    GameObject* Panel(Scene& s, const std::string& name, Vector2 offset, Vector2 size, Transform* parent = nullptr) {
        GameObject* go = s.CreateGameObject(name, parent ? parent : canvas);
        auto* r = go->AddComponent<RectTransform>();
        r->sizeDelta = size;
        r->SetAnchoredPosition(offset);
        go->AddComponent<Image>();
        return go;
    }
    // A full-screen image.
    GameObject* Backdrop(Scene& s, const std::string& name) {
        GameObject* go = s.CreateGameObject(name, canvas);
        auto* r = go->AddComponent<RectTransform>();
        // Anchors at opposite corners stretch the rect over its parent; a zero sizeDelta then adds
        // nothing to that size.
        r->anchorMin = {0, 0};
        r->anchorMax = {1, 1};
        r->sizeDelta = {0, 0};
        go->AddComponent<Image>();
        return go;
    }

    // Position and press are set before the single step, so the engine sees the pointer arrive and
    // go down in the same frame.
    void Down(Vector2 p) {
        e.input().SetPointerPosition(p);
        e.input().SetPointerDown(true);
        e.Step();
    }
    void MoveTo(Vector2 p) {
        e.input().SetPointerPosition(p);
        e.Step();
    }
    void Up() {
        e.input().SetPointerDown(false);
        e.Step();
    }
    // Swapping leaves the fixture's list empty, so each expectation covers just the events since
    // the previous Take.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(events);
        return out;
    }

    std::vector<std::string> events;
    Engine e;
    Transform* canvas = nullptr;
};

using Lines = std::vector<std::string>;
// Half of 1080 x 1920: the point where a panel with offset (0,0) is centred.
const Vector2 kCentre{540, 960};

// ---- pointer events -----------------------------------------------------------------------------

class PointerEventTest : public UiTest {
protected:
    // Top covers x 440 to 640 and y 860 to 1060 in the middle of the screen; Back is hit elsewhere
    // on it. Both carry probes, so an event sent to the wrong one shows up by name.
    void Build(Scene& s) override {
        back = Backdrop(s, "Back");
        back->AddComponent<PointerProbe>();
        top = Panel(s, "Top", {0, 0}, {200, 200});  // drawn after Back: on top of it
        top->AddComponent<PointerProbe>();
    }
    GameObject *back = nullptr, *top = nullptr;
};

// Each drag step is the change since the previous frame, not since the press: (560,970) to
// (550,940) gives (-10,-30). RaycastAt answers for a point without moving the pointer.
TEST_F(PointerEventTest, TheTopmostTargetUnderThePointerGetsDownDragAndUp) {
    EXPECT_EQ(e.eventSystem().RaycastAt(kCentre), top);
    EXPECT_EQ(e.eventSystem().RaycastAt({100, 100}), back);
    EXPECT_EQ(e.eventSystem().RaycastAt({-5, 100}), nullptr) << "off the screen";

    Down(kCentre);
    MoveTo({560, 970});
    MoveTo({560, 970});  // no movement: no drag
    MoveTo({550, 940});
    Up();
    EXPECT_EQ(Take(),
              (Lines{"Top.down (540,960)", "Top.drag (560,970) step (20,10)", "Top.drag (550,940) step (-10,-30)", "Top.up (550,940)"}));
}

TEST_F(PointerEventTest, ThePressedTargetKeepsTheDragAndHearsTheExitAndTheUp) {
    Down(kCentre);
    // x = 700 is beyond Top's right edge at 640. The exit comes before the drag of the same frame,
    // and Back hears nothing although the pointer is now over it.
    MoveTo({700, 960});  // off Top, over Back
    MoveTo({800, 900});
    Up();
    EXPECT_EQ(Take(), (Lines{"Top.down (540,960)", "Top.exit (700,960)", "Top.drag (700,960) step (160,0)",
                             "Top.drag (800,900) step (100,-60)", "Top.up (800,900)"}));
}

// The exit carries the new position, outside the target, not the last one inside it. Entering Back
// leaves no line because the probe has no handler for entering.
TEST_F(PointerEventTest, LeavingATargetWithoutPressingSendsOnlyTheExit) {
    MoveTo(kCentre);
    MoveTo({100, 100});
    EXPECT_EQ(Take(), (Lines{"Top.exit (100,100)"}));
    MoveTo({-1, 100});
    EXPECT_EQ(Take(), (Lines{"Back.exit (-1,100)"}));
}

TEST_F(PointerEventTest, ACanvasGroupThatBlocksNoRaycastsLetsEventsThrough) {
    CanvasGroup* group = top->AddComponent<CanvasGroup>();
    group->blocksRaycasts = false;
    Down(kCentre);
    Up();
    EXPECT_EQ(Take(), (Lines{"Back.down (540,960)", "Back.up (540,960)"}));

    group->SetEnabled(false);  // a switched-off group blocks as usual
    // The pointer hasn't moved since the last release, yet Back gets an exit: the target under the
    // pointer is worked out again on each step, and Top has just become hittable. That exit
    // precedes the new press.
    Down(kCentre);
    Up();
    EXPECT_EQ(Take(), (Lines{"Back.exit (540,960)", "Top.down (540,960)", "Top.up (540,960)"}));
}

// Each switch is restored before the next is tried, so each one alone must make the ray fall
// through to Back. No step runs in between: RaycastAt has to reflect the change at once.
TEST_F(PointerEventTest, ASwitchedOffImageOrObjectIsNoTarget) {
    top->GetComponent<Image>()->SetEnabled(false);
    EXPECT_EQ(e.eventSystem().RaycastAt(kCentre), back);
    top->GetComponent<Image>()->SetEnabled(true);
    top->GetComponent<Image>()->raycastTarget = false;
    EXPECT_EQ(e.eventSystem().RaycastAt(kCentre), back);
    top->GetComponent<Image>()->raycastTarget = true;
    top->SetActive(false);
    EXPECT_EQ(e.eventSystem().RaycastAt(kCentre), back);
}

// Badge is the image hit but has no handler of its own, so the press goes up the hierarchy to its
// parent Top. RaycastAt still names Badge, since it reports the hit image and not the receiver.
TEST_F(PointerEventTest, AHandlerAboveTheHitImageReceivesItsEvents) {
    top->GetComponent<PointerProbe>()->SetEnabled(false);
    GameObject* badge = Panel(e.scene(), "Badge", {0, 0}, {50, 50}, top->transform());
    (void)badge;
    e.Step();
    EXPECT_EQ(e.eventSystem().RaycastAt(kCentre), badge) << "a child is drawn over its parent";
    top->GetComponent<PointerProbe>()->SetEnabled(true);
    Down(kCentre);
    Up();
    EXPECT_EQ(Take(), (Lines{"Top.down (540,960)", "Top.up (540,960)"}));
}

// ---- buttons ---------------------------------------------------------------------------------------

class ButtonTest : public UiTest {
protected:
    void Build(Scene& s) override {
        Backdrop(s, "Back");
        GameObject* go = Panel(s, "OK", {0, -400}, {300, 120});
        button = go->AddComponent<Button>();
        button->onClick.AddListener([this] { ++clicks; });
    }
    // The button's centre: 960 - 400 = 560. It spans x 390 to 690 and y 500 to 620, so kOff at y =
    // 900 lies well above it.
    static constexpr Vector2 kOn{540, 560};
    static constexpr Vector2 kOff{540, 900};
    Button* button = nullptr;
    int clicks = 0;
};

TEST_F(ButtonTest, PressingAndReleasingOverTheButtonClicksOnce) {
    Down(kOn);
    EXPECT_EQ(clicks, 0) << "a click comes with the release";
    Up();
    EXPECT_EQ(clicks, 1);
    e.Step();
    EXPECT_EQ(clicks, 1);
}

// What counts is where the press begins and where it ends, not the path between. The first two
// gestures fail at one end each; the third leaves the button and returns, and gives the single
// click.
TEST_F(ButtonTest, APressThatStartsOrEndsElsewhereIsNoClick) {
    Down(kOn);
    MoveTo(kOff);
    Up();
    Down(kOff);
    MoveTo(kOn);
    Up();
    EXPECT_EQ(clicks, 0);
    Down(kOn);
    MoveTo(kOff);
    MoveTo({kOn.x + 20, kOn.y});  // back over the button before release
    Up();
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, AButtonThatIsNotInteractableIgnoresPresses) {
    button->interactable = false;
    Down(kOn);
    Up();
    // Press called from code obeys the same check as the pointer, so it must not click either.
    button->Press();
    EXPECT_EQ(clicks, 0);

    button->interactable = true;
    CanvasGroup* group = button->gameObject()->AddComponent<CanvasGroup>();
    group->interactable = false;
    Down(kOn);
    Up();
    EXPECT_EQ(clicks, 0) << "a canvas group above can make it not interactable";
    group->interactable = true;
    button->Press();
    EXPECT_EQ(clicks, 1);
}

// The step after Destroy lets the removal take effect before the release arrives. The count lives
// in the fixture, so it can be read once the button is gone; the button pointer must not be used
// after that.
TEST_F(ButtonTest, AButtonDestroyedWhileHeldDoesNotClick) {
    Down(kOn);
    engine::Object::Destroy(button->gameObject());
    e.Step();
    Up();
    EXPECT_EQ(clicks, 0);
}

// ---- canvas groups -------------------------------------------------------------------------------

TEST_F(UiTest, CanvasGroupAlphasMultiplyDownTheHierarchy) {
    GameObject* outer = Panel(e.scene(), "Outer", {0, 0}, {400, 400});
    GameObject* inner = Panel(e.scene(), "Inner", {0, 0}, {100, 100}, outer->transform());
    outer->AddComponent<CanvasGroup>()->SetAlpha(0.5f);
    inner->AddComponent<CanvasGroup>()->SetAlpha(0.5f);
    inner->GetComponent<Image>()->color = {1, 1, 1, 0.8f};
    // The image's own alpha times both groups: 0.8 x 0.5 x 0.5 = 0.2. Outer gets its own group's
    // 0.5 alone, as a child's group doesn't act on its parent.
    EXPECT_FLOAT_EQ(inner->GetComponent<Image>()->effectiveColor().a, 0.2f);
    EXPECT_FLOAT_EQ(outer->GetComponent<Image>()->effectiveColor().a, 0.5f);
    inner->GetComponent<CanvasGroup>()->SetAlpha(3.0f);
    EXPECT_EQ(inner->GetComponent<CanvasGroup>()->alpha(), 1.0f) << "clamped to [0, 1]";
}

// ---- immediate-mode GUI ----------------------------------------------------------------------------

// A GUI button in the top left corner (GUI pixels, y down) that counts its presses.
class GuiButton : public engine::Behaviour {
public:
    engine::Rect rect{0, 0, 200, 100};
    int presses = 0;
    // GUI::Button is called anew on each GUI pass and returns true on the pass that completes a
    // press, so counting true results counts presses.
    void OnGUI() override {
        if (engine::GUI::Button(rect, "Reset")) ++presses;
    }
};

TEST_F(UiTest, AnImmediateModeButtonIsPressedByAPressThatStartsAndEndsInsideIt) {
    auto* b = e.scene().CreateGameObject("Debug")->AddComponent<GuiButton>();
    // GUI y runs down from the top, so screen y 1870 is GUI y 50: the middle of the 200 x 100
    // rect.
    const Vector2 inside{100, 1920 - 50};  // screen pixels, y up
    const Vector2 outside{600, 600};
    Down(inside);
    EXPECT_EQ(b->presses, 0);
    Up();
    EXPECT_EQ(b->presses, 1);
    // The button has been drawn in more than one step by now, so a single record shows that
    // records don't pile up between frames. ASSERT stops the test before records()[0] could read
    // an empty list.
    ASSERT_EQ(e.gui().records().size(), 1u);
    EXPECT_EQ(e.gui().records()[0].text, "Reset");

    Down(outside);
    MoveTo(inside);
    Up();
    EXPECT_EQ(b->presses, 1) << "a drag that ends on the button is no press";
    Down(inside);
    MoveTo(outside);
    Up();
    EXPECT_EQ(b->presses, 1);
}

}  // namespace
