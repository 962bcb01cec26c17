#include "engine/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/render/material.h"
#include "engine/ui/canvas_group.h"

namespace engine {

// ---- eases -------------------------------------------------------------------------------

namespace {
constexpr float kPi = 3.14159265f;
constexpr float kBack = 1.70158f;

float BounceOut(float t) {
    if (t < 1 / 2.75f) return 7.5625f * t * t;
    if (t < 2 / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}
}  // namespace

float EaseValue(Ease e, float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    switch (e) {
        case Ease::Linear: return t;
        case Ease::InSine: return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine: return std::sin(t * kPi / 2);
        case Ease::InOutSine: return -0.5f * (std::cos(kPi * t) - 1);
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return -t * (t - 2);
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: {
            float u = t - 1;
            return u * u * u + 1;
        }
        case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : (t - 1) * (2 * t - 2) * (2 * t - 2) + 1;
        case Ease::InQuart: return t * t * t * t;
        case Ease::OutQuart: {
            float u = t - 1;
            return 1 - u * u * u * u;
        }
        case Ease::InOutQuart: {
            if (t < 0.5f) return 8 * t * t * t * t;
            float u = t - 1;
            return 1 - 8 * u * u * u * u;
        }
        case Ease::InQuint: return t * t * t * t * t;
        case Ease::OutQuint: {
            float u = t - 1;
            return 1 + u * u * u * u * u;
        }
        case Ease::InOutQuint: {
            if (t < 0.5f) return 16 * t * t * t * t * t;
            float u = t - 1;
            return 1 + 16 * u * u * u * u * u;
        }
        case Ease::InExpo: return std::pow(2.0f, 10 * (t - 1));
        case Ease::OutExpo: return 1 - std::pow(2.0f, -10 * t);
        case Ease::InOutExpo: return t < 0.5f ? 0.5f * std::pow(2.0f, 20 * t - 10) : 1 - 0.5f * std::pow(2.0f, -20 * t + 10);
        case Ease::InCirc: return 1 - std::sqrt(1 - t * t);
        case Ease::OutCirc: {
            float u = t - 1;
            return std::sqrt(1 - u * u);
        }
        case Ease::InOutCirc: return t < 0.5f ? 0.5f * (1 - std::sqrt(1 - 4 * t * t)) : 0.5f * (std::sqrt(-(2 * t - 3) * (2 * t - 1)) + 1);
        case Ease::InBack: return t * t * ((kBack + 1) * t - kBack);
        case Ease::OutBack: {
            float u = t - 1;
            return u * u * ((kBack + 1) * u + kBack) + 1;
        }
        case Ease::InOutBack: {
            float s = kBack * 1.525f;
            float u = t * 2;
            if (u < 1) return 0.5f * (u * u * ((s + 1) * u - s));
            u -= 2;
            return 0.5f * (u * u * ((s + 1) * u + s) + 2);
        }
        case Ease::InElastic: return -std::pow(2.0f, 10 * (t - 1)) * std::sin((t - 1.075f) * (2 * kPi) / 0.3f);
        case Ease::OutElastic: return std::pow(2.0f, -10 * t) * std::sin((t - 0.075f) * (2 * kPi) / 0.3f) + 1;
        case Ease::InOutElastic: {
            float u = t * 2;
            if (u < 1) return -0.5f * std::pow(2.0f, 10 * (u - 1)) * std::sin((u - 1.1125f) * (2 * kPi) / 0.45f);
            return std::pow(2.0f, -10 * (u - 1)) * std::sin((u - 1.1125f) * (2 * kPi) / 0.45f) * 0.5f + 1;
        }
        case Ease::InBounce: return 1 - BounceOut(1 - t);
        case Ease::OutBounce: return BounceOut(t);
        case Ease::InOutBounce: return t < 0.5f ? (1 - BounceOut(1 - 2 * t)) * 0.5f : BounceOut(2 * t - 1) * 0.5f + 0.5f;
    }
    return t;
}

// ---- tween data ----------------------------------------------------------------------------

// Records start on a cache line: the step of a move reads the first two lines only.
struct alignas(64) Tween::Data {
    enum Kind : std::uint8_t { Move, LocalMove, Scale, Rotate, LocalRotate, Fade, ColorProp, Float, Int, Vec3, ColorFn };
    // hot: line one
    // The flags the step tests first, read as one word: a tween under way (live, playing,
    // started, not new this frame) is kRunning.
    struct State {
        bool live = false, paused = false, started = false;
        // Made inside a frame, before the tween step: that frame's time was already counted
        // when the tween began, so its first step adds nothing (like a routine's wait).
        bool bornInFrame = false;
        bool operator==(const State&) const = default;
    };
    static constexpr State kRunning{true, false, true, false};
    State st;
    Kind kind = Move;
    bool unscaled = false, beyond360 = false;
    bool hasUpdate = false;  // onUpdate is set: tested every step, here beside the other flags
    Ease ease = kDefaultEase;
    LoopType loopType = LoopType::Restart;
    int loops = 1;
    float duration = 0, delay = 0;
    double elapsed = 0;
    ObjectHandle* targetCell = nullptr;  // raw view of targetHandle for the hot check
    ObjectHandle* linkCell = nullptr;
    ObjectHandle* subjectCell = nullptr;  // liveness of the object written to (SetTarget may name another)
    void* subject = nullptr;              // Transform*, CanvasGroup* or Material*
    // line two
    // World moves: the ends in the parent's space, worked out from the parent's world matrix
    // named localVersion (0: no parent; a straight world path is a straight local one while
    // that matrix holds), so a step writes the local position without a matrix product. The
    // version names one matrix of one transform, so it also tells when the parent changed.
    float ls[3]{}, le[3]{};
    std::uint64_t localVersion = 0;
    float s[4]{}, e[4]{};
    std::int32_t si = 0, ei = 0;  // int tweens keep exact ends (a float holds only 24 bits)
    // Colour tweens: the property (PropertyToID) and, once started, its place in the material.
    std::int32_t property = 0;
    std::uint32_t colorSlot = 0;
    Quaternion qs, qe;
    std::uint32_t gen = 1;
    // cold
    const Object* target = nullptr;
    // Its neighbours in the engine's lists by target and by id (kNoSlot: none), and its place
    // in creation order.
    static constexpr std::uint32_t kNoSlot = 0xffffffffu;
    struct Links {
        std::uint32_t prev = kNoSlot, next = kNoSlot;
        bool listed = false;
    };
    Links byTarget, byId;
    std::uint64_t seq = 0;
    std::shared_ptr<ObjectHandle> targetHandle, linkHandle, subjectHandle;
    // The parts most tweens never use, kept apart so the records the step walks stay small:
    // made on the first write (x), read through cx (an empty one when there is none).
    struct Extra {
        std::string id;
        std::function<float()> getF;
        std::function<void(float)> setF;
        std::function<int()> getI;
        std::function<void(int)> setI;
        std::function<Vector3()> getV;
        std::function<void(Vector3)> setV;
        std::function<engine::Color()> getC;
        std::function<void(engine::Color)> setC;
        std::function<void()> onUpdate, onComplete;
    };
    std::unique_ptr<Extra> extra;
    Extra& x() {
        if (!extra) extra = std::make_unique<Extra>();
        return *extra;
    }
    const Extra& cx() const {
        static const Extra& none = *new Extra();  // never freed: usable until the very end
        return extra ? *extra : none;
    }
};

namespace {
// The four state flags as one word, so that the step needs one compare for a tween under way
// (copied out: the browser build's standard library has no std::bit_cast).
std::uint32_t StateWord(const Tween::Data::State& s) {
    static_assert(sizeof(Tween::Data::State) == sizeof(std::uint32_t));
    std::uint32_t word;
    std::memcpy(&word, &s, sizeof word);
    return word;
}

// Tween records by slot, side by side in chunks of kChunk. A record keeps its address for its
// whole life (a callback may make tweens while the step holds the record it runs), and reaching
// one by slot is two loads.
class SlotStore {
public:
    static constexpr std::size_t kChunk = 256;
    Tween::Data& operator[](std::size_t i) { return chunks_[i / kChunk][i % kChunk]; }
    const Tween::Data& operator[](std::size_t i) const { return chunks_[i / kChunk][i % kChunk]; }
    std::size_t size() const { return size_; }
    void push_back(Tween::Data&& d) {
        if (size_ == chunks_.size() * kChunk) chunks_.push_back(std::make_unique<Tween::Data[]>(kChunk));
        (*this)[size_++] = std::move(d);
    }

private:
    std::vector<std::unique_ptr<Tween::Data[]>> chunks_;
    std::size_t size_ = 0;
};

// The first slot of each target's list: an open-addressing table keyed by the target's
// address (linear probing, deletion by shifting back), so listing and unlisting a tween
// allocate nothing once the table has grown.
class TargetHeads {
public:
    std::uint32_t* Find(const Object* key) {
        if (cells_.empty()) return nullptr;
        for (std::size_t i = Home(key);; i = (i + 1) & mask_) {
            if (cells_[i].key == key) return &cells_[i].value;
            if (!cells_[i].key) return nullptr;
        }
    }
    // The value under `key` and true when it was added (as `value`), false when already there.
    std::pair<std::uint32_t*, bool> Insert(const Object* key, std::uint32_t value) {
        if ((count_ + 1) * 4 > cells_.size() * 3) Grow();
        std::size_t i = Home(key);
        for (; cells_[i].key; i = (i + 1) & mask_)
            if (cells_[i].key == key) return {&cells_[i].value, false};
        cells_[i] = {key, value};
        ++count_;
        return {&cells_[i].value, true};
    }
    void Erase(const Object* key) {
        if (cells_.empty()) return;
        std::size_t i = Home(key);
        while (cells_[i].key != key) {
            if (!cells_[i].key) return;
            i = (i + 1) & mask_;
        }
        // Moves back each later entry of the run that may sit in the freed cell.
        for (std::size_t j = (i + 1) & mask_; cells_[j].key; j = (j + 1) & mask_) {
            const std::size_t home = Home(cells_[j].key);
            const bool between = i <= j ? (home > i && home <= j) : (home > i || home <= j);
            if (!between) {
                cells_[i] = cells_[j];
                i = j;
            }
        }
        cells_[i] = {};
        --count_;
    }
    void Clear() {
        std::fill(cells_.begin(), cells_.end(), Cell{});
        count_ = 0;
    }

private:
    struct Cell {
        const Object* key = nullptr;
        std::uint32_t value = 0;
    };
    std::size_t Home(const Object* key) const {
        return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(key) * 0x9E3779B97F4A7C15ull) >> 20) & mask_;
    }
    void Grow() {
        std::vector<Cell> old;
        old.swap(cells_);
        cells_.assign(old.empty() ? 64 : old.size() * 2, Cell{});
        mask_ = cells_.size() - 1;
        count_ = 0;
        for (const Cell& c : old)
            if (c.key) Insert(c.key, c.value);
    }
    std::vector<Cell> cells_;  // a power of two in size
    std::size_t mask_ = 0;
    std::size_t count_ = 0;
};

// The first slot of each id's list (ids are few: a plain map serves).
class IdHeads {
public:
    std::uint32_t* Find(const std::string& key) {
        auto it = map_.find(key);
        return it == map_.end() ? nullptr : &it->second;
    }
    std::pair<std::uint32_t*, bool> Insert(const std::string& key, std::uint32_t value) {
        auto [it, made] = map_.try_emplace(key, value);
        return {&it->second, made};
    }
    void Erase(const std::string& key) { map_.erase(key); }
    void Clear() { map_.clear(); }

private:
    std::unordered_map<std::string, std::uint32_t> map_;
};
}  // namespace

