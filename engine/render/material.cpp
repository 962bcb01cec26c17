/*
 * Stores a material's colours as a short list searched by exact name, and separately numbers
 * property names in one table for the whole process. The material methods take no lock, while both
 * table functions hold the table's mutex as they read or extend it.
 */
#include "engine/render/material.h"

#include <mutex>
#include <unordered_map>

namespace engine {

bool Material::HasProperty(const std::string& name) const {
    for (const auto& [n, c] : colors_)
        if (n == name) return true;
    return false;
}

Color Material::GetColor(const std::string& name) const {
    for (const auto& [n, c] : colors_)
        if (n == name) return c;
    return Color::white();
}

void Material::SetColor(const std::string& name, Color c) {
    for (auto& [n, v] : colors_)
        if (n == name) {
            v = c;
            return;
        }
    colors_.emplace_back(name, c);
}

std::size_t Material::ColorSlot(const std::string& name) {
    for (std::size_t i = 0; i < colors_.size(); ++i)
        if (colors_[i].first == name) return i;
    // Entries are only ever appended here and in SetColor, which is what keeps a slot handed out
    // earlier pointing at the same name.
    colors_.emplace_back(name, Color::white());
    return colors_.size() - 1;
}

namespace {
struct PropertyTable {
    std::mutex lock;
    std::unordered_map<std::string, int> ids;
    std::vector<std::string> names;
};
// Built on first use, so static initialisers elsewhere can already ask for ids.
PropertyTable& Table() {
    static PropertyTable t;
    return t;
}
}  // namespace

int PropertyToID(const std::string& name) {
    PropertyTable& t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.ids.find(name);
    if (it != t.ids.end()) return it->second;
    // Ids count from 1: the third new name gets id 3 and sits at names[2], which PropertyName
    // reaches with id - 1.
    int id = static_cast<int>(t.names.size()) + 1;
    t.ids.emplace(name, id);
    t.names.push_back(name);
    return id;
}

const std::string& PropertyName(int id) {
    static const std::string none;
    PropertyTable& t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    return (id >= 1 && id <= static_cast<int>(t.names.size())) ? t.names[static_cast<std::size_t>(id - 1)] : none;
}

}  // namespace engine
