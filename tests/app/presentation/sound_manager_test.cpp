// Sound effects and the player's switches through the headless game: each effect's clip, pitch
// and haptic preset, the delayed play, the repeat window (same effect dropped with its haptic,
// a different one played without lengthening the window), and the sound and vibration switches
// stored as "Sounds" and "Vibrations" and applied to the audio pause and the haptics enable,
// also across reloads.

#include "presentation/sound_manager.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/services/haptics.h"
#include "game/game_manager.h"
#include "presentation/sound_effects.h"
#include "tests/support/headless_game.h"

namespace {

using engine::HapticPreset;
using engine::Vector3;
using kbtest::HeadlessGame;
using presentation::SoundType;

// An ordinary level of two blocks with a budget of 1, so that a single drag is enough to fail it.
// The argument is the length of the repeat window in seconds.
app::SceneData Scene(float playReleaseTime) {
    app::SceneData setup;
    setup.levels = {kbtest::UnitBlocksLevel("a.json", {{0, 0, 0}, {0, 3, 0}}, 1)};
    setup.bossLevels = {kbtest::UnitBlocksLevel("boss.json", {{0, 0, 0}})};
    setup.bossLevelFrequency = 0;
    setup.playReleaseTime = playReleaseTime;
    return setup;
}

using kbtest::Seed;

// A game at rest (nothing of its own plays), with the records of sounds and haptics emptied.
class Sounds : public ::testing::Test {
protected:
    // The game runs first and the records are emptied after, so that whatever the start of the
    // level recorded is not counted by the tests. The window is a parameter so that a derived
    // fixture can lengthen it.
    explicit Sounds(float window = 0.5f) : g(Scene(window)) {
        g.Seconds(0.3);
        g.engine().audio().ClearRecord();
        g.engine().haptics().ClearRecord();
    }
    void Request(SoundType t, float delay = 0, float pitch = 1) { g.sound()->PlaySound(t, delay, pitch); }
    std::size_t Played() { return g.sounds().size(); }
    std::size_t Haptics() { return g.haptics().size(); }
    // Clip names in the order they were played, for comparing a whole sequence at once.
    std::vector<std::string> Clips() {
        std::vector<std::string> out;
        for (const auto& p : g.sounds()) out.push_back(p.clip);
        return out;
    }

    HeadlessGame g;
};

TEST_F(Sounds, EachEffectPlaysItsClipWithItsHapticPresetAtTheRequestedPitch) {
    struct Case {
        SoundType type;
        std::string clip;
        HapticPreset preset;
        float pitch;
    };
    // The pitches are mixed on purpose: LevelCompleted at 1.0 follows Fail at 0.8, so a pitch left
    // over from the effect before would show.
    const std::vector<Case> cases = {{SoundType::Drop, "Drop", HapticPreset::Success, 1.0f},
                                     {SoundType::Fail, "Fail", HapticPreset::Failure, 0.8f},
                                     {SoundType::LevelCompleted, "LevelCompleted", HapticPreset::Success, 1.0f},
                                     {SoundType::Negative, "Negative", HapticPreset::Warning, 1.3f}};
    // Each differs from the one before, so all play inside one window.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].clip);
        Request(cases[i].type, 0, cases[i].pitch);
        g.Frames(1);
        // Fatal, because the checks below index entry i of both records.
        ASSERT_EQ(Played(), i + 1);
        ASSERT_EQ(Haptics(), i + 1);
        EXPECT_EQ(g.sounds()[i].clip, cases[i].clip);
        EXPECT_FLOAT_EQ(g.sounds()[i].pitch, cases[i].pitch);
        EXPECT_EQ(g.haptics()[i].preset, cases[i].preset);
        // The source keeps the pitch of the last effect that really played; later tests read it to
        // tell whether a dropped request touched it.
        EXPECT_FLOAT_EQ(g.sound()->audioSource->pitch, cases[i].pitch);
        EXPECT_EQ(g.sound()->_lastPlayedSound, cases[i].type);
        // False means the repeat window is open. It stays so through all four rows, which take 4
        // of the window's 30 frames, and yet each row plays: the window holds back only a repeat.
        EXPECT_FALSE(g.sound()->_canPlay);
    }
}

