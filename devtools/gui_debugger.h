// devtools/gui_debugger.h — the on-screen value inspector.
//
// Code registers a label and a callback that returns a live value; while the inspector is
// open, every registered entry is drawn in each GUI pass as one row (a horizontal group of
// two label cells: the label and the value's text), in the order the entries were added. A
// 63 x 63 button in the top right corner of the screen opens and closes the list. The
// callbacks are called once per row per pass while the list is open, never while it is
// closed; nothing is cached. An entry whose callback is empty shows an empty value cell.
//
// GUIDebugger is a scene singleton (toolkit::MonoSingleton). When it wakes (or at the first
// registration, if that comes sooner) it loads its sizes and text style from the resource
// "GUIDebugSettings" (assets/resources/GUIDebugSettings.json); a missing or damaged resource
// is reported once on the console and the defaults (items 72 high and 144 wide, font size 24)
// are used (UseSettings hands over settings loaded elsewhere, so a scene that is started
// again and again reads the resource once). The rows may start at another corner (listArea)
// and have a backing box (listBacking). Indexes are handed out from 0 up and never reused, not even after Remove or
// Clear. Main thread only. Depends on the engine's immediate-mode GUI and resources, and on
// the toolkit's scene singleton.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "devtools/text_format.h"
#include "engine/core/object.h"
#include "engine/core/property_attribute.h"
#include "engine/math/vector.h"
#include "engine/ui/gui.h"
#include "toolkit/mono_singleton.h"

namespace devtools {

// ---- settings ------------------------------------------------------------------------------

// The text style of the inspector's cells.
struct GUIStyleSettings {
    int fontSize = 24;  // not below 0
    engine::RectOffset border;
    engine::RectOffset padding;
    engine::RectOffset margin;
    engine::RectOffset overflow;
    bool operator==(const GUIStyleSettings&) const = default;

    static const engine::FieldTable& Fields();
};

// The inspector's settings asset.
struct GUIDebugSettings {
    float guiItemHeight = 72;  // GUI pixels
    float guiItemWidth = 144;  // GUI pixels
    GUIStyleSettings guiStyle;
    bool operator==(const GUIDebugSettings&) const = default;

    // The settings in `json`; on failure nothing, with the reason in `error`. Absent fields
    // keep their defaults; the four-int fields are arrays [left, right, top, bottom].
    static std::optional<GUIDebugSettings> Parse(const std::string& json, std::string& error);
    // Loads the named resource; a missing or damaged one logs one error and gives the defaults.
    static GUIDebugSettings Load(const std::string& resourceName);

    static const engine::FieldTable& Fields();
};

// ---- value texts ---------------------------------------------------------------------------

// The text a custom entry shows for `v`: its own text conversion. Texts show as they are
// (a null C string as the empty text); bool "True"/"False"; integers in decimal; floating
// point numbers as FloatText in the current culture; vectors as "(x, y)" / "(x, y, z)";
// engine objects by name; empty optionals, null pointers and missing Refs as the empty text,
// others as their target's text; otherwise a ToString() member or the stream operator.
template <class T>
std::string ValueText(const T& v);

namespace detail {
template <class T>
struct IsOptional : std::false_type {};
template <class U>
struct IsOptional<std::optional<U>> : std::true_type {};
template <class T>
struct IsSmartPointer : std::false_type {};
template <class U>
struct IsSmartPointer<std::shared_ptr<U>> : std::true_type {};
template <class U, class D>
struct IsSmartPointer<std::unique_ptr<U, D>> : std::true_type {};
template <class T>
struct IsRef : std::false_type {};
template <class U>
struct IsRef<engine::Ref<U>> : std::true_type {};
template <class T> concept HasToString = requires(const T& t) {
    { t.ToString() } -> std::convertible_to<std::string>;
};
template <class T> concept Streamable = requires(std::ostream& os, const T& t) { os << t; };
template <class>
inline constexpr bool kAlwaysFalse = false;
}  // namespace detail

template <class T>
std::string ValueText(const T& v) {
    if constexpr (std::is_same_v<T, bool>) {
        return v ? "True" : "False";
    } else if constexpr (std::is_same_v<T, char>) {
        return std::string(1, v);
    } else if constexpr (std::is_integral_v<T>) {
        return std::to_string(v);
    } else if constexpr (std::is_floating_point_v<T>) {
        return FloatText(static_cast<float>(v), CurrentDecimalPoint());
    } else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
        return v ? std::string(v) : std::string();
    } else if constexpr (std::is_convertible_v<const T&, std::string>) {
        return std::string(v);
    } else if constexpr (std::is_same_v<T, engine::Vector2>) {
        return "(" + FloatText(v.x) + ", " + FloatText(v.y) + ")";
    } else if constexpr (std::is_same_v<T, engine::Vector3>) {
        return "(" + FloatText(v.x) + ", " + FloatText(v.y) + ", " + FloatText(v.z) + ")";
    } else if constexpr (std::is_enum_v<T>) {
        return std::to_string(static_cast<std::underlying_type_t<T>>(v));
    } else if constexpr (detail::IsOptional<T>::value) {
        return v ? ValueText(*v) : std::string();
    } else if constexpr (detail::IsRef<T>::value) {
        return v.get() ? ValueText(*v.get()) : std::string();
    } else if constexpr (std::is_pointer_v<T> || detail::IsSmartPointer<T>::value) {
        return v ? ValueText(*v) : std::string();
    } else if constexpr (std::is_base_of_v<engine::Object, T>) {
        return v.name();
    } else if constexpr (detail::HasToString<T>) {
        return std::string(v.ToString());
    } else if constexpr (detail::Streamable<T>) {
        std::ostringstream os;
        os << v;
        return os.str();
    } else {
        static_assert(detail::kAlwaysFalse<T>, "ValueText: give the type a ToString() member or an operator<<");
        return {};
    }
}

