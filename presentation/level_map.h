// presentation/level_map.h — the level map: the levels passed so far with their stars, and the
// next one to play.
//
// LevelMap shows a scrollable column of entries on a full-screen panel: one per ordinary and
// boss level passed, with its best stars, and the next level, marked. The level flow hands it
// the entries (Open); the scene builder hands it `makeEntry`, which makes one entry's object
// under `content` and returns it. A drag on the panel, or a mouse wheel, scrolls the column
// (kept between its first entry at the top and its last at the bottom); the map takes no
// press, so the entries' buttons get their clicks. A tap on an entry raises onChosen with the
// entry's index, unless the press scrolled the column. The close button hides the map. Owns
// the entry objects it made (destroyed on the next Open). Depends on the engine's UI.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/events/event.h"
#include "engine/ui/ui.h"

namespace presentation {

struct MapEntry {
    std::string label;  // "Level 3", "Boss Level 1"
    int number = 0;     // the level's number (3, 1)
    int stars = 0;      // best stars (0 to 3); the next level shows none
    bool next = false;  // the next level to play
    bool boss = false;
};

class LevelMap : public engine::Behaviour, public engine::IDragHandler {
public:
    engine::Ref<engine::GameObject> panel;       // the map's panel, shown while the map is open
    engine::Ref<engine::RectTransform> content;  // the column of entries, moved by scrolling
    float entryHeight = 220;                     // reference pixels from one entry to the next
    float viewHeight = 2400;                     // reference pixels of the column in view
    // Makes entry `index`'s object under `content` (placed by the map); its button calls Choose(index).
    std::function<engine::GameObject*(const MapEntry& entry, int index, engine::Transform* content)> makeEntry;

    // Raised by a tap on entry `index` (the index into the last Open's entries).
    engine::Event<int> onChosen;

    // Fills the column with `entries` (first at the top), scrolled so the next level is in view,
    // and shows the map.
    void Open(const std::vector<MapEntry>& entries);
    void Close();
    bool isOpen() const;
    // A tap on entry `index`: raises onChosen, unless the press scrolled the column.
    void Choose(int index);
    // The column's scroll, reference pixels from the top (0: the first entry at the top).
    float scroll() const { return scroll_; }
    void ScrollTo(float y);
    const std::vector<MapEntry>& entries() const { return entries_; }

    void OnDrag(engine::PointerEventData& e) override;
    // Forgets the scroll of a press once the pointer is up (after the release's click); a mouse
    // wheel scrolls the column an entry per notch.
    void Update() override;

private:
    std::vector<MapEntry> entries_;
    std::vector<engine::Ref<engine::GameObject>> made_;
    float scroll_ = 0;
    float dragged_ = 0;                  // reference pixels the current press has scrolled
    engine::Vector2 pressedAt_{-1, -1};  // where that press went down
};

}  // namespace presentation
