// toolkit/attributes.h — field markers for the editor's property inspector.
//
// Six attribute classes that a component class attaches to its saved fields through its field
// table (engine/core/property_attribute.h): a clamp range, a heading, a group, a multi-line
// text box, a read-only display and a tag picker. In the running game they only carry data;
// drawing them is a tool's work. Each is immutable once made. Depends on the engine's
// PropertyAttribute base and Vector2.
#pragma once

#include <string>

#include "engine/core/property_attribute.h"
#include "engine/math/vector.h"

namespace toolkit {

// Keeps a number field between two limits.
class ClampAttribute : public engine::PropertyAttribute {
public:
    ClampAttribute(float min, float max);
    // x: the lower limit, y: the upper limit, as given.
    engine::Vector2 ClampLimits() const { return clampLimits_; }

private:
    engine::Vector2 clampLimits_;
};

// A heading drawn above the field; a title heading stands out more.
class CustomHeaderAttribute : public engine::PropertyAttribute {
public:
    explicit CustomHeaderAttribute(std::string name);
    CustomHeaderAttribute(std::string name, bool isTitle);
    const std::string& Name() const { return name_; }
    // False for the one-argument form.
    bool IsTitle() const { return isTitle_; }

private:
    std::string name_;
    bool isTitle_ = false;
};

// Folds the field into a group with a caption.
class GroupAttribute : public engine::PropertyAttribute {
public:
    // Caption "" and OnlyShowPrefixIfNotExpanded false.
    GroupAttribute();
    // Caption `appendText`; OnlyShowPrefixIfNotExpanded defaults to true here.
    explicit GroupAttribute(std::string appendText, bool showPrefixOnlyWhenNotExpanded = true);
    const std::string& PrefixText() const { return prefixText_; }
    bool OnlyShowPrefixIfNotExpanded() const { return onlyShowPrefixIfNotExpanded_; }

private:
    std::string prefixText_;
    bool onlyShowPrefixIfNotExpanded_ = false;
};

// Edits a text field in a box of several lines.
class MultilineCustom : public engine::PropertyAttribute {
public:
    explicit MultilineCustom(int lines = 3);
    // The number of text lines of the box.
    int Lines() const { return lines_; }

private:
    int lines_;
};

// Shows the field without letting it be edited.
class ReadOnlyAttribute : public engine::PropertyAttribute {};

// Marks a text field that holds a tag name, picked from the known tags.
class TagAttribute : public engine::PropertyAttribute {};

}  // namespace toolkit
