/*
 * Builds a column of entry objects, places them by index and scrolls by moving their shared
 * parent. Open rebuilds the column; Open, drags and the wheel set the scroll through ScrollTo,
 * which keeps it in range. OnDrag also adds up how far the current press has moved, and Choose
 * reads that sum to tell a tap from a scroll.
 */
#include "presentation/level_map.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/services/haptics.h"

namespace presentation {

namespace {
// A press that scrolls more than this (reference pixels) is a scroll, not a tap.
constexpr float kTapSlop = 30;
}  // namespace

void LevelMap::Open(const std::vector<MapEntry>& entries) {
    for (auto& m : made_)
        if (m) engine::Object::Destroy(m.get());
    made_.clear();
    entries_ = entries;
    int nextAt = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].next) nextAt = static_cast<int>(i);
        engine::GameObject* go = makeEntry && content ? makeEntry(entries_[i], static_cast<int>(i), content->transform()) : nullptr;
        if (!go) continue;
        if (auto* r = go->GetComponent<engine::RectTransform>()) {
            r->anchorMin = r->anchorMax = {0.5f, 1};
            // Measured down from the content's top edge: at height 220, entry 2 lies at -(2.5 *
            // 220) = -550. An entry that got no object leaves its slot empty.
            r->SetAnchoredPosition({0, -(static_cast<float>(i) + 0.5f) * entryHeight});
        }
        made_.emplace_back(go);
    }
    if (panel) panel->SetActive(true);
    // The next level in view, a third of the way down.
    ScrollTo((static_cast<float>(nextAt) + 0.5f) * entryHeight - viewHeight / 3);
}

void LevelMap::Close() {
    engine::Haptics::PlayPreset(engine::HapticPreset::SoftImpact);
    if (panel) panel->SetActive(false);
}

bool LevelMap::isOpen() const { return panel && panel->activeSelf(); }

void LevelMap::Choose(int index) {
    if (std::fabs(dragged_) > kTapSlop || index < 0 || index >= static_cast<int>(entries_.size())) return;
    engine::Haptics::PlayPreset(engine::HapticPreset::SoftImpact);
    onChosen.Invoke(index);
}

void LevelMap::ScrollTo(float y) {
    // With 20 entries of 220 and a view of 2400 the limit is 2000; a column shorter than the view
    // gets 0 and stays put.
    const float most = std::max(0.0f, static_cast<float>(entries_.size()) * entryHeight - viewHeight);
    scroll_ = std::clamp(y, 0.0f, most);
    if (content) content->SetAnchoredPosition({content->anchoredPosition().x, scroll_});
}

void LevelMap::Update() {
    if (!engine::Input::GetMouseButton(0)) dragged_ = 0;
    // A mouse wheel's notch scrolls by one entry (up: towards the first).
    if (const float wheel = engine::Input::mouseScrollDelta().y; wheel != 0 && isOpen()) ScrollTo(scroll_ - wheel * entryHeight);
}

void LevelMap::OnDrag(engine::PointerEventData& e) {
    // Screen pixels to the canvas's reference pixels.
    float scale = 1;
    // The walk goes on to the root, so the outermost canvas decides: at scale 2, a drag of 30
    // pixels scrolls 15.
    for (engine::Transform* t = transform(); t; t = t->parent())
        if (t->gameObject()->GetComponent<engine::Canvas>()) scale = t->localScale().y;
    const float dy = e.delta.y / (scale > 0 ? scale : 1);
    if (!(e.pressPosition == pressedAt_)) {
        pressedAt_ = e.pressPosition;
        dragged_ = 0;
    }
    // Added before ScrollTo clamps, so a drag against either end of the column still counts as a
    // scroll.
    dragged_ += dy;
    ScrollTo(scroll_ + dy);
}

}  // namespace presentation