struct TweenEngine::Impl {
    SlotStore slots;
    std::vector<std::uint32_t> freeSlots;
    std::vector<std::uint32_t> order;     // live slots in creation order
    std::vector<std::uint32_t> incoming;  // made during Step; join the order afterwards
    // The first slot of each target's and each (non-empty) id's list, linked through the
    // records, in no order: kills and queries by target or id look at those tweens only. A
    // record leaves its lists when its slot is swept.
    TargetHeads byTarget;
    IdHeads byId;
    std::uint64_t nextSeq = 0;
    bool stepping = false;
    bool needsCompact = false;
    std::int64_t lastStepFrame = -1;  // the frame whose tween step has run

    Tween::Data* Lookup(std::uint32_t slot, std::uint32_t gen) {
        if (slot >= slots.size()) return nullptr;
        Tween::Data& d = slots[slot];
        return (d.gen == gen && d.st.live) ? &d : nullptr;
    }

    using Links = Tween::Data::Links;
    template <class Map, class Key>
    void List(Map& map, const Key& key, Links Tween::Data::*links, std::uint32_t slot) {
        auto [head, made] = map.Insert(key, slot);
        Links& l = slots[slot].*links;
        l = Links{Tween::Data::kNoSlot, made ? Tween::Data::kNoSlot : *head, true};
        if (!made) {
            (slots[*head].*links).prev = slot;
            *head = slot;
        }
    }
    template <class Map, class Key>
    void Unlist(Map& map, const Key& key, Links Tween::Data::*links, std::uint32_t slot) {
        Links& l = slots[slot].*links;
        if (!l.listed) return;
        if (l.next != Tween::Data::kNoSlot) (slots[l.next].*links).prev = l.prev;
        if (l.prev != Tween::Data::kNoSlot) {
            (slots[l.prev].*links).next = l.next;
        } else if (std::uint32_t* head = map.Find(key)) {
            if (l.next != Tween::Data::kNoSlot) *head = l.next;
            else map.Erase(key);
        }
        l = Links{};
    }
    // Calls f(slot) for each slot of the list that starts at `head`.
    template <class F>
    void Walk(std::uint32_t head, Links Tween::Data::*links, F f) const {
        for (std::uint32_t s = head; s != Tween::Data::kNoSlot; s = (slots[s].*links).next) f(s);
    }
    void ListTarget(std::uint32_t slot) {
        if (const Object* t = slots[slot].target) List(byTarget, t, &Tween::Data::byTarget, slot);
    }
    void UnlistTarget(std::uint32_t slot) { Unlist(byTarget, slots[slot].target, &Tween::Data::byTarget, slot); }
    void ListId(std::uint32_t slot) {
        const std::string& id = slots[slot].cx().id;
        if (!id.empty()) List(byId, id, &Tween::Data::byId, slot);
    }
    void UnlistId(std::uint32_t slot) {
        if (slots[slot].byId.listed) Unlist(byId, slots[slot].cx().id, &Tween::Data::byId, slot);
    }
    // Clears a swept slot for its next tween (the old handles read it as ended).
    void Free(std::uint32_t slot) {
        UnlistTarget(slot);
        UnlistId(slot);
        Tween::Data& d = slots[slot];
        std::uint32_t gen = d.gen + 1;
        d = Tween::Data{};
        d.gen = gen;
        freeSlots.push_back(slot);
    }
    // The live tweens of one list that `keep` accepts, as handles in creation order.
    template <class Keep>
    void Collect(TweenEngine* e, std::uint32_t head, Links Tween::Data::*links, Keep keep, std::vector<Tween>& out) {
        std::size_t first = out.size();
        Walk(head, links, [&](std::uint32_t slot) {
            const Tween::Data& d = slots[slot];
            if (d.st.live && keep(d)) out.push_back(Tween(e, slot, d.gen));
        });
        std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                  [this](const Tween& a, const Tween& b) { return slots[a.slot_].seq < slots[b.slot_].seq; });
    }
};

