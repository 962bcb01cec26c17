// play/camera_orbit.h — the camera orbit's coast: how fast the finger was turning the camera
// when it lifted.
//
// CoastMeter keeps the camera drag steps of one touch and measures the drag's speed over its
// last kCoastWindow seconds, expressed per 1/60 s frame (so one short, fast frame cannot
// dominate it, and a finger held still before lifting coasts nothing). InputManager's orbit
// (play/camera_orbit.cpp) turns the pivot by each drag step and, on release, coasts by
// `cameraAfterTurnStrength` times the measured step over one second. Owns the touch's recent
// steps; depends on the engine's unscaled clock.
#pragma once

#include <vector>

namespace play {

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