// Whatever rows the sound table has: the built scene gives each its own clip, named after the
// row (the name traces show) and not empty, and playing it plays that clip with the row's preset.
TEST_F(Sounds, EveryRowOfTheSoundTableHasItsOwnClipInTheBuiltScene) {
    std::set<std::string> names;
    for (const presentation::SoundEffect& row : presentation::kSoundEffects) {
        SCOPED_TRACE(row.name);
        // The set's insert reports false in second when the name was already there.
        EXPECT_TRUE(names.insert(row.name).second) << "names are unique";
        EXPECT_STREQ(presentation::SoundTypeName(row.type), row.name);
        // The row holds a pointer to a member of the sound manager, so this reads the manager's
        // own clip field for that row.
        const engine::AudioClip* clip = (g.sound()->*row.clip).get();
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->name(), row.name);
        EXPECT_FALSE(clip->samples.empty());

        Request(row.type);  // each row differs from the one before, so all play inside one window
        g.Frames(1);
        ASSERT_FALSE(g.sounds().empty());
        EXPECT_EQ(g.sounds().back().clip, row.name);
        ASSERT_FALSE(g.haptics().empty());
        EXPECT_EQ(g.haptics().back().preset, row.haptic);
    }
    // One play for each row in total: none was dropped as a repeat and none played twice.
    EXPECT_EQ(Played(), std::size(presentation::kSoundEffects));
}

TEST_F(Sounds, ARequestPlaysAfterItsDelayAndADelayOfZeroInTheNextFrame) {
    Request(SoundType::Drop, 0);
    EXPECT_EQ(Played(), 0u) << "never within the request";
    EXPECT_EQ(Haptics(), 0u);
    g.Frames(1);
    EXPECT_EQ(Played(), 1u);
    EXPECT_EQ(Haptics(), 1u);

    const double asked = g.now();
    // Fail differs from the Drop just played, so a window still open cannot swallow it and only
    // the delay is measured.
    Request(SoundType::Fail, 0.5f);
    // Half a second is 30 frames at 60 a second: after 29 nothing has played yet, and the 30th
    // brings the effect.
    g.Frames(29);
    EXPECT_EQ(Played(), 1u);
    g.Frames(1);
    ASSERT_EQ(Played(), 2u);
    // The recorded time is compared with the time of the request, so the delay counts from the
    // asking and not from the frame after it.
    EXPECT_NEAR(g.sounds()[1].time, asked + 0.5, 1e-6);
    EXPECT_NEAR(g.haptics()[1].time, asked + 0.5, 1e-6);
}

TEST_F(Sounds, TwoRequestsForTheSameEffectWakingInOneFrameWhileFreePlayOnce) {
    // The window must be closed at the start, or both requests could be dropped and the test would
    // show nothing about two waking together.
    ASSERT_TRUE(g.sound()->_canPlay);
    Request(SoundType::Negative, 0, 1.0f);
    // The first request to wake opens the window at once, so the second, in the same frame,
    // already counts as a repeat. The differing pitches tell which of the two was played.
    Request(SoundType::Negative, 0, 1.1f);
    g.Frames(1);
    EXPECT_EQ(Clips(), (std::vector<std::string>{"Negative"}));
    EXPECT_EQ(Haptics(), 1u) << "the dropped request plays no haptic either";
    EXPECT_FLOAT_EQ(g.sound()->audioSource->pitch, 1.0f) << "the dropped request's pitch is not applied";
}

TEST_F(Sounds, DifferentEffectsInOneWindowAllPlay) {
    // The second Negative wakes 10 frames after the first, well inside the 30-frame window, but
    // plays because Drop came between: a request is compared with the last effect played, not with
    // all those heard in the window.
    for (SoundType t : {SoundType::Negative, SoundType::Drop, SoundType::Negative}) {
        Request(t);
        g.Frames(5);
    }
    EXPECT_EQ(Clips(), (std::vector<std::string>{"Negative", "Drop", "Negative"}));
    EXPECT_EQ(Haptics(), 3u);
}

