// Data classes shared by the data controller, JSON and binary record tests, and a builder of
// hand-made binary records (little-endian integers, length-prefixed texts).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/data/data.h"
#include "toolkit/data/data_fields.h"

namespace sample {

struct Settings {
    float volume = 1.0f;
    bool muted = false;
    std::string language = "en";

    static toolkit::DataFields<Settings> Fields() {
        return toolkit::DataFields<Settings>("Game.Settings")
            .Field("volume", &Settings::volume)
            .Field("muted", &Settings::muted)
            .Field("language", &Settings::language);
    }
    bool operator==(const Settings&) const = default;
};

struct Item {
    std::string id;
    int count = 0;

    static toolkit::DataFields<Item> Fields() {
        return toolkit::DataFields<Item>("Game.Item").Field("id", &Item::id).Field("count", &Item::count);
    }
    bool operator==(const Item&) const = default;
};

// A save game with a field of every supported kind.
struct SaveGame : toolkit::IData {
    int level = 0;
    std::int64_t money = 0;
    std::uint8_t small = 0;
    std::uint64_t big = 0;
    std::int16_t delta = 0;
    double playTime = 0;
    std::string playerName;
    std::vector<int> scores;
    std::vector<std::string> tags;
    std::vector<bool> flags;
    std::vector<Item> items;
    std::vector<float> weights;      // saved as an array
    std::vector<std::string> names;  // saved as an array
    std::vector<Item> slots;         // saved as an array
    Settings settings;

    void Init() override {
        level = 1;
        playerName = "Player";
        items = {{"sword", 1}};
    }

    static toolkit::DataFields<SaveGame> Fields();
    bool operator==(const SaveGame& o) const {
        return level == o.level && money == o.money && small == o.small && big == o.big && delta == o.delta && playTime == o.playTime &&
               playerName == o.playerName && scores == o.scores && tags == o.tags && flags == o.flags && items == o.items &&
               weights == o.weights && names == o.names && slots == o.slots && settings == o.settings;
    }
};

// The field declaration of SaveGame, for SaveGame and for classes derived from it.
template <class D>
toolkit::DataFields<D> SaveGameFields() {
    return toolkit::DataFields<D>("Game.SaveGame")
        .Field("level", &SaveGame::level)
        .Field("money", &SaveGame::money)
        .Field("small", &SaveGame::small)
        .Field("big", &SaveGame::big)
        .Field("delta", &SaveGame::delta)
        .Field("playTime", &SaveGame::playTime)
        .Field("playerName", &SaveGame::playerName)
        .Field("scores", &SaveGame::scores)
        .Field("tags", &SaveGame::tags)
        .Field("flags", &SaveGame::flags)
        .Field("items", &SaveGame::items)
        .ArrayField("weights", &SaveGame::weights)
        .ArrayField("names", &SaveGame::names)
        .ArrayField("slots", &SaveGame::slots)
        .Field("settings", &SaveGame::settings);
}

inline toolkit::DataFields<SaveGame> SaveGame::Fields() { return SaveGameFields<SaveGame>(); }

// A save game with some of everything filled in.
inline SaveGame FullSave() {
    SaveGame s;
    s.level = 12;
    s.money = -9000000000LL;
    s.small = 255;
    s.big = 18446744073709551615ULL;
    s.delta = -32768;
    s.playTime = 1234.5;
    s.playerName = "Zoë \"the\" Knocker";
    s.scores = {3, -1, 2147483647};
    s.tags = {"red", "", "ünï"};
    s.flags = {true, false, true};
    s.items = {{"sword", 1}, {"shield", 2}};
    s.weights = {0.1f, -2.5f};
    s.names = {"a", "b"};
    s.slots = {{"gem", 9}};
    s.settings = {0.25f, true, "fr"};
    return s;
}

// A tree: a data class holding a list of itself.
struct Node {
    int value = 0;
    std::vector<Node> children;

    static toolkit::DataFields<Node> Fields() {
        return toolkit::DataFields<Node>("Game.Node").Library("Game").Field("value", &Node::value).Field("children", &Node::children);
    }
    bool operator==(const Node&) const = default;
};

// A chain of `depth` nodes, each the only child of the one before.
inline Node Chain(int depth) {
    Node root;
    Node* at = &root;
    for (int i = 1; i < depth; ++i) {
        at->children.resize(1);
        at = &at->children[0];
        at->value = i;
    }
    return root;
}

// ---- hand-made records ----

class Bytes {
public:
    Bytes& U8(std::uint8_t b) {
        s_.push_back(static_cast<char>(b));
        return *this;
    }
    Bytes& I16(std::int16_t v) { return Le(static_cast<std::uint16_t>(v), 2); }
    Bytes& I32(std::int32_t v) { return Le(static_cast<std::uint32_t>(v), 4); }
    Bytes& I64(std::int64_t v) { return Le(static_cast<std::uint64_t>(v), 8); }
    // A length-prefixed text: the length in 7-bit groups, low group first, then the bytes.
    Bytes& Text(const std::string& t) {
        std::uint32_t n = static_cast<std::uint32_t>(t.size());
        do {
            std::uint8_t b = n & 0x7F;
            n >>= 7;
            if (n) b |= 0x80;
            U8(b);
        } while (n);
        s_ += t;
        return *this;
    }
    Bytes& Raw(const std::string& raw) {
        s_ += raw;
        return *this;
    }
    // SerializationHeader: root id, header id -1, version 1.0.
    Bytes& Header(std::int32_t root = 1) { return U8(0).I32(root).I32(-1).I32(1).I32(0); }
    Bytes& Library(std::int32_t id, const std::string& name) { return U8(12).I32(id).Text(name); }
    Bytes& String(std::int32_t id, const std::string& text) { return U8(6).I32(id).Text(text); }
    Bytes& Ref(std::int32_t id) { return U8(9).I32(id); }
    Bytes& End() { return U8(11); }
    const std::string& str() const { return s_; }
    operator std::string() const { return s_; }

private:
    Bytes& Le(std::uint64_t v, int width) {
        for (int i = 0; i < width; ++i) s_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        return *this;
    }
    std::string s_;
};

inline const std::string kSystemLibrary = "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";
inline std::string ListOf(const std::string& entryType) { return "System.Collections.Generic.List`1[[" + entryType + "]]"; }

}  // namespace sample
