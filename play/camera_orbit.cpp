// InputManager's camera orbit, and the coast's measure.
#include "play/camera_orbit.h"

#include <algorithm>
#include <string>

#include "engine/core/time.h"
#include "engine/tween/tween.h"
#include "play/input_manager.h"

namespace play {

using engine::Vector2;
using engine::Vector3;

namespace {
const char* const kCameraRotationId = "CameraRotation";
}  // namespace

// ---- the coast's measure -----------------------------------------------------------------

void CoastMeter::Pressed() {
    turns_.clear();
    pressTime_ = engine::Time::unscaledTimeAsDouble();
}

void CoastMeter::Turned(float turn) {
    const double now = engine::Time::unscaledTimeAsDouble();
    turns_.push_back({now, engine::Time::unscaledDeltaTime(), turn});
    // Keep what the window can still reach (a few frames), however long the drag.
    while (turns_.size() > 2 && turns_[1].time < now - 2 * kCoastWindow) turns_.erase(turns_.begin());
}

float CoastMeter::Step() const {
    const double now = engine::Time::unscaledTimeAsDouble();
    // A release frame that moved nothing tells nothing of the finger's speed: the hold's
    // motion ends with the frame before it.
    double end = now;
    if (turns_.empty() || turns_.back().time < now) end = now - engine::Time::unscaledDeltaTime();
    const double begin = std::max(end - kCoastWindow, pressTime_);
    if (end - begin <= 1e-9) return 0;
    double turned = 0;
    for (const TurnSample& s : turns_) {
        // Each step is spread evenly over its own frame; only the part inside the window counts.
        if (s.length <= 0) continue;
        const double inside = std::min(s.time, end) - std::max(s.time - s.length, begin);
        if (inside > 0) turned += s.turn * std::min(1.0, inside / s.length);
    }
    return static_cast<float>(turned / (end - begin) * kCoastFrame);
}

// ---- the orbit ---------------------------------------------------------------------------

void InputManager::RotateDragStarted() {
    if (cameraParent) engine::Tweens::Kill(cameraParent.get());
    engine::Tweens::Kill(std::string(kCameraRotationId));
    lastDelta = 0;
    canRotate = true;
    coast_.Pressed();
}

void InputManager::RotateDrag(Vector2 delta) {
    lastDelta = delta.x * cameraRotateSensitivity;
    rotation.y += lastDelta;
    if (cameraParent) cameraParent->SetRotation(engine::Quaternion::Euler(rotation));
    coast_.Turned(lastDelta);
}

void InputManager::RotateDragEnded() {
    const float step = coast_.Step();
    coast_.Clear();
    Vector3 target{rotation.x, rotation.y + step * cameraAfterTurnStrength, rotation.z};
    engine::Tweens::To([this] { return rotation; }, [this](Vector3 v) { rotation = v; }, target, 1.0f)
        .OnUpdate([this] { ChangeRotation(); })
        .SetId(kCameraRotationId)
        .SetLink(this);
}

void InputManager::ChangeRotation() {
    if (cameraParent) cameraParent->SetEulerAngles(rotation);
}

void InputManager::Rotate(int value) {
    engine::Tweens::Kill(std::string(kCameraRotationId));
    if (cameraParent) engine::Tweens::Kill(cameraParent.get());
    int index = (value + rotationIndex + 4) % 4;
    rotation = startDegree + Vector3{0, 90.0f * static_cast<float>(index), 0};
    rotationIndex = index;
    if (cameraParent) engine::Tweens::Rotate(cameraParent.get(), engine::Quaternion::Euler(rotation), 0.25f);
}

puzzle::CameraView InputManager::View() const {
    puzzle::CameraView view;
    if (engine::Transform* pivot = cameraParent.get()) {
        view.pivot = pivot->position();
        view.tilt = rotation.x;
    }
    if (engine::Camera* c = cam.get()) view.distance = c->transform()->localPosition().magnitude();
    return view;
}

}  // namespace play