TEST_F(Sounds, TheWindowDropsTheSameEffectUntilItsEndCountedFromTheFirstPlay) {
    // Window 0.5 s = 30 frames from the first play, frame P.
    Request(SoundType::Negative);
    g.Frames(1);  // P
    ASSERT_EQ(Played(), 1u);
    g.Frames(9);
    Request(SoundType::Drop);  // wakes at P + 10: a different effect plays
    g.Frames(1);
    ASSERT_EQ(Clips(), (std::vector<std::string>{"Negative", "Drop"}));
    // From P + 10 these 18 frames lead to P + 28, so the next request wakes at P + 29, the last
    // frame in which a repeat is dropped.
    g.Frames(18);
    Request(SoundType::Drop, 0, 1.7f);  // wakes at P + 29: still inside the window
    g.Frames(1);
    EXPECT_EQ(Played(), 2u);
    EXPECT_EQ(Haptics(), 2u);
    EXPECT_FLOAT_EQ(g.sound()->audioSource->pitch, 1.0f);
    Request(SoundType::Drop, 0, 1.7f);  // wakes at P + 30: the window, not lengthened by Drop, is over
    g.Frames(1);
    // Had Drop at P + 10 restarted the window, it would have run to P + 40 and this third play
    // would be missing.
    EXPECT_EQ(Clips(), (std::vector<std::string>{"Negative", "Drop", "Drop"}));
    EXPECT_EQ(Haptics(), 3u);
    EXPECT_FLOAT_EQ(g.sound()->audioSource->pitch, 1.7f);
}

// The window lasts playReleaseTime: a repeat waking one frame before its end is dropped, one
// waking at its end plays.
class SoundWindow : public ::testing::TestWithParam<int> {};

TEST_P(SoundWindow, EndsAfterPlayReleaseTime) {
    // The window length in frames, turned into seconds below: 30 gives 0.5.
    const int frames = GetParam();
    HeadlessGame g(Scene(static_cast<float>(frames) / 60.0f));
    g.Seconds(0.3);
    g.engine().audio().ClearRecord();
    g.sound()->PlaySound(SoundType::Drop, 0, 1);
    g.Frames(1);
    ASSERT_EQ(g.sounds().size(), 1u);
    // With the first play at frame P, this leads to P + frames - 2; the next request then wakes at
    // P + frames - 1 and the one after it at P + frames. The parameter must be at least 2, where
    // no frame is skipped here.
    g.Frames(frames - 2);
    g.sound()->PlaySound(SoundType::Drop, 0, 1);
    g.Frames(1);
    EXPECT_EQ(g.sounds().size(), 1u) << "one frame before the end";
    g.sound()->PlaySound(SoundType::Drop, 0, 1);
    g.Frames(1);
    EXPECT_EQ(g.sounds().size(), 2u) << "at the end";
    EXPECT_FALSE(g.sound()->_canPlay) << "a new window opened";
}

// Several of these lengths, such as 6 / 60 = 0.1, have no exact float value, so the list also
// checks that rounding does not shift the end of the window by a frame.
INSTANTIATE_TEST_SUITE_P(Lengths, SoundWindow, ::testing::Values(2, 6, 12, 15, 30, 45, 60, 120));

class LongWindowSounds : public Sounds {
protected:
    // Two seconds, so that a request delayed by one second still wakes inside the window.
    LongWindowSounds() : Sounds(2.0f) {}
};

TEST_F(LongWindowSounds, ADelayedLevelCompletedIsDroppedWithItsHapticWhileItsWindowIsOpen) {
    Request(SoundType::LevelCompleted);
    g.Frames(1);
    ASSERT_EQ(Played(), 1u);
    Request(SoundType::LevelCompleted, 1.0f);
    // The delayed request wakes about 60 frames after the first play, half way through the
    // 120-frame window, and these 66 frames go past that moment.
    g.Seconds(1.1);
    EXPECT_EQ(Played(), 1u);
    EXPECT_EQ(Haptics(), 1u);
    // This brings the game to about 126 frames after the first play, just beyond the window's end
    // at 120, so the last request is no longer a repeat.
    g.Seconds(1.0);
    Request(SoundType::LevelCompleted, 0);
    g.Frames(1);
    EXPECT_EQ(Played(), 2u) << "after the window";
}

