// Tests of the on-screen value inspector: index handing, the corner button, the rows it draws
// (labels, value texts, sizes and style from the settings resource), callbacks called only
// while open, Clear closing the list, the drawing order after removals, and the fallback when
// the settings resource is missing or damaged.

#include "devtools/gui_debugger.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <locale>
#include <optional>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/ui/gui.h"
#include "toolkit/attributes.h"

namespace {

using devtools::GUIDebugger;
using engine::GuiRecord;

// Holds an engine and loads a scene with one inspector. The tests register callbacks, open the
// list through the pointer and then read what the last GUI pass recorded, so they check what was
// drawn and not just the inspector's fields.
class GuiDebuggerTest : public ::testing::Test {
protected:
    // Uses the project's real assets, so changing the sizes in the inspector's settings resource
    // also changes the numbers expected below.
    GuiDebuggerTest() { e.application().assetsPath = std::string(KB_SOURCE_DIR) + "/assets"; }

    // Loads a scene holding the inspector (and whatever `more` adds) and returns the inspector.
    GUIDebugger* Load(std::function<void(engine::Scene&)> more = {}) {
        // The inspector is added before `more` runs, so `more` can already reach it through
        // GUIDebugger::Instance(). No frame has passed when Load returns; each test steps the
        // engine itself.
        e.RegisterScene(1, [more](engine::Scene& s) {
            s.CreateGameObject("GUIDebugger")->AddComponent<GUIDebugger>();
            if (more) more(s);
        });
        e.LoadSceneNow(1);
        return GUIDebugger::Instance();
    }
    // Presses and releases the pointer on the corner button (two frames).
    void PressCorner() {
        const auto& s = e.screen();
        // Pointer y counts up from the bottom and GUI y counts down from the top. A pointer 30
        // below the top and 30 in from the right therefore lands inside the button, which covers
        // the 63 by 63 square at the top right.
        e.input().SetPointerPosition({static_cast<float>(s.width) - 30, static_cast<float>(s.height) - 30});
        e.input().SetPointerDown(true);
        e.Step();
        e.input().SetPointerDown(false);
        e.Step();
    }
    // Holds the records of the latest pass only, so a reference into it must not be kept across a
    // Step.
    const std::vector<GuiRecord>& Records() { return e.gui().records(); }
    // Names and values are both drawn as labels, so each row adds two texts: first its name, then
    // its value.
    std::vector<std::string> LabelTexts() {
        std::vector<std::string> out;
        for (const GuiRecord& r : Records())
            if (r.kind == GuiRecord::Label) out.push_back(r.text);
        return out;
    }

    engine::Engine e;
};

// The index is written to the last argument, and the counter behind it goes on through both Remove
// and Clear.
TEST_F(GuiDebuggerTest, IndexesCountUpAndAreNeverReused) {
    GUIDebugger* d = Load();
    int a = -1, b = -1, c = -1, next = -1;
    d->AddInt(
        "a", [] { return 1; }, a);
    d->AddInt(
        "b", [] { return 2; }, b);
    d->AddInt(
        "c", [] { return 3; }, c);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 2);
    d->Remove(1);
    d->Clear();
    d->AddInt(
        "d", [] { return 4; }, next);
    // The list was just emptied, yet the next index is 3 and not 0. An index kept from before the
    // Clear can thus never remove a newer entry.
    EXPECT_EQ(next, 3);
    EXPECT_EQ(d->debugValues.size(), 1u);
}

TEST_F(GuiDebuggerTest, RemovingAnIndexNeverHandedOutChangesNothing) {
    GUIDebugger* d = Load();
    int a = -1;
    d->AddBool(
        "a", [] { return true; }, a);
    d->Remove(7);
    // The index variables in these tests start at -1, so this is also what a caller would pass if
    // it had never registered anything.
    d->Remove(-1);
    EXPECT_EQ(d->debugValues.size(), 1u);
    // lastIndex is the next index to hand out: one entry took 0, which leaves 1.
    EXPECT_EQ(d->lastIndex, 1);
}

