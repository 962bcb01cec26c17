#include "engine/render/part_join.h"

#include <cmath>

namespace engine {

namespace {
float Get(const Vector3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }
void Add(Vector3& v, int axis, float d) { (axis == 0 ? v.x : (axis == 1 ? v.y : v.z)) += d; }
}  // namespace

std::vector<JoinedPart> JoinParts(const std::vector<BoxPart>& parts, float gap) {
    std::vector<JoinedPart> out;
    JoinParts(parts, out, gap);
    return out;
}

void JoinParts(const std::vector<BoxPart>& parts, std::vector<JoinedPart>& out, float gap) {
    out.clear();
    for (const BoxPart& p : parts) out.push_back({p, 0, 0});
    if (parts.size() < 2) return;
    // The box across each joined face: neighbour[i * 6 + face].
    // (Kept per thread: a renderer joins every mesh's parts every frame without allocating.)
    thread_local std::vector<std::size_t> neighbour;
    neighbour.assign(parts.size() * 6, parts.size());
    const float cover = 1e-3f;  // slack for the covering test
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const BoxPart& a = parts[i];
        for (int axis = 0; axis < 3; ++axis) {
            for (bool positive : {true, false}) {
                const float s = positive ? 1.0f : -1.0f;
                const float face = Get(a.offset, axis) + s * std::fabs(Get(a.size, axis)) * 0.5f;
                for (std::size_t j = 0; j < parts.size(); ++j) {
                    if (j == i) continue;
                    const BoxPart& b = parts[j];
                    const float other = Get(b.offset, axis) - s * std::fabs(Get(b.size, axis)) * 0.5f;
                    const float between = s * (other - face);  // > 0: a gap, < 0: an overlap
                    if (std::fabs(between) > gap) continue;
                    bool covered = true;
                    for (int k = 0; k < 3 && covered; ++k) {
                        if (k == axis) continue;
                        const float ha = std::fabs(Get(a.size, k)) * 0.5f, hb = std::fabs(Get(b.size, k)) * 0.5f;
                        const float ca = Get(a.offset, k), cb = Get(b.offset, k);
                        covered = cb - hb <= ca - ha + cover && cb + hb >= ca + ha - cover;
                    }
                    if (!covered) continue;
                    JoinedPart& joined = out[i];
                    joined.joinedFaces |= FaceBit(axis, positive);
                    neighbour[i * 6 + static_cast<std::size_t>(axis * 2 + (positive ? 0 : 1))] = j;
                    // Meet the other box half way across the gap.
                    if (between > 0) {
                        Add(joined.part.size, axis, between * 0.5f);
                        Add(joined.part.offset, axis, s * between * 0.25f);
                    }
                    break;
                }
            }
        }
    }
    // An outer face of a box meets a joined face along an edge; where the box across that
    // joined face has the same outer face joined too, the shape goes on past this face's plane
    // there: the edge is an inner corner.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        for (int axis = 0; axis < 3; ++axis)
            for (bool positive : {true, false}) {
                if (out[i].joinedFaces & FaceBit(axis, positive)) continue;
                for (int edge = 0; edge < 3; ++edge) {
                    if (edge == axis) continue;
                    for (bool side : {true, false}) {
                        const std::size_t n = neighbour[i * 6 + static_cast<std::size_t>(edge * 2 + (side ? 0 : 1))];
                        if (n < parts.size() && (out[n].joinedFaces & FaceBit(axis, positive)))
                            out[i].creases |= CreaseBit(axis, positive, edge, side);
                    }
                }
            }
    }
}

}  // namespace engine