namespace {

inline bool Dead(const ObjectHandle* cell) { return cell && !cell->object; }

// The values between a and b at t, built in registers (filling an array and reading it back
// as a vector stalls every step on the store).
Vector3 Lerp3(const float* a, const float* b, float t) {
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}
engine::Color Lerp4(const float* a, const float* b, float t) {
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t, a[3] + (b[3] - a[3]) * t};
}

// A world move's ends in the space of `parent` (the mover's parent now; null: a root), and
// the version of the parent's matrix they were worked out from.
void LocalEnds(Tween::Data& d, const Transform* parent) {
    if (!parent) {
        std::copy(d.s, d.s + 3, d.ls);
        std::copy(d.e, d.e + 3, d.le);
        d.localVersion = 0;
        return;
    }
    const Matrix4x4 toLocal = parent->worldToLocalMatrix();
    const Vector3 a = toLocal.MultiplyPoint3x4({d.s[0], d.s[1], d.s[2]});
    const Vector3 b = toLocal.MultiplyPoint3x4({d.e[0], d.e[1], d.e[2]});
    d.ls[0] = a.x;
    d.ls[1] = a.y;
    d.ls[2] = a.z;
    d.le[0] = b.x;
    d.le[1] = b.y;
    d.le[2] = b.z;
    d.localVersion = parent->worldVersion();
}

