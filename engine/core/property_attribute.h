// engine/core/property_attribute.h — field markers that editors and tools read.
//
// A PropertyAttribute is data attached to one saved field of a component class; the running
// game never acts on it, an inspector or tool reads it to decide how to show the field.
// Because C++ has no reflection, a component class that offers its fields to tools lists them
// in a field table: `static const engine::FieldTable& Fields()`, one FieldDescription per
// field in declaration order, each with the field's name and its attributes. Holds no global
// state; depends on the standard library only.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

// Base of every field marker.
class PropertyAttribute {
public:
    virtual ~PropertyAttribute() = default;
    // Position among the markers of one field when a tool draws them (lower first).
    int order = 0;
};

// One field of a component class as tools see it.
struct FieldDescription {
    std::string name;  // the field's name in code
    std::vector<std::shared_ptr<const PropertyAttribute>> attributes;

    // The first attribute of type A on this field, or null.
    template <class A>
    const A* Get() const {
        for (const auto& a : attributes)
            if (auto* p = dynamic_cast<const A*>(a.get())) return p;
        return nullptr;
    }
};

// The fields of one component class, in declaration order.
using FieldTable = std::vector<FieldDescription>;

// The description of `name` in `table`, or null.
inline const FieldDescription* FindField(const FieldTable& table, const std::string& name) {
    for (const FieldDescription& f : table)
        if (f.name == name) return &f;
    return nullptr;
}

// A field description with the given attributes: Field("fpsText", CustomHeaderAttribute("UI Elements", true)).
template <class... A>
FieldDescription Field(std::string name, A&&... attributes) {
    FieldDescription f{std::move(name), {}};
    (f.attributes.push_back(std::make_shared<const std::decay_t<A>>(std::forward<A>(attributes))), ...);
    return f;
}

}  // namespace engine
