#include "puzzle/board_search.h"

#include <cmath>

namespace puzzle {

using engine::Vector3;

namespace {
// A slide shorter than this is no move: the block already stands at what it meets.
constexpr float kShortestSlide = 0.002f;
}  // namespace

BoardSearchModel::BoardSearchModel(const LevelData& level, const CameraView* touchableFrom)
    : sim_(level), alone_(static_cast<std::size_t>(sim_.blockCount())) {
    if (touchableFrom) camera_ = *touchableFrom;
}

Vector3 BoardSearchModel::PositionOf(const std::uint16_t* key, int id) const {
    const std::uint16_t* k = key + 3 * id;
    const Vector3 d{static_cast<float>(k[0] - kZero), static_cast<float>(k[1] - kZero), static_cast<float>(k[2] - kZero)};
    return sim_.StartPosition(id) + d / kPerUnit;
}

bool BoardSearchModel::KeyOf(int id, Vector3 at, std::uint16_t* out) const {
    const Vector3 d = (at - sim_.StartPosition(id)) * kPerUnit;
    const float c[3] = {d.x, d.y, d.z};
    for (int i = 0; i < 3; ++i) {
        const float q = std::round(c[i]) + kZero;
        if (!(q >= 0 && q < kGone)) return false;
        out[i] = static_cast<std::uint16_t>(q);
    }
    return true;
}

void BoardSearchModel::Place(const std::uint16_t* key) {
    for (int id = 0; id < sim_.blockCount(); ++id) {
        const bool present = key[3 * id] != kGone;
        sim_.Place(id, present ? PositionOf(key, id) : sim_.StartPosition(id), present);
    }
}

int BoardSearchModel::MustSlide(const std::uint16_t* key, SearchBudget& budget) {
    int h = 0;
    for (int id = 0; id < sim_.blockCount(); ++id) {
        const std::uint16_t* k = key + 3 * id;
        if (k[0] == kGone) continue;
        const std::uint64_t memo =
            static_cast<std::uint64_t>(id) << 48 | static_cast<std::uint64_t>(k[0]) << 32 | static_cast<std::uint64_t>(k[1]) << 16 | k[2];
        auto [it, added] = stoneFree_.try_emplace(memo, false);
        if (added) {
            (void)budget.Take(64);  // the map's entry; a refusal still ends the search
            std::optional<Board>& alone = alone_[static_cast<std::size_t>(id)];
            if (!alone) alone.emplace(std::vector<BoardBlock>{sim_.block(id)}, sim_.stones());
            alone->Place(0, PositionOf(key, id), true);
            for (int axis = 0; axis < kSlideAxisCount && !it->second; ++axis) it->second = alone->CanLeave(0, axis);
        }
        h += it->second ? 0 : 1;
    }
    return h;
}

void BoardSearchModel::Expand(const std::uint16_t* key, bool slides, std::vector<Move>& moves, std::vector<std::uint16_t>& children) {
    moves.clear();
    children.clear();
    Place(key);
    const int n = sim_.blockCount();
    const std::size_t w = width();
    steps_.assign(static_cast<std::size_t>(n) * kSlideAxisCount, {});
    movable_.assign(static_cast<std::size_t>(n), false);
    // Every push from rest first: where a block can leave, that leave is the only move.
    for (int id = 0; id < n; ++id) {
        if (!sim_.present(id) || (camera_ && !sim_.Touchable(id, *camera_))) continue;
        movable_[static_cast<std::size_t>(id)] = true;
        for (int axis = 0; axis < kSlideAxisCount; ++axis) {
            SlideStep<float>& step = steps_[static_cast<std::size_t>(id * kSlideAxisCount + axis)];
            step = sim_.SlideFrom(id, sim_.Position(id), sim_.Axis(id, axis), kUnlimited<float>);
            if (!step.blocked() || step.contact > kLeaveDistance) {
                moves.push_back({id, axis, true, 0, true});
                children.assign(key, key + w);
                for (int i = 0; i < 3; ++i) children[static_cast<std::size_t>(3 * id + i)] = kGone;
                return;
            }
        }
    }
    if (!slides) return;
    std::uint16_t at[3];
    for (int id = 0; id < n; ++id) {
        if (!movable_[static_cast<std::size_t>(id)]) continue;
        for (int axis = 0; axis < kSlideAxisCount; ++axis) {
            const float full = steps_[static_cast<std::size_t>(id * kSlideAxisCount + axis)].distance;
            // The full slide, then each stop a whole unit shorter.
            for (float d = full; d > kShortestSlide; d -= 1) {
                if (!KeyOf(id, sim_.Position(id) + sim_.Axis(id, axis) * d, at)) continue;
                moves.push_back({id, axis, false, d, d == full});
                children.insert(children.end(), key, key + w);
                std::copy(at, at + 3, children.end() - static_cast<std::ptrdiff_t>(w) + 3 * id);
            }
        }
    }
}

}  // namespace puzzle
