// Tests of the canvas reference scaler and the engine's canvas scaler it configures: the
// reference width follows the screen's ratio, the configuration happens once on activation,
// nothing happens without a scaler or with a degenerate screen, and the engine scaler turns
// its mode, reference and match factor into the canvas scale factor.

#include "toolkit/canvas_scaler.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "toolkit/attributes.h"

namespace {

using engine::CanvasScaler;
using toolkit::CanvasReferenceScaler;

// The object pointers stay null until the scene callback has run, so a test loads scene 1, through
// Load or by itself, before it asks for Scaler().
class CanvasScalerTest : public ::testing::Test {
protected:
    // Builds a scene with one canvas; `withScaler` adds the engine scaler beside it.
    void Load(int width, int height, bool withScaler = true) {
        // The size has to be in place before the load: the reference scaler reads the screen once,
        // on activation, so a size set later no longer reaches the reference.
        e.screen().width = width;
        e.screen().height = height;
        // Some tests call Load in a loop. A load builds a new canvas and overwrites these
        // pointers, so a scaler fetched after one load must not be used after the next.
        e.RegisterScene(1, [this, withScaler](engine::Scene& s) {
            canvasGo = s.CreateGameObject("Canvas");
            canvas = canvasGo->AddComponent<engine::Canvas>();
            if (withScaler) reference = toolkit::AddCanvasReferenceScaler(canvasGo);
            else reference = canvasGo->AddComponent<CanvasReferenceScaler>();
        });
        e.LoadSceneNow(1);
    }
    CanvasScaler* Scaler() { return canvasGo->GetComponent<CanvasScaler>(); }

    engine::Engine e;
    engine::GameObject* canvasGo = nullptr;
    engine::Canvas* canvas = nullptr;
    CanvasReferenceScaler* reference = nullptr;
};

TEST_F(CanvasScalerTest, TheReferenceWidthGrowsWithTheScreenRatio) {
    struct Case {
        int width, height;
        float referenceWidth;
    };
    // The width is 1536 times the screen ratio divided by 0.4618. For 1080 x 1920 the ratio is
    // 0.5625, and 1536 * 0.5625 / 0.4618 gives 1870.9; 1536 x 2048 has ratio 0.75 and gets 2494.6.
    const Case cases[] = {{1080, 1920, 1870.9f}, {1080, 2340, 1535.1f}, {1536, 2048, 2494.6f}};
    for (const Case& c : cases) {
        Load(c.width, c.height);
        CanvasScaler* s = Scaler();
        ASSERT_NE(s, nullptr);
        EXPECT_NEAR(s->referenceResolution.x, c.referenceWidth, 0.05f) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ(s->referenceResolution.y, 2048);
        EXPECT_EQ(s->uiScaleMode, CanvasScaler::ScaleMode::ScaleWithScreenSize);
        EXPECT_FLOAT_EQ(s->matchWidthOrHeight, 0);
    }
}

TEST_F(CanvasScalerTest, AScreenOfTheReferenceRatioKeepsTheDesignWidth) {
    // 4618 / 10000 is exactly the reference ratio 0.4618, so the correction factor is 1.
    Load(4618, 10000);
    EXPECT_NEAR(Scaler()->referenceResolution.x, 1536, 0.01f);
}

TEST_F(CanvasScalerTest, ItsOwnModeAndMatchFactorAreCopiedIntoTheScaler) {
    // Load adds the reference scaler with its default arguments, so this test registers a scene of
    // its own to pass others.
    e.screen() = {1000, 2000, 440};
    e.RegisterScene(1, [this](engine::Scene& s) {
        canvasGo = s.CreateGameObject("Canvas");
        canvasGo->AddComponent<engine::Canvas>();
        toolkit::AddCanvasReferenceScaler(canvasGo, {1000, 1000}, 1, CanvasScaler::ScaleMode::ConstantPhysicalSize);
    });
    e.LoadSceneNow(1);
    EXPECT_EQ(Scaler()->uiScaleMode, CanvasScaler::ScaleMode::ConstantPhysicalSize);
    EXPECT_FLOAT_EQ(Scaler()->matchWidthOrHeight, 1);
    // The screen ratio is 1000 / 2000 = 0.5, which widens the given 1000 to about 1082.7.
    EXPECT_NEAR(Scaler()->referenceResolution.x, 1000 * 0.5f / 0.4618f, 0.01f);
}

TEST_F(CanvasScalerTest, TheCanvasIsScaledInTheNextFrame) {
    Load(1080, 1920);
    e.Step();
    EXPECT_NEAR(canvas->scaleFactor(), 1080 / 1870.94f, 1e-4f) << "match 0: the width decides";
    EXPECT_NEAR(canvas->referenceSize().x, 1870.94f, 0.05f);
}

TEST_F(CanvasScalerTest, TheAdjustmentRunsOnceAndDoesNotFollowTheScreen) {
    Load(1080, 1920);
    // Following the turned screen would give 1536 * (1920 / 1080) / 0.4618, about 5913, so an
    // unchanged 1870.9 shows that Step does not adjust again.
    e.screen().width = 1920;
    e.screen().height = 1080;
    e.Step();
    EXPECT_NEAR(Scaler()->referenceResolution.x, 1870.9f, 0.05f);
}

TEST_F(CanvasScalerTest, WithoutAScalerNothingChangesAndNothingIsReported) {
    Load(1080, 1920, false);
    e.Step();
    EXPECT_EQ(Scaler(), nullptr);
    EXPECT_FALSE(reference->canvasScaler.alive());
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1);
    EXPECT_TRUE(e.log().Entries().empty());
}

