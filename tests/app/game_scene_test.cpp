// The game scene built from its data: the camera's distance fitted to each level's cluster.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/math/quaternion.h"
#include "engine/physics/box_collider.h"
#include "engine/render/renderer.h"
#include "game/registry.h"
#include "play/input_manager.h"
#include "tests/support/headless_game.h"

using engine::Vector2;
using engine::Vector3;

namespace {

// A cube of n x n x n unit blocks around the origin.
app::LevelData Cube(int n) {
    std::vector<Vector3> at;
    const float c = static_cast<float>(n - 1) * 0.5f;
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y)
            for (int z = 0; z < n; ++z) at.push_back({static_cast<float>(x) - c, static_cast<float>(y) - c, static_cast<float>(z) - c});
    return kbtest::UnitBlocksLevel("cube" + std::to_string(n) + ".json", at);
}

// How much of the half width and half height the cluster's image takes at its widest, over a
// whole turn of the camera pivot.
Vector2 Extent(kbtest::HeadlessGame& g) {
    engine::Transform* pivot = g.input()->cameraParent.get();
    const Vector3 start = pivot->eulerAngles();
    const auto& s = g.engine().screen();
    const Vector2 half{static_cast<float>(s.width) * 0.5f, static_cast<float>(s.height) * 0.5f};
    engine::Camera* cam = engine::Camera::main();
    const std::vector<engine::BoxCollider*> colliders = g.engine().scene().FindObjectsOfType<engine::BoxCollider>();
    Vector2 most;
    for (int turn = 0; turn < 360; turn += 15) {
        pivot->SetEulerAngles({start.x, start.y + static_cast<float>(turn), start.z});
        for (engine::BoxCollider* c : colliders) {
            engine::BoxShape b = c->shape();
            for (int k = 0; k < 8; ++k) {
                Vector3 corner{k & 1 ? 1.0f : -1.0f, k & 2 ? 1.0f : -1.0f, k & 4 ? 1.0f : -1.0f};
                Vector3 p = cam->WorldToScreenPoint(b.center + b.rotation * Vector3::Scale(corner, b.halfExtents));
                most.x = std::max(most.x, std::fabs(p.x - half.x) / half.x);
                most.y = std::max(most.y, std::fabs(p.y - half.y) / half.y);
            }
        }
    }
    pivot->SetEulerAngles(start);
    return most;
}

}  // namespace

// One block, a small cluster and a large one fill the play area alike: the camera comes closer
// for small clusters and goes farther for large ones, in portrait and in landscape, and the
// cluster stays clear of the top band and the bottom switches at every turn of the view.
TEST(GameScene, CameraDistanceFitsTheClusterBothWays) {
    struct Screen {
        int width, height;
    };
    for (Screen sc : {Screen{1080, 1920}, Screen{1080, 2400}, Screen{1920, 1080}}) {
        std::vector<float> distances;
        for (int n : {1, 2, 3, 6}) {
            SCOPED_TRACE(testing::Message() << sc.width << "x" << sc.height << ", cube of " << n);
            app::SceneData setup;
            setup.levels = {Cube(n)};
            setup.bossLevelFrequency = 0;
            kbtest::HeadlessGame g(setup, [&](engine::Engine& e) {
                e.screen().width = sc.width;
                e.screen().height = sc.height;
            });
            g.Frames(1);
            distances.push_back(-engine::Camera::main()->transform()->localPosition().z);
            const Vector2 e = Extent(g);
            EXPECT_LE(e.x, 0.85f) << "too wide for the screen";
            EXPECT_LE(e.y, 0.67f) << "into the top band or the bottom switches";
            EXPECT_GE(std::max(e.x / 0.85f, e.y / 0.67f), 0.9f) << "the cluster sits small in empty sky";
        }
        EXPECT_TRUE(std::is_sorted(distances.begin(), distances.end())) << "larger clusters are seen from farther";
        EXPECT_LT(distances.front(), 16.0f) << "one block is seen from closer than the scene's starting distance";
    }
}
