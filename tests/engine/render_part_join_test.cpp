// The boxes of one mesh joined into one shape: which faces lie inside, and how gaps close.
#include "engine/render/part_join.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using engine::BoxPart;
using engine::CreaseBit;
using engine::FaceBit;
using engine::Vector3;

TEST(PartJoin, MarksTheFacesInsideTheShape) {
    const Vector3 unit{1, 1, 1};
    struct Case {
        const char* what;
        std::vector<BoxPart> parts;
        std::vector<std::uint32_t> joined;
    };
    const Case cases[] = {
        {"one box", {{{0, 0, 0}, unit}}, {0}},
        {"a bar of two along x", {{{0, 0, 0}, unit}, {{1, 0, 0}, unit}}, {FaceBit(0, true), FaceBit(0, false)}},
        {"an ell",
         {{{0, 0, 0}, unit}, {{1, 0, 0}, unit}, {{0, 1, 0}, unit}},
         {FaceBit(0, true) | FaceBit(1, true), FaceBit(0, false), FaceBit(1, false)}},
        {"a bar of three along z",
         {{{0, 0, 0}, unit}, {{0, 0, 1}, unit}, {{0, 0, 2}, unit}},
         {FaceBit(2, true), FaceBit(2, true) | FaceBit(2, false), FaceBit(2, false)}},
        {"pieces a little smaller than their spacing",
         {{{0, 0, 0}, {0.98f, 0.98f, 0.98f}}, {{0, -1, 0}, {0.98f, 0.98f, 0.98f}}},
         {FaceBit(1, false), FaceBit(1, true)}},
        {"too far apart", {{{0, 0, 0}, unit}, {{1.2f, 0, 0}, unit}}, {0, 0}},
        {"side by side but shifted", {{{0, 0, 0}, unit}, {{1, 0.5f, 0}, unit}}, {0, 0}},
        {"a box against a longer box: only the covered face is inside",
         {{{0, 0, 0}, unit}, {{1, 0.5f, 0}, {1, 2, 1}}},
         {FaceBit(0, true), 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<engine::JoinedPart> out = engine::JoinParts(c.parts);
        ASSERT_EQ(out.size(), c.joined.size());
        for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i].joinedFaces, c.joined[i]) << "part " << i;
    }
}

// The inner corner of an ell is an edge of the shape: on each arm's outer face along the joined
// side, where the other arm rises. A bar and a flat square have none.
TEST(PartJoin, MarksTheInnerCornersOfTheShape) {
    const Vector3 unit{1, 1, 1};
    struct Case {
        const char* what;
        std::vector<BoxPart> parts;
        std::vector<std::uint32_t> creases;
    };
    const Case cases[] = {
        {"an ell in x and y",
         {{{0, 0, 0}, unit}, {{1, 0, 0}, unit}, {{0, 1, 0}, unit}},
         {0, CreaseBit(1, true, 0, false), CreaseBit(0, true, 1, false)}},
        {"a bar", {{{0, 0, 0}, unit}, {{1, 0, 0}, unit}, {{2, 0, 0}, unit}}, {0, 0, 0}},
        {"a flat square", {{{0, 0, 0}, unit}, {{1, 0, 0}, unit}, {{0, 1, 0}, unit}, {{1, 1, 0}, unit}}, {0, 0, 0, 0}},
        {"an ell in z and -x",
         {{{0, 0, 0}, unit}, {{0, 0, 1}, unit}, {{-1, 0, 0}, unit}},
         {0, CreaseBit(0, false, 2, false), CreaseBit(2, true, 0, true)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<engine::JoinedPart> out = engine::JoinParts(c.parts);
        for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i].creases, c.creases[i]) << "part " << i;
    }
}

// Across a gap both boxes grow half way, so the joined faces meet and no crack shows; the
// outer faces stay where they were.
TEST(PartJoin, ClosesTheGapBetweenJoinedBoxes) {
    const std::vector<BoxPart> parts{{{0, 0, 0}, {0.98f, 0.98f, 0.98f}}, {{1, 0, 0}, {0.98f, 0.98f, 0.98f}}};
    const std::vector<engine::JoinedPart> out = engine::JoinParts(parts);
    const BoxPart& a = out[0].part;
    const BoxPart& b = out[1].part;
    EXPECT_NEAR(a.offset.x + a.size.x * 0.5f, 0.5f, 1e-6f);
    EXPECT_NEAR(b.offset.x - b.size.x * 0.5f, 0.5f, 1e-6f);
    EXPECT_NEAR(a.offset.x - a.size.x * 0.5f, -0.49f, 1e-6f);
    EXPECT_NEAR(b.offset.x + b.size.x * 0.5f, 1.49f, 1e-6f);
    EXPECT_FLOAT_EQ(a.size.y, 0.98f);
    EXPECT_FLOAT_EQ(a.size.z, 0.98f);
}

}  // namespace
