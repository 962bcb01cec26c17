#include "puzzle/board_search.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace puzzle {

using engine::Vector3;

namespace {

// A slide shorter than this is no move: the block already stands at what it meets.
constexpr float kShortestSlide = 0.002f;
// A stop short of the full slide that moves the block less than this is not searched: it only
// takes up the gap a block keeps from its neighbours (pieces 0.98 wide leave 0.02), where the
// block neither opens a lane nor closes one.
constexpr float kShortestStop = 0.05f;

// Blocks that stand in for each other: the same pieces, turned the same way.
bool SameShape(const BoardBlock& a, const BoardBlock& b) {
    if (!(a.euler == b.euler) || a.pieces.size() != b.pieces.size()) return false;
    for (std::size_t i = 0; i < a.pieces.size(); ++i)
        if (!(a.pieces[i].offset == b.pieces[i].offset) || !(a.pieces[i].size == b.pieces[i].size)) return false;
    return true;
}

}  // namespace

BoardSearchModel::BoardSearchModel(const LevelData& level, const CameraView* touchableFrom) : sim_(level) {
    if (touchableFrom) camera_ = *touchableFrom;
    const int n = sim_.blockCount();
    if (n > 0) origin_ = sim_.StartPosition(0);
    // Steps fine enough to tell a stop gap apart, coarse enough that every start fits in a key.
    float reach = 0;
    for (int id = 0; id < n; ++id) {
        const Vector3 d = sim_.StartPosition(id) - origin_;
        reach = std::max({reach, std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)});
    }
    while (perUnit_ > 1 && (reach + kLeaveDistance) * perUnit_ >= kZero - 1) perUnit_ /= 2;
    // Slots grouped by shape, in the level's order within a shape.
    std::vector<bool> placed(static_cast<std::size_t>(n), false);
    for (int id = 0; id < n; ++id) {
        if (placed[static_cast<std::size_t>(id)]) continue;
        const int shape = static_cast<int>(shapeRuns_.size());
        shapeRuns_.push_back({static_cast<int>(slotBlock_.size()), 0});
        for (int other = id; other < n; ++other)
            if (!placed[static_cast<std::size_t>(other)] && SameShape(sim_.block(id), sim_.block(other))) {
                placed[static_cast<std::size_t>(other)] = true;
                slotBlock_.push_back(other);
                slotShape_.push_back(shape);
            }
        shapeRuns_.back().second = static_cast<int>(slotBlock_.size());
    }
    alone_.resize(shapeRuns_.size());
}

std::vector<std::uint16_t> BoardSearchModel::Start() const {
    std::vector<std::uint16_t> key(width(), kGone);
    for (std::size_t j = 0; j < slotBlock_.size(); ++j) (void)KeyOf(sim_.StartPosition(slotBlock_[j]), key.data() + 3 * j);
    Canonical(key.data());
    return key;
}

void BoardSearchModel::Canonical(std::uint16_t* key) const {
    // An insertion sort of each run's triples (runs are short, and mostly sorted already).
    auto less = [key](int a, int b) { return std::lexicographical_compare(key + 3 * a, key + 3 * a + 3, key + 3 * b, key + 3 * b + 3); };
    for (const auto& [f, e] : shapeRuns_)
        for (int i = f + 1; i < e; ++i)
            for (int j = i; j > f && less(j, j - 1); --j) std::swap_ranges(key + 3 * j, key + 3 * j + 3, key + 3 * (j - 1));
}

Vector3 BoardSearchModel::PositionOf(const std::uint16_t* key, int slot) const {
    const std::uint16_t* k = key + 3 * slot;
    const Vector3 d{static_cast<float>(k[0] - kZero), static_cast<float>(k[1] - kZero), static_cast<float>(k[2] - kZero)};
    return origin_ + d / perUnit_;
}

bool BoardSearchModel::KeyOf(Vector3 at, std::uint16_t* out) const {
    const Vector3 d = (at - origin_) * perUnit_;
    const float c[3] = {d.x, d.y, d.z};
    for (int i = 0; i < 3; ++i) {
        const float q = std::round(c[i]) + kZero;
        if (!(q >= 0 && q < kGone)) return false;
        out[i] = static_cast<std::uint16_t>(q);
    }
    return true;
}

void BoardSearchModel::Place(const std::uint16_t* key) {
    for (std::size_t j = 0; j < slotBlock_.size(); ++j) {
        const int id = slotBlock_[j];
        const bool present = key[3 * j] != kGone;
        sim_.Place(id, present ? PositionOf(key, static_cast<int>(j)) : sim_.StartPosition(id), present);
    }
}