TEST_F(GuiDebuggerTest, AClosedListDrawsOnlyTheCornerButtonAndCallsNoCallback) {
    GUIDebugger* d = Load();
    int calls = 0, index = -1;
    d->AddInt(
        "calls", [&] { return ++calls; }, index);
    e.Step();
    e.Step();
    ASSERT_EQ(Records().size(), 1u);
    const GuiRecord& button = Records()[0];
    EXPECT_EQ(button.kind, GuiRecord::Button);
    EXPECT_EQ(button.texture, "black");
    // The button is drawn flush with the top right corner: x starts 63 left of the screen's edge
    // and y is 0.
    EXPECT_EQ(button.rect, (engine::Rect{static_cast<float>(e.screen().width) - 63, 0, 63, 63}));
    EXPECT_EQ(calls, 0);
}

TEST_F(GuiDebuggerTest, ThePressedCornerOpensRowsOfLabelAndValueSizedBySettings) {
    GUIDebugger* d = Load();
    int index = -1;
    d->AddVector2(
        "pos",
        [] {
            return engine::Vector2{1.5f, -2};
        },
        index);
    PressCorner();
    EXPECT_TRUE(d->isOpened);
    e.Step();
    ASSERT_EQ(LabelTexts(), (std::vector<std::string>{"pos", "X:1.5 Y:-2"}));
    // Record 0 is the corner button, which is drawn before the rows; the name of the first row is
    // record 1 and its value record 2.
    const GuiRecord& label = Records()[1];
    const GuiRecord& value = Records()[2];
    // assets/resources/GUIDebugSettings.json: 40 x 150 cells, font 24, padding 8 8 2 2, margin 2.
    EXPECT_EQ(label.rect.width, 150);
    EXPECT_EQ(label.rect.height, 40);
    EXPECT_EQ(value.rect.width, 150);
    EXPECT_EQ(label.fontSize, 24);
    EXPECT_EQ(label.style.padding, (engine::RectOffset{8, 8, 2, 2}));
    EXPECT_EQ(label.style.margin, (engine::RectOffset{2, 2, 2, 2}));
    EXPECT_EQ(value.rect.y, label.rect.y) << "one row";
    // Both cells have a margin of 2, but the gap between them is 2 and not 4: neighbouring margins
    // overlap instead of adding up.
    EXPECT_EQ(value.rect.x, label.rect.x + 150 + 2) << "side by side, one margin apart";
}

TEST_F(GuiDebuggerTest, RowsStackTopToBottom) {
    GUIDebugger* d = Load();
    int i = -1;
    d->AddString(
        "one", [] { return std::string("1"); }, i);
    d->AddString(
        "two", [] { return std::string("2"); }, i);
    PressCorner();
    // Two rows make the records button, "one", "1", "two", "2", so record 3 starts the second row.
    // Between rows the margins do add up, unlike those between cells in a row.
    ASSERT_EQ(LabelTexts(), (std::vector<std::string>{"one", "1", "two", "2"}));
    // A row is as tall as its cells with their top and bottom margins (2 + 40 + 2).
    EXPECT_EQ(Records()[3].rect.y, Records()[1].rect.y + 44);
}

TEST_F(GuiDebuggerTest, EachEntryTypeShowsItsValueText) {
    // A type with a ToString method of its own; AddCustom must use that method for the value's
    // text.
    struct Named {
        std::string ToString() const { return "named"; }
    };
    GUIDebugger* d = Load();
    int i = -1;
    d->AddBool(
        "bool", [] { return false; }, i);
    d->AddInt(
        "int", [] { return -42; }, i);
    d->AddFloat(
        "float", [] { return 0.1f; }, i);
    d->AddString(
        "string", [] { return std::string("text"); }, i);
    d->AddVector3(
        "vec3",
        [] {
            return engine::Vector3{1, -0.5f, 3};
        },
        i);
    d->AddCustom<Named>(
        "custom", [] { return Named{}; }, i);
    // An empty optional, a null C string and a missing callback each leave the value blank but
    // keep the row, so the name still shows that the entry is registered.
    d->AddCustom<std::optional<int>>(
        "none", [] { return std::optional<int>(); }, i);
    d->AddCustom<const char*>(
        "null", []() -> const char* { return nullptr; }, i);
    // The same type gets another text here than through AddVector2: the custom entry shows (0.25,
    // 4), where the vector entry would show X:0.25 Y:4.
    d->AddCustom<engine::Vector2>(
        "vec2 custom",
        [] {
            return engine::Vector2{0.25f, 4};
        },
        i);
    d->AddString("no callback", {}, i);
    d->AddVector2("no callback 2", {}, i);
    PressCorner();
    // Eleven entries give 22 texts. A whole float is shown without decimals, as in X:1, and a bool
    // is capitalised.
    EXPECT_EQ(LabelTexts(),
              (std::vector<std::string>{"bool",        "False",          "int",         "-42",   "float",         "0.1", "string", "text",
                                        "vec3",        "X:1 Y:-0.5 Z:3", "custom",      "named", "none",          "",    "null",   "",
                                        "vec2 custom", "(0.25, 4)",      "no callback", "",      "no callback 2", ""}));
}