void Read(Tween::Data& d) {
    switch (d.kind) {
        case Tween::Data::Move: {
            auto* tr = static_cast<Transform*>(d.subject);
            Vector3 v = tr->position();
            d.s[0] = v.x;
            d.s[1] = v.y;
            d.s[2] = v.z;
            LocalEnds(d, tr->parent());
            break;
        }
        case Tween::Data::LocalMove: {
            Vector3 v = static_cast<Transform*>(d.subject)->localPosition();
            d.s[0] = v.x;
            d.s[1] = v.y;
            d.s[2] = v.z;
            break;
        }
        case Tween::Data::Scale: {
            Vector3 v = static_cast<Transform*>(d.subject)->localScale();
            d.s[0] = v.x;
            d.s[1] = v.y;
            d.s[2] = v.z;
            break;
        }
        case Tween::Data::Rotate: d.qs = static_cast<Transform*>(d.subject)->rotation(); break;
        case Tween::Data::LocalRotate: {
            Transform* t = static_cast<Transform*>(d.subject);
            d.qs = t->localRotation();
            Vector3 v = t->localEulerAngles();
            d.s[0] = v.x;
            d.s[1] = v.y;
            d.s[2] = v.z;
            break;
        }
        case Tween::Data::Fade: d.s[0] = static_cast<CanvasGroup*>(d.subject)->alpha(); break;
        case Tween::Data::ColorProp: {
            auto* m = static_cast<Material*>(d.subject);
            d.colorSlot = static_cast<std::uint32_t>(m->ColorSlot(PropertyName(d.property)));
            engine::Color c = m->ColorAt(d.colorSlot);
            d.s[0] = c.r;
            d.s[1] = c.g;
            d.s[2] = c.b;
            d.s[3] = c.a;
            break;
        }
        case Tween::Data::Float: d.s[0] = d.cx().getF(); break;
        case Tween::Data::Int: d.si = d.cx().getI(); break;
        case Tween::Data::Vec3: {
            Vector3 v = d.cx().getV();
            d.s[0] = v.x;
            d.s[1] = v.y;
            d.s[2] = v.z;
            break;
        }
        case Tween::Data::ColorFn: {
            engine::Color c = d.cx().getC();
            d.s[0] = c.r;
            d.s[1] = c.g;
            d.s[2] = c.b;
            d.s[3] = c.a;
            break;
        }
    }
}

void Apply(Tween::Data& d, float t) {
    switch (d.kind) {
        case Tween::Data::Move: {
            auto* tr = static_cast<Transform*>(d.subject);
            // A root's world position is its local one: no matrix to invert.
            if (tr->parent()) tr->SetPosition(Lerp3(d.s, d.e, t));
            else tr->SetLocalPosition(Lerp3(d.s, d.e, t));
            break;
        }
        case Tween::Data::LocalMove: static_cast<Transform*>(d.subject)->SetLocalPosition(Lerp3(d.s, d.e, t)); break;
        case Tween::Data::Scale: static_cast<Transform*>(d.subject)->SetLocalScale(Lerp3(d.s, d.e, t)); break;
        case Tween::Data::Rotate: static_cast<Transform*>(d.subject)->SetRotation(Quaternion::SlerpUnclamped(d.qs, d.qe, t)); break;
        case Tween::Data::LocalRotate:
            if (d.beyond360) {
                Vector3 v = Lerp3(d.s, d.e, t);
                static_cast<Transform*>(d.subject)->SetLocalRotation(Quaternion::Euler(v.x, v.y, v.z));
            } else {
                static_cast<Transform*>(d.subject)->SetLocalRotation(Quaternion::SlerpUnclamped(d.qs, d.qe, t));
            }
            break;
        case Tween::Data::Fade: static_cast<CanvasGroup*>(d.subject)->SetAlpha(d.s[0] + (d.e[0] - d.s[0]) * t); break;
        case Tween::Data::ColorProp: static_cast<Material*>(d.subject)->SetColorAt(d.colorSlot, Lerp4(d.s, d.e, t)); break;
        case Tween::Data::Float: d.cx().setF(d.s[0] + (d.e[0] - d.s[0]) * t); break;
        case Tween::Data::Int:
            d.cx().setI(static_cast<int>(std::lround(static_cast<double>(d.si) + (static_cast<double>(d.ei) - d.si) * t)));
            break;
        case Tween::Data::Vec3: d.cx().setV(Lerp3(d.s, d.e, t)); break;
        case Tween::Data::ColorFn: d.cx().setC(Lerp4(d.s, d.e, t)); break;
    }
}

