// The game scene built from its data: the camera framed to each level's cluster, the blocks'
// outlines that stones lack, and the screen layout with the shipped canvas values (readable,
// nothing overlapping, the same whether a window starts at a size or is resized to it, controls
// a finger can hit on a landscape phone; the failure panel and the coins).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/level_tools.h"
#include "app/scene_files.h"
#include "engine/core/build_info.h"
#include "engine/core/scene.h"
#include "engine/math/quaternion.h"
#include "engine/ui/ui.h"
#include "engine/physics/box_collider.h"
#include "engine/render/renderer.h"
#include "game/game_manager.h"
#include "game/level.h"
#include "game/registry.h"
#include "play/block.h"
#include "presentation/ui_manager.h"
#include "play/input_manager.h"
#include "app/screen_layout.h"
#include "tests/support/headless_game.h"

using engine::Vector2;
using engine::Vector3;

namespace {

// A box of nx x ny x nz unit blocks with its lowest corner block at `from`.
app::LevelData Box(int nx, int ny, int nz, Vector3 from = {}) {
    std::vector<Vector3> at;
    for (int x = 0; x < nx; ++x)
        for (int y = 0; y < ny; ++y)
            for (int z = 0; z < nz; ++z) at.push_back(from + Vector3{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)});
    return kbtest::UnitBlocksLevel("box" + std::to_string(nx * 100 + ny * 10 + nz) + ".json", at);
}

// The cluster's image on the screen: at the starting turn its span (`start`) and how far its
// middle lies from the screen's middle (`offCentre`), both in shares of the screen's width and
// height; over a whole turn of the camera pivot, the farthest it reaches from the screen's
// middle in shares of the half width and half height (`most`).
struct Image {
    Vector2 start, offCentre, most;
};
Image ImageOf(kbtest::HeadlessGame& g) {
    engine::Transform* pivot = g.input()->cameraParent.get();
    const Vector3 begin = pivot->eulerAngles();
    const auto& s = g.engine().screen();
    const Vector2 size{static_cast<float>(s.width), static_cast<float>(s.height)}, half = size * 0.5f;
    engine::Camera* cam = engine::Camera::main();
    const std::vector<engine::BoxCollider*> colliders = g.engine().scene().FindObjectsOfType<engine::BoxCollider>();
    Image image;
    for (int turn = 0; turn < 360; turn += 15) {
        pivot->SetEulerAngles({begin.x, begin.y + static_cast<float>(turn), begin.z});
        Vector2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
        for (engine::BoxCollider* c : colliders) {
            engine::BoxShape b = c->shape();
            for (int k = 0; k < 8; ++k) {
                Vector3 corner{k & 1 ? 1.0f : -1.0f, k & 2 ? 1.0f : -1.0f, k & 4 ? 1.0f : -1.0f};
                Vector3 p = cam->WorldToScreenPoint(b.center + b.rotation * Vector3::Scale(corner, b.halfExtents));
                lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
                hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
                image.most.x = std::max(image.most.x, std::fabs(p.x - half.x) / half.x);
                image.most.y = std::max(image.most.y, std::fabs(p.y - half.y) / half.y);
            }
        }
        if (turn == 0) {
            image.start = {(hi.x - lo.x) / size.x, (hi.y - lo.y) / size.y};
            image.offCentre = {std::fabs((hi.x + lo.x) * 0.5f - half.x) / size.x, std::fabs((hi.y + lo.y) * 0.5f - half.y) / size.y};
        }
    }
    pivot->SetEulerAngles(begin);
    return image;
}

}  // namespace