// A culture whose decimal point is a comma.
struct CommaPoint : std::numpunct<char> {
    // Only the decimal point is overridden; everything else stays as in the classic locale this
    // facet is added to.
    char do_decimal_point() const override { return ','; }
};

TEST_F(GuiDebuggerTest, FloatsFollowTheCurrentCultureAndVectorsTheInvariantOne) {
    GUIDebugger* d = Load();
    int i = -1;
    d->AddFloat(
        "float", [] { return 2.5f; }, i);
    d->AddVector2(
        "vec",
        [] {
            return engine::Vector2{2.5f, 1};
        },
        i);
    // The new locale takes ownership of the facet, so nothing has to delete it. It must be in
    // place before the press, because the value texts are made during the pass.
    std::locale old = std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
    PressCorner();
    std::vector<std::string> texts = LabelTexts();
    // The global locale belongs to the whole process, so it is put back before the comparison; a
    // failing check then cannot leave the comma to later tests.
    std::locale::global(old);
    EXPECT_EQ(texts, (std::vector<std::string>{"float", "2,5", "vec", "X:2.5 Y:1"}));
}

TEST_F(GuiDebuggerTest, AnOpenListCallsEachCallbackOncePerPass) {
    GUIDebugger* d = Load();
    int calls = 0, i = -1;
    d->AddInt(
        "calls", [&] { return ++calls; }, i);
    PressCorner();  // opened in the second frame's pass: drawn once
    EXPECT_EQ(calls, 1);
    e.Step();
    e.Step();
    // One call from the press and one from each of the two steps. A layout that asked for the
    // value a second time in a pass would count higher.
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(LabelTexts().back(), "3") << "the value is always current";
}

TEST_F(GuiDebuggerTest, ClearWhileOpenClosesTheListUntilTheButtonIsPressedAgain) {
    GUIDebugger* d = Load();
    int i = -1;
    d->AddInt(
        "x", [] { return 1; }, i);
    PressCorner();
    ASSERT_TRUE(d->isOpened);
    d->Clear();
    // Clear closes the list as well as emptying it, so the entry added next stays hidden until
    // someone opens the list again.
    EXPECT_FALSE(d->isOpened);
    d->AddInt(
        "y", [] { return 2; }, i);
    e.Step();
    EXPECT_TRUE(LabelTexts().empty());
    // The button toggles, so this press opens the list only if Clear really closed it; on a list
    // still open it would close it and no label would be drawn.
    PressCorner();
    EXPECT_EQ(LabelTexts(), (std::vector<std::string>{"y", "2"}));
}

TEST_F(GuiDebuggerTest, APressOutsideTheCornerOrADragIntoItDoesNotToggle) {
    GUIDebugger* d = Load();
    const auto& s = e.screen();
    // The press begins away from the button, moves onto it while held and is released there. Only
    // a press that starts on the button may toggle, so a drag in the game that ends in the corner
    // does not open the list.
    e.input().SetPointerPosition({100, 100});
    e.input().SetPointerDown(true);
    e.Step();
    e.input().SetPointerPosition({static_cast<float>(s.width) - 30, static_cast<float>(s.height) - 30});
    e.Step();
    e.input().SetPointerDown(false);
    e.Step();
    EXPECT_FALSE(d->isOpened);
}

