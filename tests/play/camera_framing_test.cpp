// The framing of a cluster as numbers: the centre of its box, and the distance at which its
// image spans the fill at the starting turn and keeps within the bound at every turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/math/quaternion.h"
#include "play/camera_orbit.h"

using engine::Vector2;
using engine::Vector3;

namespace {

// The corners of the axis-aligned box from `lo` to `hi`.
std::vector<Vector3> Corners(Vector3 lo, Vector3 hi) {
    std::vector<Vector3> c;
    for (int k = 0; k < 8; ++k) c.push_back({k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z});
    return c;
}

// The farthest any point's image lies from the view's middle, in shares of the half view, seen
// from `distance` behind `pivot` at the Euler angles (tilt, turn, 0) with a 90-degree square lens.
Vector2 Reach(const std::vector<Vector3>& points, Vector3 pivot, float tilt, float turn, float distance) {
    const engine::Quaternion look = engine::Quaternion::Euler({tilt, turn, 0});
    const Vector3 camera = pivot + look * Vector3{0, 0, -distance};
    Vector2 most;
    for (const Vector3& p : points) {
        const Vector3 r = engine::Quaternion::Inverse(look) * (p - camera);
        most = {std::max(most.x, std::fabs(r.x / r.z)), std::max(most.y, std::fabs(r.y / r.z))};
    }
    return most;
}

}  // namespace

TEST(CameraFraming, TheCentreIsTheMiddleOfTheBox) {
    EXPECT_EQ(play::ClusterCentre(Corners({1, -2, 3}, {5, 0, 4})), (Vector3{3, -1, 3.5f}));
    EXPECT_EQ(play::ClusterCentre({}), (Vector3{}));
}

// A unit cube seen face on through a 90-degree lens spans half the view when its near face,
// half a unit in front of the centre, is one unit from the camera: 1.5 behind the pivot.
TEST(CameraFraming, TheImageSpansTheFillAtTheStartingTurn) {
    play::FrameGoal goal;
    goal.fill = {0.5f, 0.5f};
    goal.most = {10, 10};
    goal.nearest = 0;
    const std::vector<Vector3> cube = Corners({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
    EXPECT_NEAR(play::FrameDistance(cube, {}, 0, 0, 90, 1, goal), 1.5f, 1e-3f);
    // The same cube elsewhere, around its own centre: the same distance.
    const std::vector<Vector3> moved = Corners({9.5f, 1.5f, -4.5f}, {10.5f, 2.5f, -3.5f});
    EXPECT_NEAR(play::FrameDistance(moved, {10, 2, -4}, 0, 0, 90, 1, goal), 1.5f, 1e-3f);
    EXPECT_EQ(play::FrameDistance({}, {}, 0, 0, 90, 1, goal), 0.0f);
}

// Where the bound is the tighter ask, it holds at every turn (a long bar seen end on at the
// start is seen broadside later), and the camera keeps `nearest` in front of every point.
TEST(CameraFraming, TheBoundHoldsAtEveryTurnAndTheCameraStaysClear) {
    const std::vector<Vector3> bar = Corners({-3, -0.5f, -0.5f}, {3, 0.5f, 0.5f});
    play::FrameGoal goal;
    goal.fill = {0.8f, 0.8f};
    goal.most = {0.8f, 0.8f};
    goal.nearest = 1;
    const float start = 90, tilt = 30;
    const float d = play::FrameDistance(bar, {}, tilt, start, 90, 1, goal);
    float widest = 0;
    for (float turn = 0; turn < 360; turn += 5) {
        const Vector2 reach = Reach(bar, {}, tilt, start + turn, d);
        EXPECT_LE(reach.x, 0.8f + 1e-3f) << turn;
        EXPECT_LE(reach.y, 0.8f + 1e-3f) << turn;
        widest = std::max(widest, reach.x);
    }
    EXPECT_GT(widest, 0.79f) << "no farther than the bound needs";
    // 50 beyond the bar's farthest reach towards the camera: a corner 3.04 out across, seen 30
    // degrees down (3.04 cos 30 + 0.5 sin 30 = 2.88).
    goal.nearest = 50;
    EXPECT_NEAR(play::FrameDistance(bar, {}, tilt, start, 90, 1, goal), 52.88f, 0.02f);
}