int BoardSearchModel::MustSlide(const std::uint16_t* key, SearchBudget& budget) {
    int h = 0;
    for (std::size_t j = 0; j < slotBlock_.size(); ++j) {
        const std::uint16_t* k = key + 3 * j;
        if (k[0] == kGone) continue;
        const int shape = slotShape_[j];
        const std::uint64_t memo = static_cast<std::uint64_t>(shape) << 48 | static_cast<std::uint64_t>(k[0]) << 32 |
                                   static_cast<std::uint64_t>(k[1]) << 16 | k[2];
        auto [it, added] = stoneFree_.try_emplace(memo, false);
        if (added) {
            (void)budget.Take(64);  // the map's entry; a refusal still ends the search
            std::optional<Board>& alone = alone_[static_cast<std::size_t>(shape)];
            if (!alone) alone.emplace(std::vector<BoardBlock>{sim_.block(slotBlock_[j])}, sim_.stones());
            alone->Place(0, PositionOf(key, static_cast<int>(j)), true);
            for (int axis = 0; axis < kSlideAxisCount && !it->second; ++axis) it->second = alone->CanLeave(0, axis);
        }
        h += it->second ? 0 : 1;
    }
    return h;
}

void BoardSearchModel::Expand(const std::uint16_t* key, bool slides, std::vector<BoardStep>& moves, std::vector<std::uint16_t>& children) {
    moves.clear();
    children.clear();
    Place(key);
    const std::size_t slots = slotBlock_.size(), w = width();
    steps_.assign(slots * kSlideAxisCount, {});
    movable_.assign(slots, false);
    auto from = [&](std::size_t j) { return std::array<std::uint16_t, 3>{key[3 * j], key[3 * j + 1], key[3 * j + 2]}; };
    // Every push from rest first: where a block can leave, that leave is the only move.
    for (std::size_t j = 0; j < slots; ++j) {
        const int id = slotBlock_[j];
        if (!sim_.present(id) || (camera_ && !sim_.Touchable(id, *camera_))) continue;
        movable_[j] = true;
        for (int axis = 0; axis < kSlideAxisCount; ++axis) {
            SlideStep<float>& step = steps_[j * kSlideAxisCount + static_cast<std::size_t>(axis)];
            step = sim_.SlideFrom(id, sim_.Position(id), sim_.Axis(id, axis), kUnlimited<float>);
            if (!step.blocked() || step.contact > kLeaveDistance) {
                moves.push_back({{id, axis, true, 0, true}, from(j)});
                children.assign(key, key + w);
                std::fill(children.begin() + static_cast<std::ptrdiff_t>(3 * j), children.begin() + static_cast<std::ptrdiff_t>(3 * j + 3),
                          kGone);
                Canonical(children.data());
                return;
            }
        }
    }
    if (!slides) return;
    for (std::size_t j = 0; j < slots; ++j) {
        if (!movable_[j]) continue;
        const int id = slotBlock_[j];
        for (int axis = 0; axis < kSlideAxisCount; ++axis) {
            const float full = steps_[j * kSlideAxisCount + static_cast<std::size_t>(axis)].distance;
            // The full slide, then each stop a whole unit shorter.
            for (float d = full; d > (d == full ? kShortestSlide : kShortestStop); d -= 1) {
                child_.assign(key, key + w);
                if (!KeyOf(sim_.Position(id) + sim_.Axis(id, axis) * d, child_.data() + 3 * j)) continue;
                Canonical(child_.data());
                moves.push_back({{id, axis, false, d, d == full}, from(j)});
                children.insert(children.end(), child_.begin(), child_.end());
            }
        }
    }
}

std::vector<puzzle::Move> BoardSearchModel::ToMoves(const std::vector<BoardStep>& path) const {
    // The search named a block by the slot it stood in; on the level's own board the block to
    // move is the one of that shape standing (nearest) where the slot's block stood.
    Board board(sim_);
    for (int id = 0; id < board.blockCount(); ++id) board.Place(id, sim_.StartPosition(id), true);
    std::vector<int> shapeOf(slotBlock_.size());
    for (std::size_t j = 0; j < slotBlock_.size(); ++j) shapeOf[static_cast<std::size_t>(slotBlock_[j])] = slotShape_[j];
    std::vector<puzzle::Move> out;
    for (const BoardStep& step : path) {
        const Vector3 at = origin_ + Vector3{static_cast<float>(step.from[0] - kZero), static_cast<float>(step.from[1] - kZero),
                                             static_cast<float>(step.from[2] - kZero)} /
                                         perUnit_;
        const int shape = shapeOf[static_cast<std::size_t>(step.move.block)];
        int best = -1;
        float nearest = std::numeric_limits<float>::infinity();
        for (int id = 0; id < board.blockCount(); ++id) {
            if (!board.present(id) || shapeOf[static_cast<std::size_t>(id)] != shape) continue;
            const float d = (board.Position(id) - at).sqrMagnitude();
            if (d < nearest) {
                nearest = d;
                best = id;
            }
        }
        puzzle::Move m = step.move;
        m.block = best;
        out.push_back(m);
        if (best < 0 || !board.Apply(m).applied) break;  // the replay that follows tells what went wrong
    }
    return out;
}

}  // namespace puzzle
