/*
 * Draws a list of live values on screen and reads the settings that give its rows their look. Each
 * Add method first makes sure the settings exist, then wraps a label and a value callback in an
 * entry and stores it under a new index, which the caller keeps for Remove. OnGUI draws the corner
 * button and, while the list is open, lets each entry draw itself, then slips a backing box
 * beneath the rows. Settings come from a JSON resource or from UseSettings, whichever is first; a
 * missing resource or a refused field leads to a logged error and the defaults.
 */
#include "devtools/gui_debugger.h"

#include <algorithm>
#include <filesystem>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/ui/ui.h"
#include "toolkit/attributes.h"

namespace devtools {

using nlohmann::json;

// ---- settings ------------------------------------------------------------------------------

namespace {

// Reads `key` of `obj` into `out` when present; false (with `error` set) when it has the wrong kind.
bool ReadNumber(const json& obj, const char* key, const std::string& path, float& out, std::string& error) {
    auto it = obj.find(key);
    // An absent key counts as success and leaves `out` alone, so the default already in it stands.
    if (it == obj.end()) return true;
    if (!it->is_number()) {
        error = "field \"" + path + key + "\" must be a number";
        return false;
    }
    double v = it->get<double>();
    // The range is tested on the double, before narrowing, because a value such as 1e39 does not
    // fit a float. It is refused with the same message as a negative number.
    if (!(v >= 0) || v > std::numeric_limits<float>::max()) {
        error = "field \"" + path + key + "\" must be a number of 0 or more";
        return false;
    }
    out = static_cast<float>(v);
    return true;
}

// Takes the value instead of a key, so it serves both a plain field and an array element; `where`
// names the place in the message. The kind is tested first because get would throw on a string. A
// number written as 12.0 is refused, since JSON parsing makes it a floating-point value.
bool ReadInt(const json& v, const std::string& where, int& out, std::string& error) {
    if (!v.is_number_integer() || v.get<std::int64_t>() < std::numeric_limits<int>::min() ||
        v.get<std::int64_t>() > std::numeric_limits<int>::max()) {
        error = "field \"" + where + "\" must be a 32-bit integer";
        return false;
    }
    out = v.get<int>();
    return true;
}

// Reads the four sides by position: [1, 2, 3, 4] gives left 1, right 2, top 3, bottom 4. A bad
// third element of the padding is reported as "guiStyle.padding[2]".
bool ReadOffset(const json& obj, const char* key, const std::string& path, engine::RectOffset& out, std::string& error) {
    auto it = obj.find(key);
    if (it == obj.end()) return true;
    const std::string where = path + key;
    if (!it->is_array() || it->size() != 4) {
        error = "field \"" + where + "\" must be an array of four integers [left, right, top, bottom]";
        return false;
    }
    // The sides are written as they are read, so a failure at a later element leaves `out` partly
    // changed; Parse then discards the whole result.
    int* parts[4] = {&out.left, &out.right, &out.top, &out.bottom};
    for (std::size_t i = 0; i < 4; ++i)
        if (!ReadInt((*it)[i], where + "[" + std::to_string(i) + "]", *parts[i], error)) return false;
    return true;
}

// Takes the numbers from a default-constructed GUIDebugSettings, so the message follows when the
// defaults change.
std::string DefaultsNote() {
    GUIDebugSettings d;
    return "using the default settings (item height " + FixedText(d.guiItemHeight, 0) + ", item width " + FixedText(d.guiItemWidth, 0) +
           ", font size " + std::to_string(d.guiStyle.fontSize) + ")";
}

}  // namespace

// Starts from the defaults and overwrites the fields that are present, so a text of {} yields
// plain defaults and unknown keys are ignored. The first bad field ends the parse with nullopt and
// its message in `error`; no half-read settings are returned.
std::optional<GUIDebugSettings> GUIDebugSettings::Parse(const std::string& text, std::string& error) {
    json j;
    try {
        j = json::parse(text);
    } catch (const json::parse_error& e) {
        error = std::string("not valid JSON: ") + e.what();
        return std::nullopt;
    }
    if (!j.is_object()) {
        error = "the top level must be a JSON object";
        return std::nullopt;
    }
    GUIDebugSettings s;
    if (!ReadNumber(j, "guiItemHeight", "", s.guiItemHeight, error)) return std::nullopt;
    if (!ReadNumber(j, "guiItemWidth", "", s.guiItemWidth, error)) return std::nullopt;
    if (auto it = j.find("guiStyle"); it != j.end()) {
        if (!it->is_object()) {
            error = "field \"guiStyle\" must be an object";
            return std::nullopt;
        }
        const json& st = *it;
        if (auto f = st.find("fontSize"); f != st.end()) {
            if (!ReadInt(*f, "guiStyle.fontSize", s.guiStyle.fontSize, error)) return std::nullopt;
            // A font size of 0 passes; only negative sizes are refused. The offsets read below
            // have no such limit and may be negative.
            if (s.guiStyle.fontSize < 0) {
                error = "field \"guiStyle.fontSize\" must not be below 0";
                return std::nullopt;
            }
        }
        if (!ReadOffset(st, "border", "guiStyle.", s.guiStyle.border, error)) return std::nullopt;
        if (!ReadOffset(st, "padding", "guiStyle.", s.guiStyle.padding, error)) return std::nullopt;
        if (!ReadOffset(st, "margin", "guiStyle.", s.guiStyle.margin, error)) return std::nullopt;
        if (!ReadOffset(st, "overflow", "guiStyle.", s.guiStyle.overflow, error)) return std::nullopt;
    }
    return s;
}

// A missing resource and one that Parse refuses both end in a logged error and default settings,
// so the caller has no failure to handle. The two messages differ: one names the folder searched,
// the other the reason for the refusal.
GUIDebugSettings GUIDebugSettings::Load(const std::string& resourceName) {
    std::optional<std::string> text = engine::Resources::LoadText(resourceName);
    if (!text) {
        const std::string folder = (std::filesystem::path(engine::Application::assetsPath()) / "resources").string();
        engine::Debug::LogError("GUIDebugger: the settings resource \"" + resourceName + "\" was not found in " + folder + "; " +
                                DefaultsNote() + ".");
        return {};
    }
    std::string error;
    std::optional<GUIDebugSettings> s = Parse(*text, error);
    if (!s) {
        engine::Debug::LogError("GUIDebugger: the settings resource \"" + resourceName + "\" is damaged: " + error + "; " + DefaultsNote() +
                                ".");
        return {};
    }
    return *s;
}

const engine::FieldTable& GUIStyleSettings::Fields() {
    static const engine::FieldTable table{
        engine::Field("fontSize"), engine::Field("border"), engine::Field("padding"), engine::Field("margin"), engine::Field("overflow"),
    };
    return table;
}

const engine::FieldTable& GUIDebugSettings::Fields() {
    // The table is built on the first call and shared afterwards. A header attribute stands on the
    // first field of its group, so guiItemWidth belongs under "GUI Visuals".
    static const engine::FieldTable table{
        engine::Field("guiItemHeight", toolkit::CustomHeaderAttribute("GUI Visuals")),
        engine::Field("guiItemWidth"),
        engine::Field("guiStyle", toolkit::CustomHeaderAttribute("GUI Style")),
    };
    return table;
}

// ---- entries -------------------------------------------------------------------------------

std::string Vector2GUI::GetValue() {
    // Without a callback the value is the empty text. The callback is called once per reading, so
    // both coordinates come from the same sample.
    if (!GETValueEvent) return {};
    engine::Vector2 v = GETValueEvent();
    return "X:" + FloatText(v.x) + " Y:" + FloatText(v.y);
}

std::string Vector3GUI::GetValue() {
    if (!GETValueEvent) return {};
    engine::Vector3 v = GETValueEvent();
    return "X:" + FloatText(v.x) + " Y:" + FloatText(v.y) + " Z:" + FloatText(v.z);
}

// ---- the inspector -------------------------------------------------------------------------

void GUIDebugger::EnsureSettings() {
    // Called from Awake and from every Add method, because values may be registered before Awake
    // has run. The flag is set before loading, so a failed load is reported once and not tried
    // again with each new row.
    if (_settingsLoaded) return;
    _settingsLoaded = true;
    guiDebugSettings = GUIDebugSettings::Load(kSettingsResource);
    guiLayoutOptions = {engine::GUILayout::Height(guiDebugSettings.guiItemHeight), engine::GUILayout::Width(guiDebugSettings.guiItemWidth)};
}

// Replaces whatever settings were there, even after a load. The Add methods pass on the settings
// current at their call, so call this before adding the rows that are to be built with them.
void GUIDebugger::UseSettings(const GUIDebugSettings& settings) {
    _settingsLoaded = true;
    guiDebugSettings = settings;
    guiLayoutOptions = {engine::GUILayout::Height(guiDebugSettings.guiItemHeight), engine::GUILayout::Width(guiDebugSettings.guiItemWidth)};
}

void GUIDebugger::Awake() { EnsureSettings(); }

// The corner button is handled even while the list is closed, since it is the way to open it. A
// press takes effect within the same call: the rows appear or are left out at once.
void GUIDebugger::OnGUI() {
    const float screenHeight = static_cast<float>(engine::Screen::height());
    engine::Rect corner{static_cast<float>(engine::Screen::width()) - Size, 0, Size, Size};
    if (engine::GUI::Button(corner, engine::Texture2D::blackTexture())) isOpened = !isOpened;
    if (!isOpened) return;
    engine::GuiSystem& gui = engine::Engine::Current().gui();
    // Taken after the corner button, so that the backing measured further down encloses the rows
    // and not the button.
    const std::size_t firstRow = gui.records().size();
    engine::RectTransform* area = listArea.get();
    if (area) {
        engine::Rect r = area->screenRect();  // origin bottom left, y up
        // GUI rectangles count y downwards from the top, so the area's top edge is subtracted from
        // the screen height. On a screen 1000 high, an area at y 700 with height 0 begins at 300.
        engine::GUILayout::BeginArea({r.x, screenHeight - (r.y + r.height), r.width, r.height});
    }
    // A callback may add or remove entries: walk a snapshot, skipping rows dropped meanwhile.
    std::vector<std::pair<int, std::shared_ptr<IGUI>>> rows(debugValues.begin(), debugValues.end());
    for (const auto& [index, entry] : rows) {
        if (!isOpened) break;  // Clear() from a callback closes the list
        // The shared pointer in the snapshot keeps an entry alive while its own callback removes
        // it. The pointer is compared as well as the index, so an entry replaced under the same
        // index is skipped. Entries added during the walk appear from the next call on.
        auto it = debugValues.find(index);
        if (it == debugValues.end() || it->second != entry) continue;
        entry->OnGUI();
    }
    // The loop is left with break and not return, so that a begun area is closed even when a
    // callback cleared the list.
    if (area) engine::GUILayout::EndArea();
    // With no records from the rows, the extreme starting bounds below would stay as they are and
    // give a meaningless box.
    if (listBacking.a <= 0 || gui.records().size() <= firstRow) return;
    // The backing: around every cell drawn for the rows, beneath them.
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    // Two cells of 100 x 30 at x 10, with y 20 and y 52, give bounds from (10, 20) to (110, 82);
    // the box is then 100 x 62 before the margin is added on each side.
    for (std::size_t i = firstRow; i < gui.records().size(); ++i) {
        const engine::Rect& c = gui.records()[i].rect;
        x0 = std::min(x0, c.x);
        y0 = std::min(y0, c.y);
        x1 = std::max(x1, c.x + c.width);
        y1 = std::max(y1, c.y + c.height);
    }
    const float m = kBackingMargin;
    engine::GuiRecord box{
        engine::GuiRecord::Box, {x0 - m, y0 - m, x1 - x0 + 2 * m, y1 - y0 + 2 * m}, "", listBacking, 0, gui.skin().box, ""};
    // Inserting at firstRow puts the box ahead of the row records, so it is drawn first and they
    // lie on top. This has to follow the measuring loop, which would otherwise count the box as a
    // cell.
    gui.Insert(firstRow, std::move(box));
}

// Indices only count up: with lastIndex at 3 the entry gets 3 and the next one 4, even if 3 is
// removed in between. An index kept from a removed entry therefore does not reach a newer one.
void GUIDebugger::Store(std::shared_ptr<IGUI> entry, int& index) {
    index = lastIndex;
    ++lastIndex;
    debugValues[index] = std::move(entry);
}

// EnsureSettings has to come first, because the entry is built from the layout options and style
// it fills in. The other Add methods follow the same order and differ only in the entry type.
void GUIDebugger::AddString(const std::string& label, StringGUI::GetUpdatedValue getValueAction, int& index) {
    EnsureSettings();
    Store(std::make_shared<StringGUI>(label, std::move(getValueAction), guiLayoutOptions, guiDebugSettings.guiStyle), index);
}

void GUIDebugger::AddBool(const std::string& label, BoolGUI::GetUpdatedValue getValueAction, int& index) {
    EnsureSettings();
    Store(std::make_shared<BoolGUI>(label, std::move(getValueAction), guiLayoutOptions, guiDebugSettings.guiStyle), index);
}

void GUIDebugger::AddInt(const std::string& label, IntGUI::GetUpdatedValue getValueAction, int& index) {
    EnsureSettings();
    Store(std::make_shared<IntGUI>(label, std::move(getValueAction), guiLayoutOptions, guiDebugSettings.guiStyle), index);
}

void GUIDebugger::AddFloat(const std::string& label, FloatGUI::GetUpdatedValue getValueAction, int& index) {
    EnsureSettings();
    Store(std::make_shared<FloatGUI>(label, std::move(getValueAction), guiLayoutOptions, guiDebugSettings.guiStyle), index);
}

void GUIDebugger::AddVector2(const std::string& label, Vector2GUI::GetUpdatedValue getValueAction, int& index) {
    EnsureSettings();
    Store(std::make_shared<Vector2GUI>(label, std::move(getValueAction), guiLayoutOptions, guiDebugSettings.guiStyle), index);
}

void GUIDebugger::AddVector3(const std::string& label, Vector3GUI::GetUpdatedValue getValueAction, int& index) {
    EnsureSettings();
    Store(std::make_shared<Vector3GUI>(label, std::move(getValueAction), guiLayoutOptions, guiDebugSettings.guiStyle), index);
}

// An index that is not in the list is ignored, so removing twice does no harm.
void GUIDebugger::Remove(int index) { debugValues.erase(index); }

// Leaves lastIndex as it is, so indices handed out before the clearing are not given to new
// entries. Closing the list also ends a row walk in progress in OnGUI.
void GUIDebugger::Clear() {
    debugValues.clear();
    isOpened = false;
}

}  // namespace devtools