TEST_F(Sounds, TheSoundSwitchHoldsTheAudioButNotTheRequestsOrTheirHaptics) {
    ASSERT_TRUE(g.Tap("sounds"));
    ASSERT_TRUE(g.engine().audio().paused());
    // Only the haptics are emptied. The sounds are not, so the count of 1 below also shows that
    // tapping the switch played no effect of its own.
    g.engine().haptics().ClearRecord();
    Request(SoundType::Fail);
    g.Frames(1);
    ASSERT_EQ(Played(), 1u) << "the request passes the repeat check";
    // The effect is still recorded while the audio is held; the record carries the paused state it
    // was played under.
    EXPECT_TRUE(g.sounds()[0].paused);
    ASSERT_EQ(Haptics(), 1u);
    EXPECT_EQ(g.haptics()[0].preset, HapticPreset::Failure);

    ASSERT_TRUE(g.Tap("vibrations"));
    // A full second outlasts the half-second window, so the second Fail is not dropped as a repeat
    // and the missing haptic can only come from the switch.
    g.Seconds(1);
    Request(SoundType::Fail);
    g.Frames(1);
    EXPECT_EQ(Played(), 2u);
    EXPECT_EQ(Haptics(), 1u) << "vibrations off: no haptic";
}

// ---- options -------------------------------------------------------------------------------

struct SwitchCase {
    std::string name;
    // Settings written before the game starts. A key left out stands for a switch the player has
    // never touched, which must read as on.
    std::map<std::string, int> stored;
    bool soundsOn, vibrationsOn;
};

class OptionsStart : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(OptionsStart, ReadsTheStoredSwitchesAndAppliesThem) {
    const SwitchCase& c = GetParam();
    // The seed goes in with the construction, because the switches are read as the scene starts.
    HeadlessGame g(Scene(0.1f), Seed(c.stored));
    g.Frames(1);
    presentation::Options* o = g.options();
    EXPECT_EQ(o->soundsOn, c.soundsOn);
    EXPECT_EQ(o->vibrationsOn, c.vibrationsOn);
    EXPECT_EQ(g.engine().audio().paused(), !c.soundsOn);
    EXPECT_EQ(g.engine().haptics().enabled(), c.vibrationsOn);
    // Entry 0 of each pair is the object shown while the switch is on, entry 1 the one shown while
    // it is off; exactly one of the two may be active.
    EXPECT_EQ(o->sounds[0]->activeSelf(), c.soundsOn);
    EXPECT_EQ(o->sounds[1]->activeSelf(), !c.soundsOn);
    EXPECT_EQ(o->vibrations[0]->activeSelf(), c.vibrationsOn);
    EXPECT_EQ(o->vibrations[1]->activeSelf(), !c.vibrationsOn);
}

// The last row pins the rule for odd stored values: only 0 is off, so 7 and -1 both read as on.
INSTANTIATE_TEST_SUITE_P(Stored, OptionsStart,
                         ::testing::Values(SwitchCase{"FirstRun", {}, true, true},
                                           SwitchCase{"BothOn", {{"Sounds", 1}, {"Vibrations", 1}}, true, true},
                                           SwitchCase{"SoundsOff", {{"Sounds", 0}}, false, true},
                                           SwitchCase{"VibrationsOff", {{"Vibrations", 0}}, true, false},
                                           SwitchCase{"NotZeroIsOn", {{"Sounds", 7}, {"Vibrations", -1}}, true, true}),
                         [](const auto& info) { return info.param.name; });

TEST(Options, FlippingSoundsStoresItHoldsTheAudioAndSurvivesAReload) {
    HeadlessGame g(Scene(0.1f));
    g.Frames(1);
    ASSERT_TRUE(g.Tap("sounds"));
    // The default of -1 keeps a key that was never written apart from a stored 0.
    EXPECT_EQ(g.settings().GetInt("Sounds", -1), 0);
    // A flip stores its own switch only; the other one stays unwritten and goes on using its
    // default.
    EXPECT_FALSE(g.settings().HasKey("Vibrations"));
    EXPECT_TRUE(g.engine().audio().paused());
    EXPECT_FALSE(g.options()->sounds[0]->activeSelf());
    EXPECT_TRUE(g.options()->sounds[1]->activeSelf());
    EXPECT_TRUE(g.options()->vibrations[0]->activeSelf());

    g.gm()->ReloadScene(false);
    ASSERT_TRUE(g.WaitForReload());
    g.Frames(1);
    // Options is asked for again after the reload, so the checks read the scene now in place and
    // not a pointer taken before it.
    EXPECT_FALSE(g.options()->soundsOn);
    EXPECT_TRUE(g.engine().audio().paused());
    EXPECT_TRUE(g.options()->sounds[1]->activeSelf());

    ASSERT_TRUE(g.Tap("sounds"));
    EXPECT_EQ(g.settings().GetInt("Sounds", -1), 1);
    EXPECT_FALSE(g.engine().audio().paused());
    EXPECT_TRUE(g.options()->sounds[0]->activeSelf());
    EXPECT_FALSE(g.options()->sounds[1]->activeSelf());
}