// A small level and a big one, wherever they stand, fill the screen's shorter side at the
// starting turn, in portrait and in landscape: the pivot at the cluster's centre, the camera
// closer for small clusters and farther for large ones. At every turn of the view the cluster
// keeps clear of the interface: of the top band and the bottom row in portrait, of the side
// columns in landscape, and of the screen's edges.
TEST(GameScene, TheCameraFramesEveryLevelToTheShorterSide) {
    struct Screen {
        int width, height;
    };
    for (Screen sc : {Screen{1080, 1920}, Screen{1080, 2400}, Screen{2532, 1170}, Screen{1920, 1080}}) {
        const bool landscape = sc.width > sc.height;
        std::vector<float> distances;
        for (const app::LevelData& level : {Box(2, 2, 2, {4, 1, -3}), Box(3, 2, 3), Box(6, 4, 6, {-2, 0, 1})}) {
            SCOPED_TRACE(testing::Message() << sc.width << "x" << sc.height << ", " << level.file);
            app::SceneData setup;
            setup.levels = {level};
            setup.bossLevelFrequency = 0;
            kbtest::HeadlessGame g(setup, [&](engine::Engine& e) {
                e.screen().width = sc.width;
                e.screen().height = sc.height;
            });
            g.Frames(1);
            distances.push_back(-engine::Camera::main()->transform()->localPosition().z);
            if (sc.width == app::kReferenceScreenWidth && sc.height == app::kReferenceScreenHeight) {
                // `levels check` and `levels new` judge touches and the starting view from this camera.
                const puzzle::CameraView view = app::ViewOf(setup, level);
                EXPECT_NEAR(view.distance, distances.back(), 1e-3f);
                EXPECT_NEAR((view.pivot - g.input()->cameraParent->position()).magnitude(), 0.0f, 1e-3f);
            }
            const Image image = ImageOf(g);
            const float shorter = landscape ? image.start.y : image.start.x;
            // In landscape the cluster keeps between the side columns (on a 16:9 window they
            // stop a wide cluster before it fills the height).
            const float canvas = g.engine().scene().Find("Canvas")->GetComponent<engine::Canvas>()->scaleFactor();
            const float between = 1 - app::kLandscapeColumn * canvas / (static_cast<float>(sc.width) * 0.5f);
            const bool heldBySides = landscape && image.most.x >= between - 0.02f;
            if (!heldBySides) {
                EXPECT_GE(shorter, 0.80f) << "the cluster sits small in empty sky";
            }
            EXPECT_LE(shorter, 0.87f) << "no margin left on the shorter side";
            // The nearer side of the cluster looks larger, so its image sits a little off the middle.
            EXPECT_LE(image.offCentre.x, 0.09f) << "the view is centred on the cluster";
            EXPECT_LE(image.offCentre.y, 0.09f) << "the view is centred on the cluster";
            if (landscape) {
                EXPECT_LE(image.most.y, 0.975f) << "off the screen's edge";
                EXPECT_LE(image.most.x, between + 0.005f) << "into the side columns";
            } else {
                EXPECT_LE(image.most.x, 0.975f) << "off the screen's edge";
                EXPECT_LE(image.most.y, 0.665f) << "into the top band or the bottom row";
            }
        }
        EXPECT_TRUE(std::is_sorted(distances.begin(), distances.end())) << "larger clusters are seen from farther";
    }
}

// The scene's pivotPosition moves the pivot from the cluster's centre; with pivotAtClusterCentre
// false it is where the pivot stands, the cluster wherever it is.
TEST(GameScene, ThePivotStandsAtTheScenesPlaceFromTheClusterOrTheOrigin) {
    for (bool fromCentre : {true, false}) {
        app::SceneData setup;
        setup.levels = {Box(2, 2, 2, {4, 1, -3})};
        setup.bossLevelFrequency = 0;
        setup.pivotPosition = {0, 1, 0};
        setup.pivotAtClusterCentre = fromCentre;
        kbtest::HeadlessGame g(setup);
        g.Frames(1);
        const Vector3 expected = fromCentre ? Vector3{4.5f, 2.5f, -2.5f} : Vector3{0, 1, 0};
        EXPECT_LT(Vector3::Distance(g.input()->cameraParent->position(), expected), 1e-4f) << fromCentre;
    }
}

// Whatever its colour and whether it has arrows, every block's body is drawn with the dark
// outline along its edges; no stone is, so a pale block without arrows never passes for one.
TEST(GameScene, EveryBlockHasAnOutlineAndNoStoneHas) {
    app::LevelData level = kbtest::UnitBlocksLevel("outlines.json", {{0, 0, 0}, {2, 0, 0}});
    level.blocks[1].arrows = false;
    level.blocks[1].color = {0.46f, 0.47f, 0.50f, 1};  // the stones' own grey
    app::BlockData bar = kbtest::UnitBlock({0, 0, 2});
    bar.pieces.push_back({{1, 0, 0}, {kbtest::kUnitPiece, kbtest::kUnitPiece, kbtest::kUnitPiece}});
    bar.arrows = false;
    level.blocks.push_back(bar);
    level.obstacles = {{{0, -1, 0}, {4, 1, 4}, {}}, {{-2, 0, 0}, {1, 1, 1}, {0, 45, 0}}};
    app::SceneData setup;
    setup.levels = {level};
    setup.bossLevelFrequency = 0;
    kbtest::HeadlessGame g(setup);
    g.Frames(1);
    const std::vector<play::Block*> blocks = g.engine().scene().FindObjectsOfType<play::Block>();
    ASSERT_EQ(blocks.size(), 3u);
    for (play::Block* b : blocks) {
        ASSERT_NE(b->BodyRenderer(), nullptr);
        EXPECT_EQ(b->BodyRenderer()->outline, 1.0f) << b->gameObject()->name();
    }
    const auto& stones = g.gm()->LevelCopy()->obstacles;
    ASSERT_EQ(stones.size(), 2u);
    for (const auto& t : stones) EXPECT_EQ(t->GetComponent<engine::MeshRenderer>()->outline, 0.0f) << t->gameObject()->name();
}

