// engine/render/part_join.h — how the boxes of one mesh join into one seamless shape.
//
// A block made of several boxes (an ell, a long bar) is drawn as one shape: where a face of one
// box lies against a face of another box of the same mesh and is covered by it, that face is
// inside the shape. JoinParts marks such faces and stretches both boxes across any small gap
// between them (pieces are often a little smaller than their spacing), so the renderer can skip
// the inner faces, draw no edge along them and outline only the shape's outside, the inner
// corners of an ell included (creases). Functions over BoxPart lists; no state but a
// scratch list per thread.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/renderer.h"

namespace engine {

// Bit of a face in JoinedPart::joinedFaces: axis 0, 1, 2 (x, y, z) and side (+ or -).
constexpr std::uint32_t FaceBit(int axis, bool positive) { return 1u << (axis * 2 + (positive ? 0 : 1)); }
// Bit of an edge in JoinedPart::creases: the edge of the face (axis, positive) along its side
// (edgeAxis, edgePositive), edgeAxis being one of the two other axes.
constexpr std::uint32_t CreaseBit(int axis, bool positive, int edgeAxis, bool edgePositive) {
    return 1u << ((axis * 2 + (positive ? 0 : 1)) * 4 + (edgeAxis == (axis + 1) % 3 ? 0 : 2) + (edgePositive ? 0 : 1));
}

struct JoinedPart {
    BoxPart part;                   // the box, stretched across the gaps at its joined faces
    std::uint32_t joinedFaces = 0;  // FaceBit of every face that lies inside the shape
    // CreaseBit of every edge of an outer face where the shape turns inward: across a joined
    // face the neighbouring box continues past this face's plane (the inner corner of an ell).
    std::uint32_t creases = 0;
};

// The parts of a mesh with their inner faces marked. Two faces join when they face each other
// across a gap (or overlap) of at most `gap` units and the other box's face covers this one's.
std::vector<JoinedPart> JoinParts(const std::vector<BoxPart>& parts, float gap = 0.05f);
// The same into `out` (its earlier contents replaced, its storage reused).
void JoinParts(const std::vector<BoxPart>& parts, std::vector<JoinedPart>& out, float gap = 0.05f);

}  // namespace engine