TEST(Options, FlippingVibrationsStoresItAndKeepsHapticsOffAfterARestart) {
    // Both play hints are marked as seen, so that no tutorial takes part in the taps and the drag
    // below.
    HeadlessGame g(Scene(0.1f), Seed({{"TutorialPlayShownKey", 1}, {"TutorialPlayShownPhaseTwoKey", 1}}));
    g.Seconds(0.3);
    ASSERT_TRUE(g.Tap("vibrations"));
    EXPECT_EQ(g.settings().GetInt("Vibrations", -1), 0);
    EXPECT_FALSE(g.engine().haptics().enabled());
    EXPECT_TRUE(g.options()->vibrations[1]->activeSelf());

    // Fail (budget 1, two blocks) and restart.
    g.engine().haptics().ClearRecord();
    // The one drag the budget allows, with a second block still standing, ends the level in a
    // failure.
    g.DragBlock(g.BlocksLeft().front(), Vector3::right());
    g.Seconds(1.6);
    ASSERT_TRUE(g.Tap("restart"));
    ASSERT_TRUE(g.WaitForReload());
    g.Frames(1);
    EXPECT_FALSE(g.options()->vibrationsOn);
    EXPECT_FALSE(g.engine().haptics().enabled());
    EXPECT_FALSE(g.options()->vibrations[0]->activeSelf());
    EXPECT_TRUE(g.options()->vibrations[1]->activeSelf());
    EXPECT_TRUE(g.options()->sounds[0]->activeSelf());
    // The haptics record was emptied just before the drag, so it covers the failure, the tap on
    // restart and the new start.
    EXPECT_TRUE(g.haptics().empty()) << "no preset played through the fail and the restart";
    EXPECT_FALSE(g.sounds().empty()) << "the sounds still played";
}

}  // namespace

// ---- the music -------------------------------------------------------------------------------

TEST(Music, LoopsQuietlyUnderTheEffectsWithItsOwnStoredSwitch) {
    HeadlessGame g(Scene(0.1f));
    g.Frames(1);
    // Taken from the engine and not from the scene, so the reference can be used across both
    // reloads below.
    engine::AudioSystem& audio = g.engine().audio();
    EXPECT_EQ(audio.music(), nullptr) << "the first frame does not wait for the loop to be made";
    g.Frames(1);
    // Fatal, because the comparisons that follow rely on a real clip: with none, a null would
    // match a null.
    ASSERT_NE(g.assets().music, nullptr);
    ASSERT_EQ(audio.music(), g.assets().music.get()) << "on at the first run";
    EXPECT_LT(audio.musicVolume(), 0.5f) << "quiet under the effects";
    // The sound switch holds the effects only; the music plays on, and keeps its place across
    // a reload (the same clip is not started again).
    ASSERT_TRUE(g.Tap("sounds"));
    EXPECT_EQ(audio.music(), g.assets().music.get());
    g.gm()->ReloadScene(false);
    ASSERT_TRUE(g.WaitForReload());
    g.Frames(1);
    EXPECT_EQ(audio.music(), g.assets().music.get());

    ASSERT_TRUE(g.Tap("music"));
    // Switching the music off leaves no current clip at all, unlike the sound switch, which only
    // pauses the effects.
    EXPECT_EQ(audio.music(), nullptr);
    EXPECT_EQ(g.settings().GetInt("Music", -1), 0);
    EXPECT_FALSE(g.options()->music[0]->activeSelf());
    EXPECT_TRUE(g.options()->music[1]->activeSelf());
    g.gm()->ReloadScene(false);
    ASSERT_TRUE(g.WaitForReload());
    g.Frames(1);
    EXPECT_EQ(audio.music(), nullptr) << "off stays off after a reload";
    ASSERT_TRUE(g.Tap("music"));
    // Switching it on again brings the loop back at once, with no frame in between, even though
    // this scene started with the music off.
    EXPECT_EQ(audio.music(), g.assets().music.get());
    EXPECT_EQ(g.settings().GetInt("Music", -1), 1);
}