// Seconds compare with a small tolerance so a 0.5 s tween ends on the 30th 1/60 s frame.
constexpr double kTimeTolerance = 1e-6;

}  // namespace

Tween::Data* Tween::data() const { return engine_ ? engine_->impl_->Lookup(slot_, gen_) : nullptr; }

Tween& Tween::SetEase(Ease e) {
    if (auto* d = data()) d->ease = e;
    return *this;
}
Tween& Tween::SetDelay(float s) {
    if (auto* d = data()) d->delay = s > 0 ? s : 0;
    return *this;
}
Tween& Tween::SetLoops(int loops, LoopType type) {
    if (auto* d = data()) {
        d->loops = loops == 0 ? 1 : loops;
        d->loopType = type;
    }
    return *this;
}
Tween& Tween::SetId(std::string id) {
    if (auto* d = data()) {
        engine_->impl_->UnlistId(slot_);
        d->x().id = std::move(id);
        engine_->impl_->ListId(slot_);
    }
    return *this;
}
Tween& Tween::SetUpdate(bool unscaled) {
    if (auto* d = data()) d->unscaled = unscaled;
    return *this;
}
Tween& Tween::SetTarget(Object* target) {
    if (auto* d = data()) {
        engine_->impl_->UnlistTarget(slot_);
        d->target = target;
        d->targetHandle = target ? target->Handle() : nullptr;
        d->targetCell = d->targetHandle.get();
        engine_->impl_->ListTarget(slot_);
    }
    return *this;
}
Tween& Tween::SetLink(Object* owner) {
    if (auto* d = data()) {
        d->linkHandle = owner ? owner->Handle() : nullptr;
        d->linkCell = d->linkHandle.get();
    }
    return *this;
}
Tween& Tween::OnUpdate(std::function<void()> f) {
    if (auto* d = data()) {
        d->x().onUpdate = std::move(f);
        d->hasUpdate = static_cast<bool>(d->cx().onUpdate);
    }
    return *this;
}
Tween& Tween::OnComplete(std::function<void()> f) {
    if (auto* d = data()) d->x().onComplete = std::move(f);
    return *this;
}

bool Tween::IsActive() const { return data() != nullptr; }
bool Tween::IsPlaying() const {
    auto* d = data();
    return d && !d->st.paused;
}
void Tween::Pause() {
    if (auto* d = data()) d->st.paused = true;
}
void Tween::Play() {
    if (auto* d = data()) d->st.paused = false;
}
float Tween::Duration() const {
    auto* d = data();
    return d ? d->duration : 0.0f;
}
float Tween::Elapsed() const {
    auto* d = data();
    return d ? static_cast<float>(d->elapsed) : 0.0f;
}
const std::string& Tween::Id() const {
    static const std::string none;
    auto* d = data();
    return d ? d->cx().id : none;
}

void Tween::Kill(bool complete) {
    Data* d = data();
    if (!d) return;
    if (complete && !Dead(d->subjectCell) && !Dead(d->targetCell) && !Dead(d->linkCell)) {
        if (!d->st.started) {
            Read(*d);
            d->st.started = true;
        }
        bool backAtStart = d->loopType == LoopType::Yoyo && d->loops > 0 && d->loops % 2 == 0;
        Apply(*d, EaseValue(d->ease, backAtStart ? 0.0f : 1.0f));
        d->st.live = false;
        engine_->impl_->needsCompact = true;
        if (d->cx().onComplete) {
            auto cb = d->cx().onComplete;
            cb();
        }
        return;
    }
    d->st.live = false;
    engine_->impl_->needsCompact = true;
}

// ---- engine ------------------------------------------------------------------------------

TweenEngine::TweenEngine() : impl_(std::make_unique<Impl>()) {}
TweenEngine::~TweenEngine() = default;

namespace {
Tween::Data Base(Tween::Data::Kind k, float duration) {
    Tween::Data d;
    d.kind = k;
    d.duration = duration > 0 ? duration : 0;
    return d;
}
void SetEnd3(Tween::Data& d, Vector3 v) {
    d.e[0] = v.x;
    d.e[1] = v.y;
    d.e[2] = v.z;
}
void SetEnd4(Tween::Data& d, engine::Color c) {
    d.e[0] = c.r;
    d.e[1] = c.g;
    d.e[2] = c.b;
    d.e[3] = c.a;
}
}  // namespace