// ---- entries -------------------------------------------------------------------------------

// One row of the inspector.
class IGUI {
public:
    virtual ~IGUI() = default;
    // Draws the row (in a GUI pass).
    virtual void OnGUI() = 0;
};

// A row that shows a label and the current value of type T.
template <class T>
class GenericGUI : public IGUI {
public:
    // Returns the current value.
    using GetUpdatedValue = std::function<T()>;

    GenericGUI(std::string caption, GetUpdatedValue getValueEvent, std::vector<engine::GUILayoutOption> layoutOptions,
               GUIStyleSettings styleSettings)
        : label(std::move(caption)),
          guiLayoutOptions(std::move(layoutOptions)),
          skinSettings(styleSettings),
          GETValueEvent(std::move(getValueEvent)) {}

    // Draws a horizontal group of two label cells: the label and GetValue().
    void OnGUI() override {
        engine::GUIStyle style(engine::GUI::skin().label);
        style.fontSize = skinSettings.fontSize;
        style.margin = skinSettings.margin;
        style.border = skinSettings.border;
        style.overflow = skinSettings.overflow;
        style.padding = skinSettings.padding;
        engine::GUILayout::BeginHorizontal();
        engine::GUILayout::Label(label, style, guiLayoutOptions);
        engine::GUILayout::Label(GetValue(), style, guiLayoutOptions);
        engine::GUILayout::EndHorizontal();
    }

    const std::string label;
    const std::vector<engine::GUILayoutOption> guiLayoutOptions;  // fixed height, then fixed width
    const GUIStyleSettings skinSettings;
    const GetUpdatedValue GETValueEvent;

protected:
    // The value's text; calls the callback once (empty text when there is no callback).
    virtual std::string GetValue() { return GETValueEvent ? ValueText<T>(GETValueEvent()) : std::string(); }
};

class BoolGUI : public GenericGUI<bool> {
public:
    using GenericGUI::GenericGUI;
};

class IntGUI : public GenericGUI<int> {
public:
    using GenericGUI::GenericGUI;
};

// The float's shortest text, in the current culture's number format.
class FloatGUI : public GenericGUI<float> {
public:
    using GenericGUI::GenericGUI;
};

class StringGUI : public GenericGUI<std::string> {
public:
    using GenericGUI::GenericGUI;
};

// "X:<x> Y:<y>", numbers in the invariant form.
class Vector2GUI : public GenericGUI<engine::Vector2> {
public:
    using GenericGUI::GenericGUI;

protected:
    std::string GetValue() override;
};

// "X:<x> Y:<y> Z:<z>", numbers in the invariant form.
class Vector3GUI : public GenericGUI<engine::Vector3> {
public:
    using GenericGUI::GenericGUI;

protected:
    std::string GetValue() override;
};

// ---- the inspector -------------------------------------------------------------------------

class GUIDebugger : public toolkit::MonoSingleton<GUIDebugger> {
public:
    // Side of the square open/close button (GUI pixels).
    static constexpr float Size = 63;
    // The settings resource's name.
    static constexpr const char* kSettingsResource = "GUIDebugSettings";

    GUIDebugSettings guiDebugSettings;                      // the loaded settings
    std::vector<engine::GUILayoutOption> guiLayoutOptions;  // fixed height, then fixed width
    bool isOpened = false;
    int lastIndex = 0;                                 // the next index to hand out
    std::map<int, std::shared_ptr<IGUI>> debugValues;  // entries by index (= order added)
    // Where the rows start: the top left corner of this element's rectangle on the screen;
    // without it, the screen's top left corner.
    engine::Ref<engine::RectTransform> listArea;
    // A box of this colour is drawn behind the rows, kBackingMargin pixels larger on every
    // side, and takes the pointer like the button; fully transparent (the default): no box.
    engine::Color listBacking{0, 0, 0, 0};
    static constexpr float kBackingMargin = 6;

    // Loads the settings and builds the layout options (once).
    void Awake() override;
    // Takes `settings` (already loaded) instead of loading the resource.
    void UseSettings(const GUIDebugSettings& settings);
    // Draws the corner button (a press flips isOpened), then, when open, every entry in order.
    void OnGUI() override;

    // Register an entry drawn with the settings' style and the layout options; its index is
    // written to `index`.
    void AddString(const std::string& label, StringGUI::GetUpdatedValue getValueAction, int& index);
    void AddBool(const std::string& label, BoolGUI::GetUpdatedValue getValueAction, int& index);
    void AddInt(const std::string& label, IntGUI::GetUpdatedValue getValueAction, int& index);
    void AddFloat(const std::string& label, FloatGUI::GetUpdatedValue getValueAction, int& index);
    void AddVector2(const std::string& label, Vector2GUI::GetUpdatedValue getValueAction, int& index);
    void AddVector3(const std::string& label, Vector3GUI::GetUpdatedValue getValueAction, int& index);
    // An entry of any type, shown by ValueText.
    template <class T>
    void AddCustom(const std::string& label, typename GenericGUI<T>::GetUpdatedValue getValueAction, int& index) {
        EnsureSettings();
        Store(std::make_shared<GenericGUI<T>>(label, std::move(getValueAction), guiLayoutOptions, guiDebugSettings.guiStyle), index);
    }
    // Drops the entry with this index; otherwise does nothing.
    void Remove(int index);
    // Drops every entry and closes the list (indexes keep counting from lastIndex).
    void Clear();

private:
    void EnsureSettings();
    void Store(std::shared_ptr<IGUI> entry, int& index);
    bool _settingsLoaded = false;
};

}  // namespace devtools