TEST_F(CanvasScalerTest, ADegenerateScreenLeavesTheScalerUnchanged) {
    // Zero height would divide by zero, and the other two sizes would give a reference width of
    // zero or below.
    const int sizes[][2] = {{1080, 0}, {0, 1920}, {-5, 100}};
    for (const auto& size : sizes) {
        Load(size[0], size[1]);
        CanvasScaler* s = Scaler();
        // A scaler that belongs to no object holds the default fields, so the comparison stays
        // right when the defaults change.
        CanvasScaler fresh;
        EXPECT_EQ(s->uiScaleMode, fresh.uiScaleMode);
        EXPECT_EQ(s->referenceResolution, fresh.referenceResolution);
        EXPECT_EQ(s->matchWidthOrHeight, fresh.matchWidthOrHeight);
        e.Step();
        EXPECT_TRUE(std::isfinite(canvas->scaleFactor()));
        EXPECT_GT(canvas->scaleFactor(), 0);
    }
}

TEST_F(CanvasScalerTest, TheReferenceResolutionFieldCarriesItsTitle) {
    const auto* header =
        engine::FindField(CanvasReferenceScaler::Fields(), "mainReferenceResolution")->Get<toolkit::CustomHeaderAttribute>();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->Name(), "Canvas Reference Setup");
    EXPECT_TRUE(header->IsTitle());
}

// The engine's scaler on its own.
TEST(EngineCanvasScaler, ScaleFactorsByMode) {
    struct Case {
        CanvasScaler::ScaleMode mode;
        float match;
        float expected;
    };
    // Screen 1000 x 2000 against a 500 x 500 reference: width ratio 2, height ratio 4.
    const Case cases[] = {
        {CanvasScaler::ScaleMode::ScaleWithScreenSize, 0, 2},
        {CanvasScaler::ScaleMode::ScaleWithScreenSize, 1, 4},
        {CanvasScaler::ScaleMode::ScaleWithScreenSize, 0.5f, std::sqrt(8.0f)},
        {CanvasScaler::ScaleMode::ScaleWithScreenSize, 7, 4},
        {CanvasScaler::ScaleMode::ConstantPixelSize, 0, 1.5f},
        {CanvasScaler::ScaleMode::ConstantPhysicalSize, 0, 480.0f / 96},
    };
    // Match 0 takes the width ratio 2, match 1 the height ratio 4, and 0.5 their geometric mean,
    // sqrt(2 * 4). A match of 7 is clamped to 1. The constant modes ignore the reference: one
    // takes the scaler's own factor 1.5, the other 480 / 96 = 5.
    for (const Case& c : cases) {
        engine::Engine e;
        e.screen() = {1000, 2000, 480};
        engine::GameObject* go = engine::GameObject::Create("Canvas");
        auto* canvas = go->AddComponent<engine::Canvas>();
        auto* scaler = go->AddComponent<CanvasScaler>();
        scaler->uiScaleMode = c.mode;
        scaler->referenceResolution = {500, 500};
        scaler->matchWidthOrHeight = c.match;
        scaler->scaleFactor = 1.5f;
        e.Step();
        EXPECT_NEAR(canvas->scaleFactor(), c.expected, 1e-4f) << static_cast<int>(c.mode) << " match " << c.match;
    }
}

TEST(EngineCanvasScaler, AZeroReferenceKeepsTheCurrentScale) {
    engine::Engine e;
    engine::GameObject* go = engine::GameObject::Create("Canvas");
    auto* canvas = go->AddComponent<engine::Canvas>();
    // 0.7 differs from the untouched scale of 1, so the test can tell a kept scale from a reset
    // one.
    canvas->SetScaleFactor(0.7f);
    auto* scaler = go->AddComponent<CanvasScaler>();
    scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {0, 2048};
    e.Step();
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 0.7f);
}

}  // namespace
