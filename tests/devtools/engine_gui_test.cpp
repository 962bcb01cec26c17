// Tests of the engine parts the developer tools draw with: the immediate-mode GUI pass (run
// each frame, buttons pressed by a press that starts and ends inside, automatic layout of
// label cells in horizontal groups and areas with fixed sizes and collapsed margins, the
// pointer taken from the UI below by buttons and boxes) and the labels' rich-text bold tags.

#include "engine/ui/gui.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/ui/ui.h"

namespace {

using engine::GuiRecord;
using engine::Rect;

// A component that runs `draw` in each GUI pass.
class Drawer : public engine::Behaviour {
public:
    std::function<void()> draw;
    void OnGUI() override {
        // Calling an empty std::function throws std::bad_function_call, and `draw` is empty until
        // the scene builder assigns it.
        if (draw) draw();
    }
};

// Fixture for one scene with one Drawer. A test hands its drawing code to Draw, calls Step to run
// a pass, and then reads what the pass left in Records.
class GuiPassTest : public ::testing::Test {
protected:
    void Draw(std::function<void()> draw) {
        // The builder keeps its own copy of the function, but locals that the function captures by
        // reference stay shared with the test. That is how counters in the tests see each pass,
        // and why those locals have to outlive the Steps.
        e.RegisterScene(1, [draw](engine::Scene& s) { s.CreateGameObject("Drawer")->AddComponent<Drawer>()->draw = draw; });
        e.LoadSceneNow(1);
    }
    // GUI pixels (top left origin) to screen pixels (bottom left origin).
    engine::Vector2 Screen(float x, float y) { return {x, static_cast<float>(e.screen().height) - y}; }
    const std::vector<GuiRecord>& Records() { return e.gui().records(); }

    engine::Engine e;
};

TEST_F(GuiPassTest, TheRecordsHoldWhatThisFramesPassDrew) {
    int passes = 0;
    Draw([&] {
        ++passes;
        engine::GUI::Label({10, 20, 100, 30}, "frame " + std::to_string(passes));
    });
    e.Step();
    e.Step();
    // Two Steps give two passes, so a Step runs OnGUI once and loading the scene runs none.
    EXPECT_EQ(passes, 2);
    // One record after two passes shows that a pass replaces the records of the one before instead
    // of adding to them.
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Records()[0].text, "frame 2");
    EXPECT_EQ(Records()[0].rect, (Rect{10, 20, 100, 30}));
}

TEST_F(GuiPassTest, AButtonIsPressedByAPressThatStartsAndEndsInsideIt) {
    int presses = 0;
    // Button returns true in the pass that completes a press. Adding the result as 0 or 1 makes
    // `presses` count completed presses, and a button that reported the same press in two passes
    // would show as 2.
    Draw([&] { presses += engine::GUI::Button(Rect{100, 100, 50, 50}, engine::Texture2D::blackTexture()); });
    // Uses three frames: down at the first point, moved while held, and released at the second
    // point. The middle Step lets the GUI see the pointer at its new place before the release.
    auto press = [&](engine::Vector2 down, engine::Vector2 up) {
        e.input().SetPointerPosition(down);
        e.input().SetPointerDown(true);
        e.Step();
        e.input().SetPointerPosition(up);
        e.Step();
        e.input().SetPointerDown(false);
        e.Step();
    };
    // The button spans 100 to 150 both ways, so (120, 120) and (130, 140) are both inside, and
    // moving within the button does not cancel the press.
    press(Screen(120, 120), Screen(130, 140));
    EXPECT_EQ(presses, 1);
    press(Screen(10, 10), Screen(120, 120));
    EXPECT_EQ(presses, 1) << "started outside";
    press(Screen(120, 120), Screen(300, 300));
    EXPECT_EQ(presses, 1) << "ended outside";
    EXPECT_EQ(Records()[0].texture, "black");
    EXPECT_EQ(Records()[0].color, engine::Color::black());
}

