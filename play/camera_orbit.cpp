// InputManager's camera orbit, and the coast's measure.
#include "play/camera_orbit.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/time.h"
#include "engine/math/quaternion.h"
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

// ---- the framing ---------------------------------------------------------------------------

namespace {
// The turns about the vertical at which the orbit's bound is checked, degrees apart.
constexpr float kFrameTurnStep = 5.0f;

// The distance that keeps `points` within `share` of the half view, seen from the pivot at the
// Euler angles (tilt, turn, 0): a point at depth z from the pivot lies at depth z + d from the
// camera, and is in view when |x| <= (z + d) tanH share.x and |y| <= (z + d) tanV share.y; it
// stays `nearest` in front of the camera when z + d >= nearest.
float DistanceFor(const std::vector<Vector3>& points, Vector3 pivot, float tilt, float turn, float tanH, float tanV, Vector2 share,
                  float nearest) {
    const engine::Quaternion back = engine::Quaternion::Euler({0, -turn, 0});
    const engine::Quaternion lean = engine::Quaternion::Euler({tilt, 0, 0});
    const Vector3 up = lean * Vector3::up(), forward = lean * Vector3::forward();
    float need = 0;
    for (const Vector3& p : points) {
        const Vector3 r = back * (p - pivot);
        const float x = r.x, y = Vector3::Dot(r, up), z = Vector3::Dot(r, forward);
        need = std::max({need, std::fabs(x) / (tanH * share.x) - z, std::fabs(y) / (tanV * share.y) - z, nearest - z});
    }
    return need;
}
}  // namespace

Vector3 ClusterCentre(const std::vector<Vector3>& points) {
    if (points.empty()) return {};
    Vector3 lo = points.front(), hi = points.front();
    for (const Vector3& p : points) {
        lo = Vector3::Min(lo, p);
        hi = Vector3::Max(hi, p);
    }
    return (lo + hi) * 0.5f;
}

// How much of the view `points` span at distance `d` from the pivot at the Euler angles (tilt,
// turn, 0), in shares of the half width (x) and half height (y): half the span of the image.
Vector2 SpanAt(const std::vector<Vector3>& points, Vector3 pivot, float tilt, float turn, float tanH, float tanV, float d) {
    const engine::Quaternion back = engine::Quaternion::Euler({0, -turn, 0});
    const engine::Quaternion lean = engine::Quaternion::Euler({tilt, 0, 0});
    const Vector3 up = lean * Vector3::up(), forward = lean * Vector3::forward();
    Vector2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    for (const Vector3& p : points) {
        const Vector3 r = back * (p - pivot);
        const float depth = Vector3::Dot(r, forward) + d;
        const Vector2 at{r.x / (depth * tanH), Vector3::Dot(r, up) / (depth * tanV)};
        lo = {std::min(lo.x, at.x), std::min(lo.y, at.y)};
        hi = {std::max(hi.x, at.x), std::max(hi.y, at.y)};
    }
    return (hi - lo) * 0.5f;
}

float FrameDistance(const std::vector<Vector3>& points, Vector3 pivot, float tilt, float turn, float fieldOfView, float aspect,
                    const FrameGoal& goal) {
    if (points.empty()) return 0;
    const float tanV = std::tan(fieldOfView * 0.5f * engine::Mathf::Deg2Rad), tanH = tanV * aspect;
    // Within bounds all the way round, and never too near.
    float bound = 0;
    for (float t = 0; t < 360; t += kFrameTurnStep)
        bound = std::max(bound, DistanceFor(points, pivot, tilt, turn + t, tanH, tanV, goal.most, goal.nearest));
    // At the start the image spans the fill (the nearer side of the cluster looks larger, so the
    // image sits a little off the view's middle): the nearest distance at which its span is
    // within the fill, found between the bound and a distance at which each point is within it.
    auto fits = [&](float d) {
        const Vector2 span = SpanAt(points, pivot, tilt, turn, tanH, tanV, d);
        return span.x <= goal.fill.x && span.y <= goal.fill.y;
    };
    if (fits(bound)) return bound;
    float lo = bound, hi = std::max(bound, DistanceFor(points, pivot, tilt, turn, tanH, tanV, goal.fill, goal.nearest));
    for (int i = 0; i < 40 && hi - lo > 1e-4f * hi; ++i) (fits(0.5f * (lo + hi)) ? hi : lo) = 0.5f * (lo + hi);
    return hi;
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
