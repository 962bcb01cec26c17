// The platform seam: the outputs a platform hands the engine, and the headless platform's frames.
#include "engine/platform/platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/headless/headless_platform.h"

namespace {

// Attaches recording lambdas to an engine as its platform outputs and checks which requests get
// through to them. A call on e.audio() or e.haptics() passes through the engine's own state, such
// as the global pause or the clip now looping, before it reaches an output. Connecting also passes
// on state set earlier: the current pause and music already asked for. After DisconnectOutputs or
// StopSound the outputs hear nothing more, while the engine goes on recording plays in played().
// The last test steps an engine with the headless platform's BeginFrame, FrameDelta and EndFrame.
TEST(PlatformSeam, ConnectedOutputsPlayWhatTheEngineAsksUntilDisconnected) {
    engine::Engine e;
    engine::AudioClip clip("drop", {0.1f, 0.2f});
    std::vector<float> pitches;
    std::vector<bool> pauses;
    std::vector<engine::HapticPreset> presets;
    e.audio().SetPaused(true);
    engine::ConnectOutputs(e, {[&](const engine::AudioClip*, float pitch, float) { pitches.push_back(pitch); },
                               [&](bool paused) { pauses.push_back(paused); },
                               [&](engine::HapticPreset p) { presets.push_back(p); },
                               {}});
    EXPECT_EQ(pauses, std::vector<bool>{true}) << "a platform opened during the global pause starts silent";
    e.audio().Play(&clip, 1.5f, 1);
    EXPECT_TRUE(pitches.empty()) << "the pause holds the mixer";
    e.audio().SetPaused(false);
    e.audio().Play(&clip, 2.0f, 1);
    e.haptics().Play(engine::HapticPreset::Success);
    EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
    EXPECT_EQ(pitches, std::vector<float>{2.0f});
    EXPECT_EQ(presets, std::vector<engine::HapticPreset>{engine::HapticPreset::Success});

    engine::DisconnectOutputs(e);
    e.audio().Play(&clip, 3.0f, 1);
    e.audio().SetPaused(true);
    e.haptics().Play(engine::HapticPreset::Failure);
    EXPECT_EQ(pitches.size(), 1u);
    EXPECT_EQ(pauses.size(), 2u);
    EXPECT_EQ(presets.size(), 1u);
    // The three plays are pitch 1.5 under the pause, 2.0 while connected and 3.0 after the
    // disconnect; only the second reached the platform.
    EXPECT_EQ(e.audio().played().size(), 3u) << "plays are still reported to the engine's listeners";
}

TEST(PlatformSeam, TheMusicChannelLoopsOneClipUnderThePauseUntilStopped) {
    engine::Engine e;
    engine::AudioClip music("music", {0.1f, 0.2f}), other("other", {0.3f});
    std::vector<std::string> heard;  // the clip the platform was told to loop at each call ("-": stop)
    auto hooks = [&] {
        engine::PlatformOutputs o;
        // Just the music output is set. The test also calls SetPaused with these hooks connected,
        // so the engine has to cope with an output left empty.
        o.music = [&](const engine::AudioClip* c, float) { heard.push_back(c ? c->name() : "-"); };
        return o;
    };
    e.audio().PlayMusic(&music, 0.25f);
    engine::ConnectOutputs(e, hooks());
    EXPECT_EQ(heard, std::vector<std::string>{"music"}) << "music asked for before the platform opened starts with it";
    e.audio().SetPaused(true);
    e.audio().PlayMusic(&music, 0.25f);
    EXPECT_EQ(heard.size(), 1u) << "the clip looping already is not started again, and the pause holds only the effects";
    e.audio().PlayMusic(&other, 0.25f);
    e.audio().StopMusic();
    e.audio().StopMusic();
    // Two stops give one "-": stopping when no music plays is not passed on.
    EXPECT_EQ(heard, (std::vector<std::string>{"music", "other", "-"}));
    EXPECT_EQ(e.audio().music(), nullptr);
    e.audio().PlayMusic(&music, 0.25f);
    engine::DisconnectOutputs(e);
    e.audio().StopMusic();
    // The fourth entry is the music started again just before the disconnect; the stop after it
    // would have been a fifth.
    EXPECT_EQ(heard.size(), 4u) << "nothing reaches a disconnected platform";
}

TEST(PlatformSeam, StopSoundUnhooksTheOutputsForGood) {
    engine::Engine e;
    engine::HeadlessPlatform platform;
    engine::AudioClip clip("drop", {0.1f, 0.2f});
    int sounds = 0, pauses = 0, presets = 0;
    engine::ConnectOutputs(
        e,
        {[&](const engine::AudioClip*, float, float) { ++sounds; }, [&](bool) { ++pauses; }, [&](engine::HapticPreset) { ++presets; }, {}});
    e.audio().Play(&clip, 1, 1);
    platform.StopSound(e);
    platform.StopSound(e);  // a second stop is harmless
    e.audio().Play(&clip, 1, 1);
    e.audio().SetPaused(true);
    e.haptics().Play(engine::HapticPreset::Success);
    EXPECT_EQ(sounds, 1) << "no sound reaches the platform after the stop";
    // Connecting reports the pause state even when it is false, which accounts for the one call.
    EXPECT_EQ(pauses, 1) << "only the pause told when the outputs were connected";
    EXPECT_EQ(presets, 0);
    EXPECT_EQ(e.audio().played().size(), 2u) << "plays are still reported to the engine's listeners";
}

TEST(PlatformSeam, TheHeadlessPlatformRunsFixedStepsAndNeverCloses) {
    engine::Engine e;
    engine::HeadlessPlatform platform;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(platform.BeginFrame(e));
        e.Step(platform.FrameDelta());
        platform.EndFrame(e);
    }
    EXPECT_EQ(e.clock().frameCount, 3);
    // Three steps of 1/60 s make 0.05 s, so FrameDelta must not depend on how long the loop really
    // took.
    EXPECT_DOUBLE_EQ(e.clock().time, 3.0 / 60.0);
    std::string error;
    EXPECT_FALSE(platform.Screenshot("unused.png", error));
    // A refused screenshot has to leave a message in error as well as return false.
    EXPECT_FALSE(error.empty());
    EXPECT_LT(platform.LastDrawCpuMs(), 0);
}

}  // namespace
