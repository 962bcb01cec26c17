// engine/render/material.h — materials with named colour properties.
//
// A Material is an engine object holding named colours ("_BaseColor", "_Color", ...). Each
// renderer owns its own material instances, so changing one block's colour touches no other.
// Reading a property that was never set gives white. Depends on core/object and math.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/core/object.h"
#include "engine/math/vector.h"

namespace engine {

class Material : public Object {
public:
    Material() = default;
    explicit Material(std::string name) { SetName(std::move(name)); }

    bool HasProperty(const std::string& name) const;
    Color GetColor(const std::string& name) const;
    void SetColor(const std::string& name, Color c);
    // "_Color", the main colour.
    Color color() const { return GetColor("_Color"); }
    void SetColor(Color c) { SetColor("_Color", c); }
    const std::vector<std::pair<std::string, Color>>& colors() const { return colors_; }
    // The place of colour `name` in colors(), added as white when missing. A place never
    // changes, so code that writes one colour often finds it once.
    std::size_t ColorSlot(const std::string& name);
    Color ColorAt(std::size_t slot) const { return colors_[slot].second; }
    void SetColorAt(std::size_t slot, Color c) { colors_[slot].second = c; }

private:
    std::vector<std::pair<std::string, Color>> colors_;
};

// Numeric id of a property name (the same id for the same name for the whole run).
int PropertyToID(const std::string& name);
const std::string& PropertyName(int id);

}  // namespace engine