Tween TweenEngine::Make(Tween::Data&& nd) {
    Impl& m = *impl_;
    std::uint32_t slot;
    if (!m.freeSlots.empty()) {
        slot = m.freeSlots.back();
        m.freeSlots.pop_back();
        std::uint32_t gen = m.slots[slot].gen;
        m.slots[slot] = std::move(nd);
        m.slots[slot].gen = gen;
    } else {
        slot = static_cast<std::uint32_t>(m.slots.size());
        m.slots.push_back(std::move(nd));
    }
    Tween::Data& d = m.slots[slot];
    d.st.live = true;
    d.seq = m.nextSeq++;
    if (Engine::HasCurrent()) {
        Engine& e = Engine::Current();
        d.st.bornInFrame = e.inFrame() && !m.stepping && m.lastStepFrame != e.clock().frameCount;
    }
    (m.stepping ? m.incoming : m.order).push_back(slot);
    Tween t(this, slot, d.gen);
    if (d.target) {
        // The target made with the tween is the object it writes to; SetTarget may change the
        // target later, so the written object keeps its own liveness check.
        d.subjectHandle = d.target->Handle();
        d.subjectCell = d.subjectHandle.get();
        t.SetTarget(const_cast<Object*>(d.target));
    }
    return t;
}

Tween TweenEngine::Move(Transform* t, Vector3 end, float duration) {
    auto d = Base(Tween::Data::Move, duration);
    d.subject = t;
    d.target = t;
    SetEnd3(d, end);
    return Make(std::move(d));
}
Tween TweenEngine::LocalMove(Transform* t, Vector3 end, float duration) {
    auto d = Base(Tween::Data::LocalMove, duration);
    d.subject = t;
    d.target = t;
    SetEnd3(d, end);
    return Make(std::move(d));
}
Tween TweenEngine::Scale(Transform* t, Vector3 end, float duration) {
    auto d = Base(Tween::Data::Scale, duration);
    d.subject = t;
    d.target = t;
    SetEnd3(d, end);
    return Make(std::move(d));
}
Tween TweenEngine::Rotate(Transform* t, Quaternion end, float duration) {
    auto d = Base(Tween::Data::Rotate, duration);
    d.subject = t;
    d.target = t;
    d.qe = end;
    return Make(std::move(d));
}
Tween TweenEngine::LocalRotate(Transform* t, Vector3 endEuler, float duration, RotateMode mode) {
    auto d = Base(Tween::Data::LocalRotate, duration);
    d.subject = t;
    d.target = t;
    SetEnd3(d, endEuler);
    d.qe = Quaternion::Euler(endEuler);
    d.beyond360 = mode == RotateMode::FastBeyond360;
    return Make(std::move(d));
}
Tween TweenEngine::Fade(CanvasGroup* g, float end, float duration) {
    auto d = Base(Tween::Data::Fade, duration);
    d.subject = g;
    d.target = g;
    d.e[0] = end;
    return Make(std::move(d));
}
Tween TweenEngine::Color(Material* mat, engine::Color end, const std::string& property, float duration) {
    auto d = Base(Tween::Data::ColorProp, duration);
    d.subject = mat;
    d.target = mat;
    d.property = PropertyToID(property);
    SetEnd4(d, end);
    return Make(std::move(d));
}
Tween TweenEngine::To(std::function<float()> get, std::function<void(float)> set, float end, float duration) {
    auto d = Base(Tween::Data::Float, duration);
    d.x().getF = std::move(get);
    d.x().setF = std::move(set);
    d.e[0] = end;
    return Make(std::move(d));
}
Tween TweenEngine::To(std::function<int()> get, std::function<void(int)> set, int end, float duration) {
    auto d = Base(Tween::Data::Int, duration);
    d.x().getI = std::move(get);
    d.x().setI = std::move(set);
    d.ei = end;
    return Make(std::move(d));
}
Tween TweenEngine::To(std::function<Vector3()> get, std::function<void(Vector3)> set, Vector3 end, float duration) {
    auto d = Base(Tween::Data::Vec3, duration);
    d.x().getV = std::move(get);
    d.x().setV = std::move(set);
    SetEnd3(d, end);
    return Make(std::move(d));
}
Tween TweenEngine::To(std::function<engine::Color()> get, std::function<void(engine::Color)> set, engine::Color end, float duration) {
    auto d = Base(Tween::Data::ColorFn, duration);
    d.x().getC = std::move(get);
    d.x().setC = std::move(set);
    SetEnd4(d, end);
    return Make(std::move(d));
}

namespace {
// Kills `found` (handles in creation order); the ones a callback of an earlier kill has ended
// meanwhile are passed over.
int KillEach(const std::vector<Tween>& found, bool complete) {
    int n = 0;
    for (Tween t : found)
        if (t.IsActive()) {
            t.Kill(complete);
            ++n;
        }
    return n;
}
}  // namespace

