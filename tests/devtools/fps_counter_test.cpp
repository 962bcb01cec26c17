// Tests of the frame-rate readout: the moving average of the real frame time, the colour
// thresholds on both sides, the text format, independence from the time scale, and the level
// name label.

#include "devtools/fps_counter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "toolkit/attributes.h"

namespace {

using devtools::FPSCounter;

// Fixture with a counter whose labels are connected by the scene builder. The constructor loads
// the scene but steps no frame, so a test starts with the average untouched and decides how long
// each frame lasts.
class FpsCounterTest : public ::testing::Test {
protected:
    FpsCounterTest() {
        e.RegisterScene(1, [this](engine::Scene& s) {
            engine::GameObject* go = s.CreateGameObject("FPS");
            counter = go->AddComponent<FPSCounter>();
            // The two label fields are plain pointers that have to be set here, before the first
            // frame, for the readout to have somewhere to write.
            counter->fpsText = go->AddComponent<engine::Text>();
            counter->levelNameText = s.CreateGameObject("Level")->AddComponent<engine::Text>();
        });
        e.LoadSceneNow(1);
    }
    // Steps `frames` frames of 1/fps seconds each.
    void Run(double fps, int frames) {
        // The frame length is passed to Step, so the results do not depend on how fast the test
        // itself runs.
        for (int i = 0; i < frames; ++i) e.Step(1.0 / fps);
    }
    const std::string& Text() { return counter->fpsText->text(); }
    engine::Color Color() { return counter->fpsText->color; }

    engine::Engine e;
    FPSCounter* counter = nullptr;
};

TEST_F(FpsCounterTest, ASteady60SettlesAt16Point7MillisecondsInGreen) {
    Run(60, 300);
    // A frame closes a tenth of the gap between the average and the real frame time. After 300
    // frames the remaining gap is 0.9 to the power 300 of the first one, far below the tolerance.
    EXPECT_NEAR(counter->deltaTime, 1.0 / 60, 1e-6);
    EXPECT_EQ(Text(), "MS: 16.7\nFPS:  60");
    EXPECT_EQ(Color(), FPSCounter::GreenColor);
}

TEST_F(FpsCounterTest, TheFirstFrameReadsFarTooHigh) {
    Run(60, 1);
    // The average starts at 0 and takes a tenth of the first frame: 16.67 ms / 10 = 1.67 ms, which
    // reads as 600 frames per second instead of 60.
    EXPECT_FLOAT_EQ(counter->deltaTime, 0.1f / 60);
    EXPECT_EQ(Text(), "MS: 1.7\nFPS:  600");
}

TEST_F(FpsCounterTest, SteadyRatesAreColouredByThreshold) {
    struct Case {
        double fps;
        engine::Color color;
        const char* text;
    };
    const Case cases[] = {
        {30, FPSCounter::OrangeColor, "MS: 33.3\nFPS:  30"},
        {20, FPSCounter::RedColor, "MS: 50.0\nFPS:  20"},
        {120, FPSCounter::GreenColor, "MS: 8.3\nFPS:  120"},
    };
    for (const Case& c : cases) {
        // Starting again from 0 keeps the average of the previous rate out of this one, and 400
        // frames are enough for it to settle.
        counter->deltaTime = 0;
        Run(c.fps, 400);
        EXPECT_EQ(Color(), c.color) << c.fps;
        EXPECT_EQ(Text(), c.text) << c.fps;
    }
}

// A frame time whose reciprocal is exactly `fps` in float arithmetic.
float ExactFrameTime(float fps) {
    float d = 1.0f / fps;
    // Rounding can make 1 / (1 / fps) differ from fps. The loop moves d by one representable float
    // at a time, down when the reciprocal is too small and up when it is too large. It gives up
    // after eight steps, so the caller asserts the match where it matters.
    for (int i = 0; i < 8 && 1.0f / d != fps; ++i) d = std::nextafter(d, 1.0f / d < fps ? 0.0f : 1.0f);
    return d;
}

TEST_F(FpsCounterTest, ThresholdsBelongToTheFasterColour) {
    struct Case {
        float fps;
        engine::Color color;
    };
    // Red is below 25, orange from 25 up to just below 35, and green from 35 on. The pairs sit
    // directly on and just under each limit.
    const Case cases[] = {
        {25, FPSCounter::OrangeColor},
        {24.99f, FPSCounter::RedColor},
        {35, FPSCounter::GreenColor},
        {34.99f, FPSCounter::OrangeColor},
    };
    for (const Case& c : cases) {
        counter->deltaTime = ExactFrameTime(c.fps);
        if (c.fps == 25 || c.fps == 35) {
            ASSERT_EQ(1.0f / counter->deltaTime, c.fps) << "exactly on the threshold";
        }
        // Called directly because a Step would first move the average away from the exact value
        // set above.
        counter->UpdateVisuals();
        EXPECT_EQ(Color(), c.color) << c.fps;
    }
}

TEST_F(FpsCounterTest, TheTimeScaleDoesNotChangeTheReadout) {
    engine::Time::SetTimeScale(0);
    Run(60, 300);
    EXPECT_EQ(Text(), "MS: 16.7\nFPS:  60");
    // Confirms that the scale of 0 did stop scaled time, so the steady reading above must come
    // from the unscaled frame time.
    EXPECT_EQ(e.clock().deltaTime, 0.0);
}

TEST_F(FpsCounterTest, AnAverageOfZeroReadsAsAnInfiniteRate) {
    counter->deltaTime = 0;
    counter->UpdateVisuals();
    // The float division 1 / 0 gives positive infinity, which is below neither limit and therefore
    // green.
    EXPECT_EQ(Text(), "MS: 0.0\nFPS:  Infinity");
    EXPECT_EQ(Color(), FPSCounter::GreenColor);
}

TEST_F(FpsCounterTest, TheLevelNameLabelShowsANameOrNothing) {
    counter->UpdateLevelText("Level 4");
    EXPECT_EQ(counter->levelNameText->text(), "Level 4");
    // An absent name clears the label, so the name of the previous level does not stay on the
    // screen.
    counter->UpdateLevelText(std::nullopt);
    EXPECT_EQ(counter->levelNameText->text(), "");
}

TEST_F(FpsCounterTest, EmptyLabelsAreSkipped) {
    counter->fpsText = nullptr;
    counter->levelNameText = nullptr;
    // Running frames covers the update of the readout with a null label, and the next line covers
    // the level name in the same way.
    EXPECT_NO_THROW(Run(60, 2));
    EXPECT_NO_THROW(counter->UpdateLevelText("x"));
}

TEST(FpsCounterFields, TheReadoutLabelCarriesTheUiElementsTitle) {
    const engine::FieldDescription* f = engine::FindField(FPSCounter::Fields(), "fpsText");
    // The search gives null for a field that is not in the table, so the test stops here before
    // using the pointer.
    ASSERT_NE(f, nullptr);
    const auto* header = f->Get<toolkit::CustomHeaderAttribute>();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->Name(), "UI Elements");
    EXPECT_TRUE(header->IsTitle());
}

}  // namespace
