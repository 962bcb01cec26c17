/*
 * Stores the constructor arguments of the field markers unchanged, with no check on their range or
 * order; texts are taken by value and moved in, and an omitted title flag keeps the header's
 * false.
 */
#include "toolkit/attributes.h"

#include <utility>

namespace toolkit {

ClampAttribute::ClampAttribute(float min, float max) : clampLimits_{min, max} {}

CustomHeaderAttribute::CustomHeaderAttribute(std::string name) : name_(std::move(name)) {}

CustomHeaderAttribute::CustomHeaderAttribute(std::string name, bool isTitle) : name_(std::move(name)), isTitle_(isTitle) {}

GroupAttribute::GroupAttribute() = default;

GroupAttribute::GroupAttribute(std::string appendText, bool showPrefixOnlyWhenNotExpanded)
    : prefixText_(std::move(appendText)), onlyShowPrefixIfNotExpanded_(showPrefixOnlyWhenNotExpanded) {}

MultilineCustom::MultilineCustom(int lines) : lines_(lines) {}

}  // namespace toolkit
