// play/camera_orbit.h — the camera orbit's coast (how fast the finger was turning the camera
// when it lifted) and the framing of a level's cluster.
//
// CoastMeter keeps the camera drag steps of one touch and measures the drag's speed over its
// last kCoastWindow seconds, expressed per 1/60 s frame (so one short, fast frame cannot
// dominate it, and a finger held still before lifting coasts nothing). InputManager's orbit
// (play/camera_orbit.cpp) turns the pivot by each drag step and, on release, coasts by
// `cameraAfterTurnStrength` times the measured step over one second. Owns the touch's recent
// steps; depends on the engine's unscaled clock.
//
// ClusterCentre and FrameDistance work out how the camera frames a level's cluster: the centre
// of the cluster's box (where the pivot stands) and the camera's distance behind the pivot, so
// that the cluster's image fills the share of the screen a FrameGoal asks at the starting turn
// and stays within its bounds at every turn of the orbit. Pure functions of the points, the
// view's angles and the lens.
#pragma once

#include <vector>

#include "engine/math/vector.h"

namespace play {

// What a level's framing asks, in shares of the view's half width (x) and half height (y),
// measured from the view's centre.
struct FrameGoal {
    // At the starting turn the cluster's image reaches one of these and passes neither.
    engine::Vector2 fill{0.86f, 0.66f};
    // At no turn of the orbit about the vertical does the image pass these.
    engine::Vector2 most{0.97f, 0.66f};
    // The camera stays at least this far in front of the cluster's nearest point.
    float nearest = 1.0f;
};

// The centre of the box around `points` (the origin for none).
engine::Vector3 ClusterCentre(const std::vector<engine::Vector3>& points);

// The distance behind `pivot` at which a camera looking at it, with the pivot's Euler angles
// (`tilt`, `turn`, 0), the vertical field of view `fieldOfView` (degrees) and the width-to-height
// `aspect`, frames `points` (world points of the cluster: its boxes' corners) as `goal` asks;
// 0 for no point.
float FrameDistance(const std::vector<engine::Vector3>& points, engine::Vector3 pivot, float tilt, float turn, float fieldOfView,
                    float aspect, const FrameGoal& goal);

// The span of the hold over which the drag's speed is measured for the coast.
inline constexpr double kCoastWindow = 0.05;
// The frame the coast's step is expressed in (the game's target of 60 frames per second).
inline constexpr double kCoastFrame = 1.0 / 60.0;

class CoastMeter {
public:
    // A new touch went down now.
    void Pressed();
    // A drag step turned the camera by `turn` in the frame that ends now.
    void Turned(float turn);
    // The drag's turn per 1/60 s over the last kCoastWindow seconds of the hold.
    float Step() const;
    // Forgets the touch.
    void Clear() { turns_.clear(); }

private:
    // One camera drag step: when its frame ended, how long that frame lasted (unscaled time)
    // and the turn it applied.
    struct TurnSample {
        double time, length;
        float turn;
    };
    std::vector<TurnSample> turns_;  // this touch's recent camera drag steps
    double pressTime_ = 0;           // unscaled time of this touch's pointer down
};

}  // namespace play