TEST_F(GuiDebuggerTest, EntriesAddedAfterARemovalDrawInTheOrderAdded) {
    GUIDebugger* d = Load();
    int a = -1, b = -1, c = -1, x = -1;
    d->AddInt(
        "a", [] { return 1; }, a);
    d->AddInt(
        "b", [] { return 2; }, b);
    d->AddInt(
        "c", [] { return 3; }, c);
    // Leaves a gap between a and c. The new entry must go to the end, not into the freed place, or
    // the rows would read a, d, c.
    d->Remove(b);
    d->AddInt(
        "d", [] { return 4; }, x);
    PressCorner();
    EXPECT_EQ(LabelTexts(), (std::vector<std::string>{"a", "1", "c", "3", "d", "4"}));
}

// Traces one pass: the callback of a removes b before b is reached, so b is neither called nor
// drawn; c then clears the list from inside its own callback, and its value 3 is still drawn.
TEST_F(GuiDebuggerTest, ACallbackMayRemoveEntriesOrClearDuringThePass) {
    GUIDebugger* d = Load();
    int a = -1, b = -1, c = -1;
    d->AddInt(
        "a",
        [&] {
            d->Remove(b);
            return 1;
        },
        a);
    d->AddInt(
        "b", [] { return 2; }, b);
    // Clear drops the very entry whose callback is running, so the drawing code must keep that
    // callback and the row's name usable until the row is finished.
    d->AddInt(
        "c",
        [&] {
            d->Clear();
            return 3;
        },
        c);
    // Exactly one pass draws the open list here. A further Step would find it closed and record no
    // labels.
    PressCorner();
    EXPECT_EQ(LabelTexts(), (std::vector<std::string>{"a", "1", "c", "3"}));
    EXPECT_FALSE(d->isOpened);
    EXPECT_TRUE(d->debugValues.empty());
}

// Registers from the scene's own build step, before any frame has run, and checks that such an
// early entry does not leave the inspector with default sizes.
TEST_F(GuiDebuggerTest, RegistrationWhileTheSceneIsBuiltUsesTheLoadedSettings) {
    int index = -1;
    GUIDebugger* d = Load([&](engine::Scene&) {
        GUIDebugger::Instance()->AddInt(
            "early", [] { return 5; }, index);
    });
    EXPECT_EQ(index, 0);
    PressCorner();
    ASSERT_EQ(LabelTexts(), (std::vector<std::string>{"early", "5"}));
    EXPECT_EQ(Records()[1].fontSize, 24);
    // Height and width are the telling values: the resource gives 40 and 150, the built-in
    // defaults are 72 and 144. The font size is 24 in both.
    EXPECT_EQ(d->guiLayoutOptions, (std::vector<engine::GUILayoutOption>{engine::GUILayout::Height(40), engine::GUILayout::Width(150)}));
}

