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
    for (const BoxPart& p : parts) out.push_back({p, 0});
    if (parts.size() < 2) return;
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
}

}  // namespace engine