TEST_F(GuiPassTest, HorizontalGroupsLayCellsOutInRowsWithCollapsedMargins) {
    engine::GUIStyle style;
    // The order is left, right, top, bottom, as the expected positions show: the first cell starts
    // at x 4 and y 2.
    style.margin = {4, 6, 2, 3};
    Draw([&] {
        const std::vector<engine::GUILayoutOption> fixed{engine::GUILayout::Height(30), engine::GUILayout::Width(100)};
        engine::GUILayout::BeginHorizontal();
        engine::GUILayout::Label("a", style, fixed);
        engine::GUILayout::Label("b", style, fixed);
        engine::GUILayout::EndHorizontal();
        engine::GUILayout::BeginHorizontal();
        engine::GUILayout::Label("c", style, fixed);
        engine::GUILayout::EndHorizontal();
    });
    e.Step();
    ASSERT_EQ(Records().size(), 3u);
    EXPECT_EQ(Records()[0].rect, (Rect{4, 2, 100, 30}));
    // The facing margins are 6 on the right of \"a\" and 4 on the left of \"b\". The larger one is
    // used instead of their sum, so \"b\" starts at 4 + 100 + 6 = 110.
    EXPECT_EQ(Records()[1].rect, (Rect{4 + 100 + 6, 2, 100, 30})) << "the larger facing margin apart";
    // Between two rows the margins add up instead of collapsing: 2 + 30 ends the first cell at 32,
    // its bottom margin 3 and the next top margin 2 put \"c\" at 37.
    EXPECT_EQ(Records()[2].rect, (Rect{4, 2 + 30 + 3 + 2, 100, 30})) << "the next row starts below the first";
}

TEST_F(GuiPassTest, ACellWithoutFixedSizesFitsItsTextAndPadding) {
    engine::GUIStyle style;
    style.fontSize = 20;
    style.padding = {5, 5, 2, 2};
    Draw([&] { engine::GUILayout::Label("abcd", style); });
    e.Step();
    ASSERT_EQ(Records().size(), 1u);
    // Four characters at 10 pixels, half the font size of 20, make 40, and the left and right
    // padding of 5 each bring the width to 50.
    EXPECT_FLOAT_EQ(Records()[0].rect.width, 4 * 10 + 10);
    // The text line is 24 high for a font size of 20, and the top and bottom padding of 2 each
    // make 28.
    EXPECT_FLOAT_EQ(Records()[0].rect.height, 24 + 4);
}

TEST_F(GuiPassTest, EndingAGroupThatWasNeverBegunIsAProgrammingError) {
    Draw([] { engine::GUILayout::EndHorizontal(); });
    // The exception thrown inside OnGUI passes out through Step, so an unbalanced call stops the
    // frame instead of being swallowed.
    EXPECT_THROW(e.Step(), std::logic_error);
}

TEST_F(GuiPassTest, AGroupLeftOpenIsDroppedAtTheNextPass) {
    int frame = 0;
    Draw([&] {
        ++frame;
        engine::GUILayout::BeginHorizontal();
        engine::GUILayout::Label("x", {engine::GUILayout::Width(10), engine::GUILayout::Height(10)});
    });
    e.Step();
    // The value is copied out because the next Step replaces the records.
    float firstY = Records()[0].rect.y;
    e.Step();
    // Each pass opens one group and leaves it open. A count of 1 after two passes, not 2, shows
    // that the first was dropped, and the unchanged y shows that the second pass did not continue
    // below it.
    EXPECT_EQ(e.gui().openGroups(), 1);
    EXPECT_EQ(Records()[0].rect.y, firstY);
}

TEST_F(GuiPassTest, AnAreaStartsAFlowOfItsOwnAndEndingItReturnsToTheOuterFlow) {
    const std::vector<engine::GUILayoutOption> cell{engine::GUILayout::Width(50), engine::GUILayout::Height(20)};
    engine::GUIStyle flat;  // no margins
    Draw([&] {
        engine::GUILayout::Label("outer", flat, cell);
        // The area is 10 by 10 while its cells are 50 by 20, so the cells keep their full size
        // only if the area sets a starting corner and does not limit what is laid out in it.
        engine::GUILayout::BeginArea({300, 400, 10, 10});
        engine::GUILayout::Label("first", flat, cell);
        engine::GUILayout::BeginHorizontal();  // left open: closed with the area
        engine::GUILayout::Label("second", flat, cell);
        engine::GUILayout::EndArea();
        // The outer flow has used y 0 to 20 for its first cell, so this one belongs at y 20,
        // whatever was laid out in the area meanwhile.
        engine::GUILayout::Label("after", flat, cell);
    });
    e.Step();
    ASSERT_EQ(Records().size(), 4u);
    EXPECT_EQ(Records()[0].rect, (Rect{0, 0, 50, 20}));
    EXPECT_EQ(Records()[1].rect, (Rect{300, 400, 50, 20})) << "from the area's corner, whatever its size";
    EXPECT_EQ(Records()[2].rect, (Rect{300, 420, 50, 20}));
    EXPECT_EQ(Records()[3].rect, (Rect{0, 20, 50, 20})) << "below the outer flow's last cell";
    // Zero shows that EndArea also closed the horizontal group begun inside the area.
    EXPECT_EQ(e.gui().openGroups(), 0);
}