// Inspector settings read from a resources folder of the test's own.
class GuiDebuggerSettingsTest : public GuiDebuggerTest {
protected:
    // The base constructor has already pointed assetsPath at the real assets, and this replaces
    // it. Only the folder is created, so a test that never calls Write has no settings resource.
    GuiDebuggerSettingsTest() {
        dir_ = std::filesystem::temp_directory_path() /
               // The process id keeps tests run side by side by ctest apart (heap addresses repeat
               // across processes under the address sanitizer).
               ("kb_gui_settings_" + std::to_string(::getpid()) + "_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(dir_ / "resources");
        e.application().assetsPath = dir_.string();
    }
    ~GuiDebuggerSettingsTest() override { std::filesystem::remove_all(dir_); }
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // following Load reads it. Write has to come first, since loading the scene reads the
    // settings.
    void Write(const std::string& text) { std::ofstream(dir_ / "resources" / "GUIDebugSettings.json") << text; }
    std::size_t Errors() { return e.log().Count(engine::LogLevel::Error); }

    std::filesystem::path dir_;
};

TEST_F(GuiDebuggerSettingsTest, AMissingResourceLogsOneErrorAndUsesTheDefaults) {
    GUIDebugger* d = Load();
    int i = -1;
    d->AddInt(
        "x", [] { return 1; }, i);
    d->AddInt(
        "y", [] { return 2; }, i);
    // Two registrations and still one error: using the inspector again must not repeat the failed
    // lookup's message.
    EXPECT_EQ(Errors(), 1u);
    EXPECT_TRUE(e.log().Contains(engine::LogLevel::Error, "\"GUIDebugSettings\" was not found"));
    EXPECT_EQ(d->guiDebugSettings, devtools::GUIDebugSettings{});
    PressCorner();
    // The corner button and two cells for each of the two rows.
    ASSERT_EQ(Records().size(), 5u);
    EXPECT_EQ(Records()[1].rect.height, 72);
    EXPECT_EQ(Records()[1].rect.width, 144);
    EXPECT_EQ(Records()[1].fontSize, 24);
    EXPECT_EQ(Errors(), 1u) << "reported once";
}

TEST_F(GuiDebuggerSettingsTest, ADamagedResourceNamesTheFieldAndFallsBackToTheDefaults) {
    struct Case {
        const char* json;
        const char* complaint;
    };
    // Each complaint gives the path of the bad field, down to the element: margin[3] is the fourth
    // number, 4.5, which is not an integer. The fifth text lacks its closing brace, and the sixth
    // is valid JSON of the wrong kind.
    const Case cases[] = {
        {"{\"guiStyle\": {\"padding\": [1, 2, 3]}}", "\"guiStyle.padding\" must be an array of four integers"},
        {"{\"guiItemHeight\": \"tall\"}", "\"guiItemHeight\" must be a number"},
        {"{\"guiStyle\": {\"fontSize\": -3}}", "\"guiStyle.fontSize\" must not be below 0"},
        {"{\"guiStyle\": {\"margin\": [1, 2, 3, 4.5]}}", "\"guiStyle.margin[3]\" must be a 32-bit integer"},
        {"{\"guiItemWidth\": 10", "not valid JSON"},
        {"[1, 2]", "must be a JSON object"},
    };
    for (const Case& c : cases) {
        std::string error;
        // A bad field makes Parse return nothing at all, so a caller never gets settings that are
        // half read.
        EXPECT_FALSE(devtools::GUIDebugSettings::Parse(c.json, error).has_value()) << c.json;
        EXPECT_NE(error.find(c.complaint), std::string::npos) << error;
    }
    // The loop tested Parse alone; this sends the first bad text through the real load, where the
    // error is logged and the inspector falls back to the full defaults.
    Write(cases[0].json);
    GUIDebugger* d = Load();
    EXPECT_EQ(Errors(), 1u);
    EXPECT_TRUE(e.log().Contains(engine::LogLevel::Error, "guiStyle.padding"));
    EXPECT_EQ(d->guiDebugSettings, devtools::GUIDebugSettings{});
}

TEST_F(GuiDebuggerSettingsTest, AbsentFieldsKeepTheirDefaults) {
    // guiStyle is present but holds only overflow, which tests that defaults are kept inside a
    // partly filled object and not just at the top level.
    Write("{\"guiItemWidth\": 200, \"guiStyle\": {\"overflow\": [1, 2, 3, 4]}}");
    GUIDebugger* d = Load();
    EXPECT_EQ(Errors(), 0u);
    EXPECT_EQ(d->guiDebugSettings.guiItemWidth, 200);
    EXPECT_EQ(d->guiDebugSettings.guiItemHeight, 72);
    // The font size was not in the given guiStyle, so the default 24 has to survive the reading of
    // its neighbour overflow.
    EXPECT_EQ(d->guiDebugSettings.guiStyle.fontSize, 24);
    EXPECT_EQ(d->guiDebugSettings.guiStyle.overflow, (engine::RectOffset{1, 2, 3, 4}));
}

TEST(GuiDebuggerFields, TheSettingsAssetCarriesItsEditorHeadings) {
    const engine::FieldTable& f = devtools::GUIDebugSettings::Fields();
    const auto* visuals = engine::FindField(f, "guiItemHeight")->Get<toolkit::CustomHeaderAttribute>();
    const auto* style = engine::FindField(f, "guiStyle")->Get<toolkit::CustomHeaderAttribute>();
    // Both pointers are used below, so a missing heading must stop the test here.
    ASSERT_TRUE(visuals && style);
    EXPECT_EQ(visuals->Name(), "GUI Visuals");
    EXPECT_EQ(style->Name(), "GUI Style");
    // A heading belongs to one field alone: guiItemHeight carries "GUI Visuals", and guiItemWidth
    // must not repeat it.
    EXPECT_EQ(engine::FindField(f, "guiItemWidth")->Get<toolkit::CustomHeaderAttribute>(), nullptr);
}

}  // namespace
