#include "play/stone_fade.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/time.h"
#include "engine/render/material.h"
#include "game/level.h"

namespace play {

using engine::Vector3;

namespace {

// The colours a stone's renderer is drawn with: "_BaseColor" when it has one, else "_Color".
const std::string& BaseColor() {
    static const std::string name = "_BaseColor";
    return name;
}
const std::string& MainColor() {
    static const std::string name = "_Color";
    return name;
}

float DrawnAlpha(engine::Material& m) { return (m.HasProperty(BaseColor()) ? m.GetColor(BaseColor()) : m.color()).a; }

// True when the segment from `a` to `b` comes within `r` of `q`.
bool SegmentNear(Vector3 a, Vector3 b, Vector3 q, float r) {
    const Vector3 d = b - a;
    const float len2 = Vector3::Dot(d, d);
    const float t = len2 > 0 ? engine::Mathf::Clamp01(Vector3::Dot(q - a, d) / len2) : 0.0f;
    const Vector3 off = a + d * t - q;
    return Vector3::Dot(off, off) <= r * r;
}

// True when the segment from `a` to `b` (both in a box's own frame) passes through that box,
// the unit cube -0.5..0.5 (the slab test over the segment's length).
bool SegmentThroughUnitBox(Vector3 a, Vector3 b) {
    // Both ends beyond one face: the usual answer, found without a division.
    for (int i = 0; i < 3; ++i)
        if ((a[i] > 0.5f && b[i] > 0.5f) || (a[i] < -0.5f && b[i] < -0.5f)) return false;
    const Vector3 d = b - a;
    float enter = 0, leave = 1;
    for (int i = 0; i < 3; ++i) {
        const float from = a[i], along = d[i];
        if (std::fabs(along) < 1e-9f) {
            if (std::fabs(from) > 0.5f) return false;
            continue;
        }
        float t0 = (-0.5f - from) / along, t1 = (0.5f - from) / along;
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    return true;
}

}  // namespace

void StoneFade::Start() {
    if (game::GameManager* gm = gameManager.get())
        gm->onLevelEnded.AddListener(engine::Callback<void()>::Bind(this, &StoneFade::LevelEnded));
}

void StoneFade::Gather() {
    gathered_ = true;
    game::GameManager* gm = gameManager.get();
    game::Level* level = gm ? gm->LevelCopy() : nullptr;
    if (!level) return;
    for (const engine::Ref<engine::Transform>& t : level->obstacles) {
        engine::Transform* stone = t.get();
        auto* r = stone ? stone->GetComponent<engine::MeshRenderer>() : nullptr;
        if (!r) continue;
        Stone s;
        s.transform = stone;
        s.renderer = r;
        s.opaqueAlpha = DrawnAlpha(*r->material());
        // Stones never move while the level is played: their boxes are read once.
        const engine::Matrix4x4 world = stone->localToWorldMatrix();
        s.toBox = stone->worldToLocalMatrix();
        s.centre = stone->position();
        // Half the sum of the box's edges bounds its half diagonal, however it is turned.
        s.radius = 0.5f * (world.MultiplyVector({1, 0, 0}).magnitude() + world.MultiplyVector({0, 1, 0}).magnitude() +
                           world.MultiplyVector({0, 0, 1}).magnitude());
        stones_.push_back(s);
    }
}

void StoneFade::LateUpdate() {
    if (!gathered_) Gather();
    if (stones_.empty()) return;
    BlockManager* blocks = blockManager.get();
    engine::Camera* c = cam.get();
    if (!ended_ && blocks && c) {
        const Vector3 eye = c->transform()->position();
        const std::uint64_t board = blocks->board().version();
        if (!decided_ || eye != decidedEye_ || board != decidedBoard_) {
            Decide(eye);
            decided_ = true;
            decidedEye_ = eye;
            decidedBoard_ = board;
            ++decisions_;
        }
    }
    Ease(engine::Time::deltaTime() / kFadeSeconds);
}

void StoneFade::Decide(Vector3 eye) {
    for (Stone& s : stones_) {
        s.hides = false;
        s.eye = s.toBox.MultiplyPoint3x4(eye);
    }
    const puzzle::Board& board = blockManager->board();
    for (int id = 0; id < board.blockCount(); ++id) {
        if (!board.present(id)) continue;
        const puzzle::BoardBlock& b = board.block(id);
        for (const puzzle::PieceData& p : b.pieces) {
            const Vector3 centre = b.position + b.rotation * p.offset;
            const Vector3 half = p.size * 0.5f;
            const Vector3 ax = b.rotation * Vector3{half.x * kPointInset, 0, 0};
            const Vector3 ay = b.rotation * Vector3{0, half.y * kPointInset, 0};
            const Vector3 az = b.rotation * Vector3{0, 0, half.z * kPointInset};
            const float reach = half.magnitude();
            for (Stone& s : stones_) {
                // A stone already known to hide something, or too far from the line of sight to
                // the piece to cover any of it, needs no closer look.
                if (s.hides || !s.transform || !SegmentNear(eye, centre, s.centre, s.radius + reach)) continue;
                // The points in the stone's frame: the centre and its three half axes, once.
                const Vector3 c = s.toBox.MultiplyPoint3x4(centre);
                const Vector3 x = s.toBox.MultiplyVector(ax), y = s.toBox.MultiplyVector(ay), z = s.toBox.MultiplyVector(az);
                s.hides = SegmentThroughUnitBox(s.eye, c);
                for (int corner = 0; corner < 8 && !s.hides; ++corner)
                    s.hides = SegmentThroughUnitBox(s.eye, c + (corner & 1 ? x : -x) + (corner & 2 ? y : -y) + (corner & 4 ? z : -z));
            }
        }
    }
}

void StoneFade::Ease(float step) {
    for (Stone& s : stones_) {
        const float goal = s.hides ? 1.0f : 0.0f;
        if (s.shown == goal) continue;
        engine::MeshRenderer* r = s.renderer.get();
        if (!r) continue;
        s.shown = s.shown < goal ? std::min(goal, s.shown + step) : std::max(goal, s.shown - step);
        // Slow at both ends; exactly the stone's own alpha at 0, so an opaque stone is drawn
        // with the opaque boxes again.
        const float eased = s.shown * s.shown * (3.0f - 2.0f * s.shown);
        const float alpha = s.opaqueAlpha + (std::min(s.opaqueAlpha, kSeeThroughAlpha) - s.opaqueAlpha) * eased;
        engine::Material* m = r->material();
        for (const std::string* name : {&BaseColor(), &MainColor()}) {
            if (!m->HasProperty(*name)) continue;
            engine::Color c = m->GetColor(*name);
            c.a = alpha;
            m->SetColor(*name, c);
        }
    }
}

}  // namespace play