int TweenEngine::Kill(const Object* target, bool complete) {
    if (!target) return 0;
    const std::uint32_t* head = impl_->byTarget.Find(target);
    if (!head) return 0;
    auto mine = [target](const Tween::Data& d) { return d.target == target && !Dead(d.targetCell); };
    if (!complete) {
        // Nothing runs while these end, so the list stays as it is.
        int n = 0;
        impl_->Walk(*head, &Tween::Data::byTarget, [&](std::uint32_t slot) {
            Tween::Data& d = impl_->slots[slot];
            if (d.st.live && mine(d)) {
                d.st.live = false;
                ++n;
            }
        });
        if (n) impl_->needsCompact = true;
        return n;
    }
    // Completion callbacks may make or end tweens: they run on the handles found first.
    std::vector<Tween> found;
    impl_->Collect(this, *head, &Tween::Data::byTarget, mine, found);
    return KillEach(found, complete);
}

int TweenEngine::Kill(const std::string& id, bool complete) {
    std::vector<Tween> found;
    if (id.empty()) {
        // Tweens without an id are listed nowhere: the empty id matches them all.
        for (auto* list : {&impl_->order, &impl_->incoming})
            for (std::uint32_t slot : *list) {
                const Tween::Data& d = impl_->slots[slot];
                if (d.st.live && d.cx().id.empty()) found.push_back(Tween(this, slot, d.gen));
            }
    } else {
        const std::uint32_t* head = impl_->byId.Find(id);
        if (!head) return 0;
        impl_->Collect(
            this, *head, &Tween::Data::byId, [](const Tween::Data&) { return true; }, found);
    }
    return KillEach(found, complete);
}

void TweenEngine::KillAll() {
    for (std::size_t i = 0; i < impl_->slots.size(); ++i) impl_->slots[i].st.live = false;
    impl_->needsCompact = true;
    if (!impl_->stepping) {
        impl_->order.clear();
        impl_->incoming.clear();
        impl_->freeSlots.clear();
        impl_->byTarget.Clear();
        impl_->byId.Clear();
        for (std::uint32_t i = 0; i < impl_->slots.size(); ++i) {
            Tween::Data& d = impl_->slots[i];
            std::uint32_t gen = d.gen + 1;
            d = Tween::Data{};
            d.gen = gen;
            impl_->freeSlots.push_back(i);
        }
        std::reverse(impl_->freeSlots.begin(), impl_->freeSlots.end());
    }
}

bool TweenEngine::IsTweening(const Object* target) const {
    if (!target) return false;
    const std::uint32_t* head = impl_->byTarget.Find(target);
    if (!head) return false;
    for (std::uint32_t s = *head; s != Tween::Data::kNoSlot; s = impl_->slots[s].byTarget.next) {
        const Tween::Data& d = impl_->slots[s];
        if (d.st.live && d.target == target && !Dead(d.targetCell)) return true;
    }
    return false;
}

bool TweenEngine::IsTweening(const std::string& id) const {
    if (id.empty()) {
        for (auto* list : {&impl_->order, &impl_->incoming})
            for (std::uint32_t slot : *list)
                if (impl_->slots[slot].st.live && impl_->slots[slot].cx().id.empty()) return true;
        return false;
    }
    const std::uint32_t* head = impl_->byId.Find(id);
    if (!head) return false;
    for (std::uint32_t s = *head; s != Tween::Data::kNoSlot; s = impl_->slots[s].byId.next)
        if (impl_->slots[s].st.live) return true;
    return false;
}

int TweenEngine::ActiveCount() const {
    int n = 0;
    for (auto* list : {&impl_->order, &impl_->incoming})
        for (std::uint32_t slot : *list) n += impl_->slots[slot].st.live;
    return n;
}

std::vector<Tween> TweenEngine::TweensOf(const Object* target) const {
    std::vector<Tween> out;
    if (!target) return out;
    const std::uint32_t* head = impl_->byTarget.Find(target);
    if (!head) return out;
    impl_->Collect(
        const_cast<TweenEngine*>(this), *head, &Tween::Data::byTarget,
        [target](const Tween::Data& d) { return d.target == target && !Dead(d.targetCell); }, out);
    return out;
}