// ---- the screen layout with the shipped canvas values ---------------------------------------

namespace {

// The shipped scene's canvas values over `levels`.
app::SceneData ShippedLayout(std::vector<app::LevelData> levels) {
    static const app::SceneData shipped =
        app::LoadSceneFile((std::filesystem::path(KB_SOURCE_DIR) / "assets" / "scenes" / "game.json").string());
    app::SceneData s;
    s.levels = std::move(levels);
    s.bossLevelFrequency = 0;
    s.referenceResolution = shipped.referenceResolution;
    s.canvasMatchWidthOrHeight = shipped.canvasMatchWidthOrHeight;
    s.moneyImageCount = shipped.moneyImageCount;
    return s;
}

engine::Rect RectOf(kbtest::HeadlessGame& g, const std::string& name) {
    engine::GameObject* go = g.engine().scene().Find(name);
    if (!go) ADD_FAILURE() << "no " << name;
    return go ? go->GetComponent<engine::RectTransform>()->screenRect() : engine::Rect{};
}

bool Overlap(const engine::Rect& a, const engine::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool Inside(const engine::Rect& r, const engine::ScreenInfo& s) {
    return r.x >= 0 && r.y >= 0 && r.x + r.width <= static_cast<float>(s.width) + 0.01f &&
           r.y + r.height <= static_cast<float>(s.height) + 0.01f;
}

struct Size {
    int width, height;
};
const Size kSizes[] = {{720, 1280}, {1080, 1920}, {1080, 2400}, {1440, 3200}, {1536, 2048}, {1920, 1080}};

}  // namespace

// From 720x1280 to 1920x1080, tall phones included: every label is drawn at least 18 pixels
// high, the title and the moves counter never meet the money box or the boss close control,
// and the top band, the panels and the switches stay on screen.
TEST(GameScene, ShippedLayoutIsReadableAndNothingOverlaps) {
    for (Size sc : kSizes) {
        SCOPED_TRACE(testing::Message() << sc.width << "x" << sc.height);
        kbtest::HeadlessGame g(ShippedLayout({kbtest::UnitBlocksLevel("a.json", {{0, 0, 0}}, 5)}), [&](engine::Engine& e) {
            e.screen().width = sc.width;
            e.screen().height = sc.height;
        });
        g.Frames(1);
        g.ui()->closeBossLevelButton->SetActive(true);  // as in a boss level
        for (auto* p : {g.ui()->winPanel.get(), g.ui()->losePanel.get()}) p->transform()->SetLocalScale(Vector3::one());
        g.ui()->askForBossPanel->SetActive(true);
        g.Frames(1);
        engine::GameObject* game = g.engine().scene().Find("Canvas");
        const float canvas = game->GetComponent<engine::Canvas>()->scaleFactor();
        int labels = 0;
        for (const auto& go : g.engine().scene().objects()) {
            engine::Text* t = go->IsAlive() ? go->GetComponent<engine::Text>() : nullptr;
            engine::Transform* up = go->transform();
            while (up && up != game->transform()) up = up->parent();
            if (!t || !up) continue;  // the developer tools have a canvas of their own
            ++labels;
            EXPECT_GE(static_cast<float>(t->fontSize) * canvas, 18.0f) << go->name() << " is too small to read";
        }
        EXPECT_GT(labels, 10);
        const engine::Rect money = RectOf(g, "MoneyBox"), close = RectOf(g, "boss_close");
        // The top row's controls stand apart.
        const char* top[] = {"boss_close", "levels", "daily", "MoneyBox"};
        for (std::size_t i = 0; i < std::size(top); ++i)
            for (std::size_t j = i + 1; j < std::size(top); ++j)
                EXPECT_FALSE(Overlap(RectOf(g, top[i]), RectOf(g, top[j]))) << top[i] << " runs into " << top[j];
        for (const char* text : {"LevelText", "MoveCountText"}) {
            const engine::Rect r = RectOf(g, text);
            EXPECT_FALSE(Overlap(r, money)) << text << " runs into the money box";
            EXPECT_FALSE(Overlap(r, close)) << text << " runs into the close control";
            for (const char* top : {"levels", "daily"}) EXPECT_FALSE(Overlap(r, RectOf(g, top))) << text << " runs into " << top;
            EXPECT_TRUE(Inside(r, g.engine().screen())) << text;
        }
        for (const char* name : {"MoneyBox", "boss_close", "success", "LosePanel", "AskForBossPanel", "sounds", "vibrations", "hint",
                                 "undo", "restart_play", "levels", "daily", "music", "build_id"})
            EXPECT_TRUE(Inside(RectOf(g, name), g.engine().screen())) << name << " leaves the screen";
        // The build stands above the switches, clear of them.
        for (const char* name : {"sounds", "music", "send"}) EXPECT_FALSE(Overlap(RectOf(g, "build_id"), RectOf(g, name))) << name;
        const std::string build = g.engine().scene().Find("build_id")->GetComponent<engine::Text>()->text();
        EXPECT_NE(build.find(std::string(engine::BuildId())), std::string::npos) << build;
        // The bottom row's controls stand apart, and clear of the failure panel above them.
        const char* row[] = {"sounds", "undo", "hint", "restart_play", "vibrations"};
        for (std::size_t i = 0; i < std::size(row); ++i) {
            EXPECT_FALSE(Overlap(RectOf(g, row[i]), RectOf(g, "LosePanel"))) << row[i] << " is under the failure panel";
            for (std::size_t j = i + 1; j < std::size(row); ++j)
                EXPECT_FALSE(Overlap(RectOf(g, row[i]), RectOf(g, row[j]))) << row[i] << " runs into " << row[j];
        }
    }
}

// A window resized to a size lays out and frames the level exactly like one started at it.
TEST(GameScene, AResizedWindowLooksLikeOneStartedAtThatSize) {
    const char* names[] = {"LevelText", "MoveCountText", "MoneyBox", "success", "sounds", "vibrations", "TutorialPlay_text"};
    for (Size to : kSizes) {
        for (Size from : kSizes) {
            SCOPED_TRACE(testing::Message() << from.width << "x" << from.height << " resized to " << to.width << "x" << to.height);
            auto start = [&](Size sc) {
                return std::make_unique<kbtest::HeadlessGame>(ShippedLayout({kbtest::UnitBlocksLevel("a.json", {{0, 0, 0}}, 5)}),
                                                              [sc](engine::Engine& e) {
                                                                  e.screen().width = sc.width;
                                                                  e.screen().height = sc.height;
                                                              });
            };
            auto started = start(to);
            started->Frames(2);
            auto resized = start(from);
            resized->Frames(2);
            resized->engine().screen().width = to.width;
            resized->engine().screen().height = to.height;
            resized->Frames(1);
            EXPECT_NEAR(resized->engine().scene().Find("Main Camera")->transform()->localPosition().z,
                        started->engine().scene().Find("Main Camera")->transform()->localPosition().z, 1e-4f)
                << "the level is framed as in a window started at this size";
            for (const char* name : names) {
                const engine::Rect a = RectOf(*started, name), b = RectOf(*resized, name);
                EXPECT_NEAR(a.x, b.x, 0.5f) << name;
                EXPECT_NEAR(a.y, b.y, 0.5f) << name;
                EXPECT_NEAR(a.width, b.width, 0.5f) << name;
                EXPECT_NEAR(a.height, b.height, 0.5f) << name;
            }
        }
    }
}

// Out of moves, the failure panel says what was left; the success panel's coins rise from above
// the amount it shows and never cover it on their way to the money box.
TEST(GameScene, PanelsShowWhatHappened) {
    {
        kbtest::HeadlessGame g(ShippedLayout({kbtest::UnitBlocksLevel("a.json", {{0, 0, 0}, {0, 0, 1.5f}, {5, 0, 0}}, 1)}),
                               [](engine::Engine&) { game::Registry::SetTutorialPlayShown(true); });
        g.Frames(2);
        // One move that takes nothing out: the near block pushed against its neighbour.
        play::Block* pushed = g.BlocksLeft()[0];
        const Vector2 p = g.ScreenOf(pushed->transform()->position());
        const Vector2 towards = (g.ScreenOf(pushed->transform()->position() + Vector3::forward()) - p).normalized();
        g.Press(p);
        for (int i = 1; i <= 4; ++i) g.MoveTo(p + towards * (40.0f * static_cast<float>(i)));
        g.Release();
        ASSERT_EQ(g.BlocksLeft().size(), 3u);
        g.Seconds(1.6);
        ASSERT_TRUE(g.ui()->blocksLeftText);
        EXPECT_EQ(g.ui()->blocksLeftText->text(), "3 Blocks Left");
        EXPECT_TRUE(Overlap(RectOf(g, "BlocksLeftText"), RectOf(g, "LosePanel")));
    }
    {
        kbtest::HeadlessGame g(ShippedLayout({kbtest::UnitBlocksLevel("a.json", {{0, 0, 0}}, 5, 25)}),
                               [](engine::Engine&) { game::Registry::SetTutorialPlayShown(true); });
        g.Frames(2);
        g.DragBlock(g.BlocksLeft()[0], Vector3::right());
        g.Seconds(1.6);
        ASSERT_TRUE(g.Tap("success"));
        const engine::Rect amount = RectOf(g, "GainedMoney");
        int seen = 0;
        for (int frame = 0; frame < 60; ++frame) {
            for (const auto& m : g.ui()->moneyImages) {
                if (!m || m->transform()->localScale().x < 0.05f) continue;
                ++seen;
                EXPECT_FALSE(Overlap(m->GetComponent<engine::RectTransform>()->screenRect(), amount))
                    << m->gameObject()->name() << " covers the amount at frame " << frame;
            }
            g.Frames(1);
        }
        EXPECT_GT(seen, 0) << "no coin flew";
    }
}

// A phone on its side (844 x 390 points, drawn at 1 pixel a point and at 3): every control shown
// at the level's start is at least 44 points each way and clear of the others, the moves text at
// least 12 points high, a dead end's failure panel on the screen; portrait keeps its places.
TEST(GameScene, ALandscapePhoneHasControlsAFingerCanHit) {
    struct Screen {
        int width, height;
        float pixelsPerPoint;
    };
    for (Screen sc : {Screen{844, 390, 1}, Screen{2532, 1170, 3}}) {
        SCOPED_TRACE(testing::Message() << sc.width << "x" << sc.height);
        kbtest::HeadlessGame g(ShippedLayout({kbtest::UnitBlocksLevel("a.json", {{0, 0, 0}}, 5)}), [&](engine::Engine& e) {
            e.screen().width = sc.width;
            e.screen().height = sc.height;
        });
        g.Frames(2);
        engine::GameObject* game = g.engine().scene().Find("Canvas");
        const float canvas = game->GetComponent<engine::Canvas>()->scaleFactor();
        std::vector<std::pair<std::string, engine::Rect>> controls;
        for (engine::Button* b : g.engine().scene().FindObjectsOfType<engine::Button>()) {
            const engine::Rect r = b->GetComponent<engine::RectTransform>()->screenRect();
            if (r.width <= 0 || r.height <= 0) continue;  // a panel scaled away
            controls.emplace_back(b->gameObject()->name(), r);
        }
        EXPECT_GE(controls.size(), 9u);
        for (std::size_t i = 0; i < controls.size(); ++i) {
            const auto& [name, r] = controls[i];
            EXPECT_GE(std::min(r.width, r.height) / sc.pixelsPerPoint, 44.0f) << name;
            EXPECT_TRUE(Inside(r, g.engine().screen())) << name;
            for (std::size_t j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(Overlap(r, controls[j].second)) << name << " runs into " << controls[j].first;
        }
        const engine::Text* moves = g.ui()->moveCountText.get();
        EXPECT_GE(static_cast<float>(moves->fontSize) * canvas / sc.pixelsPerPoint, 12.0f);
        // A dead end's failure panel, low in portrait, stands whole on the short screen.
        g.gm()->LevelFailedAtDeadEnd("3 moves cannot clear 4 blocks");
        g.Seconds(1.5);
        EXPECT_TRUE(Inside(RectOf(g, "LosePanel"), g.engine().screen()));
        // Turned upright, the same phone keeps the portrait places.
        g.engine().screen().width = sc.height;
        g.engine().screen().height = sc.width;
        g.Frames(1);
        EXPECT_EQ(g.engine().scene().Find("levels")->GetComponent<engine::RectTransform>()->anchorMin, (Vector2{0.5f, 1}));
    }
}