TEST_F(GuiPassTest, EndingAnAreaThatWasNeverBegunIsAProgrammingError) {
    Draw([] { engine::GUILayout::EndArea(); });
    EXPECT_THROW(e.Step(), std::logic_error);
}

// Buttons and boxes of the last pass take the pointer from the UI below; labels do not.
TEST_F(GuiPassTest, ThePointerOverAButtonOrBoxReachesNoCanvasElement) {
    int clicks = 0;
    e.RegisterScene(1, [&](engine::Scene& s) {
        engine::GameObject* canvas = s.CreateGameObject("Canvas");
        canvas->AddComponent<engine::Canvas>();
        engine::GameObject* b = s.CreateGameObject("Under", canvas->transform());
        auto* r = b->AddComponent<engine::RectTransform>();
        // Anchors from 0 to 1 with a zero sizeDelta stretch the element over its whole parent, so
        // it lies below the three GUI items and the free space beside them. A missing click then
        // means that the pointer was taken, not that it missed.
        r->anchorMin = {0, 0};
        r->anchorMax = {1, 1};
        r->sizeDelta = {0, 0};
        b->AddComponent<engine::Image>();
        b->AddComponent<engine::Button>()->onClick.AddPersistentListener(engine::Callback<void()>([&] { ++clicks; }));
        s.CreateGameObject("Drawer")->AddComponent<Drawer>()->draw = [] {
            engine::GUI::Button({0, 0, 100, 100}, "button");
            engine::GuiRecord box{GuiRecord::Box, {200, 0, 100, 100}, "", engine::Color::black(), 0, {}, ""};
            // The box is added to the GUI as a finished record, which tests how the pointer treats
            // that kind of record without a drawing call for it.
            engine::Engine::Current().gui().Add(box);
            engine::GUI::Label({400, 0, 100, 100}, "label");
        };
    });
    e.LoadSceneNow(1);
    // The pointer is tested against the items of the last pass, so one pass has to run before the
    // first press. Otherwise there would be no button or box to take it.
    e.Step();
    struct Case {
        float x;
        int clicks;
    };
    // At height 50, x 50 is in the button (0 to 100), 250 in the box (200 to 300), 450 in the
    // label (400 to 500) and 600 beside all three. The first two keep the canvas button from being
    // clicked, the last two let the click through.
    for (const Case& c : {Case{50, 0}, Case{250, 0}, Case{450, 1}, Case{600, 1}}) {
        SCOPED_TRACE(c.x);
        // The counter is shared by the cases, so it starts again at 0 for each.
        clicks = 0;
        e.input().SetPointerPosition(Screen(c.x, 50));
        e.input().SetPointerDown(true);
        e.Step();
        e.input().SetPointerDown(false);
        e.Step();
        EXPECT_EQ(clicks, c.clicks);
    }
}

struct RichCase {
    const char* text;
    std::vector<engine::TextRun> runs;
};

TEST(RichText, BoldTagsSplitTheTextIntoRuns) {
    // Nested tags do not switch bold off early, so the third text is one bold run. A tag without
    // its partner stays as plain text. An empty pair vanishes and the plain text on both sides
    // joins into one run, and an empty text has no runs at all.
    const RichCase cases[] = {
        {"plain", {{"plain", false}}},
        {"a <b>bold</b> c", {{"a ", false}, {"bold", true}, {" c", false}}},
        {"<b>a<b>b</b>c</b>", {{"abc", true}}},
        {"<b>open", {{"<b>open", false}}},
        {"close</b>", {{"close</b>", false}}},
        {"x<b></b>y", {{"xy", false}}},
        {"", {}},
    };
    for (const RichCase& c : cases) EXPECT_EQ(engine::ParseRichText(c.text), c.runs) << c.text;
}

TEST(RichText, ALabelShowsTagsOnlyWhenRichTextIsOff) {
    engine::Engine e;
    engine::GameObject* go = engine::GameObject::Create("Label");
    auto* t = go->AddComponent<engine::Text>();
    t->SetText("to <b>On</b>");
    EXPECT_EQ(t->displayText(), "to On");
    t->richText = false;
    EXPECT_EQ(t->displayText(), "to <b>On</b>");
    t->richText = true;
    t->bold = true;
    // With `bold` set on the whole label, \"to \" is bold as well as \"On\", so the two runs
    // become one.
    EXPECT_EQ(t->runs(), (std::vector<engine::TextRun>{{"to On", true}}));
}

}  // namespace
