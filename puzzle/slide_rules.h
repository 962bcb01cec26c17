// puzzle/slide_rules.h — how a block slides and when it leaves, for every model of the board.
//
// The board (over a physics world of its own, which the game's drags ask too) and the solver's
// unit grid (over cells) decide a push with these rules, so that they cannot disagree on it. Each model gives a cast of one piece of the pushed
// block: `cast(piece, reach, contact)` is true when the piece, swept along the push up to
// `reach`, meets something that stops it (a piece of another block or an obstacle on one of
// kStopperLayers, never a piece of its own block), with `contact` set to the distance of the
// nearest such contact (the same whatever the reach, so a later cast may reach less far).
// Distances are world units (float) or, on the grid, whole free cells (int). Over those casts:
//   - a block leaves along a direction when no piece meets anything within kLeaveDistance;
//   - a block asked to slide some distance goes all of it, unless a piece meets something
//     nearer: then it stops kStopGap short of the nearest contact (and never goes back).
// A block's directions are its six local axes in the controller's order: forward, back, right,
// left, up, down.
//
// Owns no state; depends on engine/math and engine/physics (the layer masks).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/physics/physics_world.h"

namespace puzzle {

// Distance within which a block's path must be clear for it to leave the cluster.
inline constexpr float kLeaveDistance = 20.0f;
// How far short of what it meets a sliding block stops.
inline constexpr float kStopGap = 0.01f;
// What a sliding block can meet: colliders on every layer but the ignore-raycast layer.
inline constexpr std::uint32_t kStopperLayers = engine::LayerMask::DefaultRaycastLayers;

// Number of directions a block slides in.
inline constexpr int kSlideAxisCount = 6;
// World directions of a block turned by `rotation`, in the controller's order.
std::array<engine::Vector3, kSlideAxisCount> SlideAxes(const engine::Quaternion& rotation);
// "forward", "back", "right", "left", "up", "down" for 0..5; "?" for any other number.
const char* SlideAxisName(int axis);

// Where a slide that meets something at `contact` units ends: kStopGap short, never behind 0.
inline float StopShort(float contact) { return std::max(contact - kStopGap, 0.0f); }
// On the grid a contact after `freeCells` whole free cells ends in the last free cell: a block
// kStopGap short of a cell boundary still fills the cell before it (the grid allows a box to be
// a few hundredths off its cells).
constexpr int StopShort(int freeCells) { return freeCells; }

// One push of a block: how far it goes, which piece met something (-1: none) and where (the
// distance asked for when nothing was met).
template <class D>
struct SlideStep {
    D distance{};
    int stopper = -1;
    D contact{};
    bool blocked() const { return stopper >= 0; }
};

// A slide that nothing limits but what it meets.
template <class D>
inline constexpr D kUnlimited = std::numeric_limits<D>::has_infinity ? std::numeric_limits<D>::infinity() : std::numeric_limits<D>::max();

// True when none of the block's `pieces` pieces meets anything within kLeaveDistance.
template <class D, class Cast>
bool CanLeave(int pieces, Cast&& cast) {
    D contact{};
    for (int i = 0; i < pieces; ++i)
        if (cast(i, static_cast<D>(kLeaveDistance), contact)) return false;
    return true;
}

// The push of a block asked to slide `want` (an unlimited amount: the largest or infinite
// value of D): all of it, or StopShort of the nearest contact nearer than that. Each piece's
// cast reaches only as far as the nearest contact found before it.
template <class D, class Cast>
SlideStep<D> SlideDistance(int pieces, D want, Cast&& cast) {
    SlideStep<D> step;
    D reach = want, contact{};
    for (int i = 0; i < pieces; ++i)
        if (cast(i, reach, contact) && contact < reach) {
            reach = contact;
            step.stopper = i;
        }
    step.contact = reach;
    step.distance = step.blocked() ? StopShort(reach) : want;
    return step;
}

// Both questions of a push from rest with one cast per piece, for a model that asks both at
// every board (the grid search): true when the block leaves (CanLeave's answer: the nearest
// contact lies beyond kLeaveDistance, or there is none); else `slide` is its unlimited slide.
template <class D, class Cast>
bool LeavesElseSlides(int pieces, Cast&& cast, SlideStep<D>& slide) {
    slide = SlideDistance(pieces, kUnlimited<D>, cast);
    return !slide.blocked() || slide.contact > static_cast<D>(kLeaveDistance);
}

}  // namespace puzzle
