// engine/ui/canvas_group.h — a group alpha and raycast switch over a UI subtree.
//
// The effective alpha of a UI element multiplies the alphas of every canvas group above it.
// A group with `blocksRaycasts` false lets pointer events pass through its subtree;
// `interactable` false makes the buttons in it ignore presses.
#pragma once

#include "engine/core/game_object.h"

namespace engine {

class CanvasGroup : public Behaviour {
public:
    float alpha() const { return alpha_; }
    void SetAlpha(float a) { alpha_ = a < 0 ? 0 : (a > 1 ? 1 : a); }
    bool interactable = true;
    bool blocksRaycasts = true;

private:
    float alpha_ = 1.0f;
};

}  // namespace engine