void TweenEngine::Step(double scaledDelta, double unscaledDelta) {
    Impl& m = *impl_;
    m.stepping = true;
    if (Engine::HasCurrent()) m.lastStepFrame = Engine::Current().clock().frameCount;
    const std::size_t n = m.order.size();
    // The records lie in order, but what they point at (liveness cells, transforms) is spread
    // over the heap: ask for a later tween's while this one steps.
    constexpr std::size_t kAhead = 16;
    for (std::size_t i = 0; i < n; ++i) {
        if (i + kAhead < n) {
            const Tween::Data& later = m.slots[m.order[i + kAhead]];
            __builtin_prefetch(later.subjectCell);
            if (later.kind <= Tween::Data::LocalRotate) static_cast<const Transform*>(later.subject)->Prefetch();
        }
        std::uint32_t slot = m.order[i];
        Tween::Data& d = m.slots[slot];
        // One compare for a tween under way; the rest only for the ones that are not.
        const bool running = StateWord(d.st) == StateWord(Tween::Data::kRunning);
        if (!running && !d.st.live) continue;
        if (Dead(d.targetCell) || Dead(d.linkCell) || (d.subjectCell != d.targetCell && Dead(d.subjectCell))) {
            d.st.live = false;
            m.needsCompact = true;
            continue;
        }
        if (!running) {
            if (d.st.paused) continue;
            if (d.st.bornInFrame) {
                d.st.bornInFrame = false;
                continue;
            }
        }
        d.elapsed += d.unscaled ? unscaledDelta : scaledDelta;
        double pos = d.elapsed - d.delay;
        if (!running) {
            if (pos < -kTimeTolerance) continue;
            if (!d.st.started) {
                d.st.started = true;
                Read(d);
                if (!d.st.live) continue;
            }
        }
        pos = pos < 0 ? 0 : pos;  // within the tolerance of the start
        const double dur = d.duration;
        const bool forever = d.loops < 0;
        const double total = forever ? INFINITY : dur * d.loops;
        if (!forever && pos + kTimeTolerance >= total) {
            bool backAtStart = d.loopType == LoopType::Yoyo && d.loops % 2 == 0;
            Apply(d, EaseValue(d.ease, backAtStart ? 0.0f : 1.0f));
            d.st.live = false;
            m.needsCompact = true;
            if (d.cx().onUpdate) d.cx().onUpdate();
            if (d.cx().onComplete) d.cx().onComplete();
            continue;
        }
        // The run under way is the whole part of q = pos / dur (q >= 0, so truncation is the
        // floor while it fits); in the first run there is no floor to take.
        const double q = dur > 0 ? pos / dur : 0;
        const long long run = q < 1 ? 0 : q < 4e18 ? static_cast<long long>(q) : static_cast<long long>(std::floor(q));
        // The fraction into the run: q's own fraction (exact subtraction; q is within a double
        // rounding of pos / dur, far below what the float value can show).
        float f = dur > 0 ? static_cast<float>(q - static_cast<double>(run)) : 1.0f;
        // A yoyo's odd runs go backwards. Which runs those are is different for every tween, so
        // the turn is arithmetic, not a branch the processor would guess wrong half the time:
        // |back - f| is f, or exactly 1 - f (f is within 0..1).
        const float back = static_cast<float>(d.loopType == LoopType::Yoyo && (run & 1));
        f = std::fabs(back - f);
        // The default ease (most tweens keep it) inline: f is within 0..1 here.
        const float eased = d.ease == kDefaultEase ? -f * (f - 2) : EaseValue(d.ease, f);
        // Apply's move, inline: the commonest tween of all.
        if (d.kind == Tween::Data::Move) {
            auto* tr = static_cast<Transform*>(d.subject);
            const Transform* p = tr->parent();
            if ((p ? p->worldVersion() : 0) != d.localVersion) LocalEnds(d, p);
            tr->SetLocalPosition(Lerp3(d.ls, d.le, eased));
        } else {
            Apply(d, eased);
        }
        if (d.hasUpdate && d.cx().onUpdate) d.cx().onUpdate();
    }
    m.stepping = false;
    if (!m.incoming.empty()) {
        m.order.insert(m.order.end(), m.incoming.begin(), m.incoming.end());
        m.incoming.clear();
    }
    if (m.needsCompact) {
        m.needsCompact = false;
        std::size_t w = 0;
        for (std::size_t r = 0; r < m.order.size(); ++r) {
            std::uint32_t slot = m.order[r];
            Tween::Data& d = m.slots[slot];
            if (d.st.live) m.order[w++] = slot;
            else m.Free(slot);
        }
        m.order.resize(w);
    }
}

// ---- facade ------------------------------------------------------------------------------

namespace Tweens {
static TweenEngine& E() { return Engine::Current().tweens(); }
Tween Move(Transform* t, Vector3 end, float d) { return E().Move(t, end, d); }
Tween LocalMove(Transform* t, Vector3 end, float d) { return E().LocalMove(t, end, d); }
Tween Scale(Transform* t, Vector3 end, float d) { return E().Scale(t, end, d); }
Tween Scale(Transform* t, float end, float d) { return E().Scale(t, {end, end, end}, d); }
Tween Rotate(Transform* t, Vector3 endEuler, float d) { return E().Rotate(t, Quaternion::Euler(endEuler), d); }
Tween Rotate(Transform* t, Quaternion end, float d) { return E().Rotate(t, end, d); }
Tween LocalRotate(Transform* t, Vector3 endEuler, float d, RotateMode mode) { return E().LocalRotate(t, endEuler, d, mode); }
Tween Fade(CanvasGroup* g, float end, float d) { return E().Fade(g, end, d); }
Tween Color(Material* m, engine::Color end, const std::string& property, float d) { return E().Color(m, end, property, d); }
Tween To(std::function<float()> g, std::function<void(float)> s, float end, float d) { return E().To(std::move(g), std::move(s), end, d); }
Tween To(std::function<int()> g, std::function<void(int)> s, int end, float d) { return E().To(std::move(g), std::move(s), end, d); }
Tween To(std::function<Vector3()> g, std::function<void(Vector3)> s, Vector3 end, float d) {
    return E().To(std::move(g), std::move(s), end, d);
}
int Kill(const Object* target, bool complete) { return E().Kill(target, complete); }
int Kill(const std::string& id, bool complete) { return E().Kill(id, complete); }
bool IsTweening(const Object* target) { return E().IsTweening(target); }
bool IsTweening(const std::string& id) { return E().IsTweening(id); }
int ActiveCount() { return E().ActiveCount(); }
}  // namespace Tweens

}  // namespace engine
