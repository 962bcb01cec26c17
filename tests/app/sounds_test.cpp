// The four synthesised effects: each short, audible without clipping, starting and ending at
// zero with no step between samples (no click); the knock percussive, and all four told apart.
#include "app/sounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using presentation::SoundType;
constexpr int kRate = 44100;

struct Traits {
    double seconds;    // length
    double peak;       // largest magnitude
    double peakAt;     // when the envelope peaks, s
    double tail;       // share of the energy after the first 30 ms
    double crossings;  // zero crossings per second: the brightness
    double maxJump;    // largest step between two samples
    double edgeStart;  // largest magnitude in the first 0.1 ms
    double edgeEnd;    // largest magnitude in the last 2 ms
};

Traits Measure(const std::vector<float>& s) {
    Traits t{};
    t.seconds = static_cast<double>(s.size()) / kRate;
    double energy = 0, late = 0;
    std::size_t at = 0, crossings = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double v = s[i];
        if (std::fabs(v) > t.peak) {
            t.peak = std::fabs(v);
            at = i;
        }
        energy += v * v;
        if (i >= static_cast<std::size_t>(0.03 * kRate)) late += v * v;
        if (i > 0) {
            t.maxJump = std::max(t.maxJump, std::fabs(v - s[i - 1]));
            crossings += (s[i - 1] < 0) != (v < 0);
        }
        if (i < static_cast<std::size_t>(0.0001 * kRate)) t.edgeStart = std::max(t.edgeStart, std::fabs(v));
        if (i + static_cast<std::size_t>(0.002 * kRate) >= s.size()) t.edgeEnd = std::max(t.edgeEnd, std::fabs(v));
    }
    t.peakAt = static_cast<double>(at) / kRate;
    t.tail = energy > 0 ? late / energy : 0;
    t.crossings = static_cast<double>(crossings) / t.seconds;
    return t;
}

struct Named {
    const char* name;
    SoundType effect;
};
const Named kEffects[] = {
    {"drop", SoundType::Drop}, {"fail", SoundType::Fail}, {"level completed", SoundType::LevelCompleted}, {"knock", SoundType::Negative}};

TEST(SynthesisedSounds, EveryEffectIsShortAudibleAndFreeOfClicks) {
    for (const Named& n : kEffects) {
        SCOPED_TRACE(n.name);
        const Traits t = Measure(app::SynthesizeEffect(n.effect, kRate));
        EXPECT_GT(t.seconds, 0.05);
        EXPECT_LT(t.seconds, 1.0);
        EXPECT_GT(t.peak, 0.3) << "loud enough for a phone speaker";
        EXPECT_LT(t.peak, 0.95) << "never clipped";
        EXPECT_LT(t.edgeStart, 0.02) << "starts at zero";
        EXPECT_LT(t.edgeEnd, 0.01) << "ends at zero";
        EXPECT_LT(t.maxJump, 0.2) << "no step between two samples";
    }
}

TEST(SynthesisedSounds, TheKnockIsPercussiveAndEveryEffectSoundsDifferent) {
    std::vector<Traits> all;
    for (const Named& n : kEffects) all.push_back(Measure(app::SynthesizeEffect(n.effect, kRate)));
    const Traits& knock = all[3];
    EXPECT_LT(knock.peakAt, 0.003) << "a sharp attack";
    EXPECT_LT(knock.tail, 0.1) << "it dies within 30 ms";
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(kEffects[i].name);
        EXPECT_LT(knock.seconds, all[i].seconds / 2) << "the shortest by far";
        EXPECT_GT(all[i].tail, 0.5) << "the others sing on";
    }
    // Any two effects differ clearly in length or in brightness.
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = i + 1; j < all.size(); ++j) {
            SCOPED_TRACE(std::string(kEffects[i].name) + " and " + kEffects[j].name);
            const double length = std::max(all[i].seconds, all[j].seconds) / std::min(all[i].seconds, all[j].seconds);
            const double bright = std::max(all[i].crossings, all[j].crossings) / std::min(all[i].crossings, all[j].crossings);
            EXPECT_GT(std::max(length, bright), 1.25);
        }
}

}  // namespace

TEST(SynthesisedSounds, TheMusicIsAQuietSeamlessLoop) {
    const std::vector<float>& loop = app::MusicLoop();
    const double seconds = static_cast<double>(loop.size()) / app::kMusicSampleRate;
    EXPECT_GT(seconds, 8.0);
    EXPECT_LT(seconds, 30.0);
    double peak = 0, energy = 0, jump = 0;
    for (std::size_t i = 0; i < loop.size(); ++i) {
        peak = std::max(peak, static_cast<double>(std::fabs(loop[i])));
        energy += static_cast<double>(loop[i]) * loop[i];
        // From the last sample the loop goes on with the first.
        jump = std::max(jump, static_cast<double>(std::fabs(loop[(i + 1) % loop.size()] - loop[i])));
    }
    const double rms = std::sqrt(energy / static_cast<double>(loop.size()));
    EXPECT_LT(peak, 0.95) << "never clipped";
    EXPECT_GT(rms, 0.02) << "there is something to hear";
    EXPECT_LT(rms, 0.3) << "a background, not a foreground";
    EXPECT_LT(jump, 0.1) << "no click, also where the loop starts again";
    EXPECT_EQ(&app::MusicLoop(), &loop) << "made once";
}

// Made a voice at a time (a frame's worth of work each), the music is the same loop.
TEST(SynthesisedSounds, TheMusicMadeAVoiceAtATimeIsTheSameLoop) {
    app::MusicLoopMaker maker;
    int steps = 1;
    while (!maker.Step()) ++steps;
    EXPECT_GT(steps, 16) << "small pieces";
    EXPECT_TRUE(maker.done());
    EXPECT_EQ(maker.Take(), app::MusicLoop());
}
