#include "app/sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "presentation/sound_effects.h"

namespace app {

namespace {
constexpr double kTau = 6.283185307179586;

// Rises from 0 to 1 over `ramp` seconds along half a cosine: no step at the start.
double SoftRamp(double t, double ramp) {
    // A zero ramp must return here, before the division below.
    if (ramp <= 0 || t >= ramp) return 1.0;
    return 0.5 - 0.5 * std::cos(kTau * 0.5 * t / ramp);
}

void Add(std::vector<float>& out, int rate, const presentation::SoundVoice& v) {
    const std::size_t first = static_cast<std::size_t>(v.start * rate);
    const std::size_t n = static_cast<std::size_t>(v.length * rate);
    if (out.size() < first + n) out.resize(first + n, 0.0f);
    double phase = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        // An exponential glide: a pitch change sounds even on a log scale.
        const double f = v.f0 == v.f1 ? v.f0 : v.f0 * std::pow(v.f1 / v.f0, t / v.length);
        phase += kTau * f / rate;
        const double env = SoftRamp(t, v.attack) * std::exp(-v.decay * t) * SoftRamp(v.length - t, v.release);
        double s = 0;
        for (int h = 0; h < 3; ++h) s += v.partials[h] * std::sin(phase * (h + 1));
        out[first + i] += static_cast<float>(v.gain * env * s);
    }
}

void Add(std::vector<float>& out, int rate, const presentation::SoundStrike& k) {
    const std::size_t n = static_cast<std::size_t>(k.length * rate);
    if (out.size() < n) out.resize(n, 0.0f);
    std::uint32_t seed = k.seed;
    double lp1 = 0, lp2 = 0;
    for (std::size_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits map to [-1, 1): 0 gives -1 and 2^23 gives 0.
        const double white = static_cast<double>(seed >> 8) / static_cast<double>(1u << 24) * 2.0 - 1.0;
        lp1 += k.smoothing * (white - lp1);
        lp2 += k.smoothing * (lp1 - lp2);
        const double t = static_cast<double>(i) / rate;
        const double env = SoftRamp(t, k.attack) * std::exp(-k.decay * t) * SoftRamp(k.length - t, k.release);
        out[i] += static_cast<float>(k.gain * env * lp2);
    }
}
}  // namespace

std::vector<float> SynthesizeEffect(presentation::SoundType type, int rate) {
    const presentation::SoundEffect& effect = presentation::SoundEffectOf(type);
    std::vector<float> out;
    for (const presentation::SoundVoice& v : effect.voices) Add(out, rate, v);
    Add(out, rate, effect.strike);
    // Overlapping parts add up, so the sum can pass 1 even when no single part does.
    for (float& v : out) v = std::clamp(v, -1.0f, 1.0f);
    return out;
}

namespace {
// One chord of the loop: its three tones (Hz) and the low note under them.
struct Chord {
    double tones[3];
    double low;
};
constexpr Chord kChords[] = {
    {{261.63, 329.63, 392.00}, 130.81},  // C
    {{220.00, 261.63, 329.63}, 110.00},  // A minor
    {{174.61, 220.00, 261.63}, 87.31},   // F
    {{196.00, 246.94, 293.66}, 98.00},   // G
};
constexpr double kChordSeconds = 3.2;
constexpr int kArpeggioNotes = 8;  // per chord
constexpr int kArpeggio[kArpeggioNotes] = {0, 1, 2, 1, 0, 1, 2, 1};

}  // namespace

namespace {
// The loop's three kinds of voice, without their time and pitch: the pad, slow to rise and to
// fade so one chord melts into the next; the low note under it; the arpeggio's soft plucks.
constexpr presentation::SoundVoice kPad{.gain = 0.11, .attack = 0.5, .decay = 0.15, .release = 0.7, .partials = {1.0, 0.15, 0.0}};
constexpr presentation::SoundVoice kLow{.gain = 0.16, .attack = 0.2, .decay = 0.4, .release = 0.6, .partials = {1.0, 0.3, 0.1}};
constexpr presentation::SoundVoice kPluck{.gain = 0.08, .attack = 0.01, .decay = 5, .release = 0.12, .partials = {1.0, 0.2, 0.05}};

// `kind` held at `f` Hz from `start` for `length` seconds.
presentation::SoundVoice Held(presentation::SoundVoice kind, double start, double length, double f) {
    kind.start = start;
    kind.length = length;
    kind.f0 = kind.f1 = f;
    return kind;
}
}  // namespace

MusicLoopMaker::MusicLoopMaker() : out_(static_cast<std::size_t>(kChordSeconds * std::size(kChords) * kMusicSampleRate), 0.0f) {
    double at = 0;
    for (const Chord& c : kChords) {
        for (double tone : c.tones) voices_.push_back(Held(kPad, at, kChordSeconds, tone));
        voices_.push_back(Held(kLow, at, kChordSeconds, c.low));
        // The arpeggio: an octave up, one pluck per beat's half.
        const double step = kChordSeconds / kArpeggioNotes;
        for (int i = 0; i < kArpeggioNotes; ++i) voices_.push_back(Held(kPluck, at + i * step, step, c.tones[kArpeggio[i]] * 2));
        at += kChordSeconds;
    }
}

bool MusicLoopMaker::Step() {
    if (!done()) Add(out_, kMusicSampleRate, voices_[next_++]);
    return done();
}

std::vector<float> MusicLoopMaker::Take() {
    // Every voice ends within its chord, so the loop is its own length.
    out_.resize(static_cast<std::size_t>(kChordSeconds * std::size(kChords) * kMusicSampleRate));
    for (float& v : out_) v = std::clamp(v, -1.0f, 1.0f);
    return std::move(out_);
}

namespace {
std::vector<float> MakeMusicLoop() {
    MusicLoopMaker maker;
    while (!maker.Step()) {}
    return maker.Take();
}
}  // namespace

const std::vector<float>& MusicLoop() {
    static const std::vector<float> loop = MakeMusicLoop();
    return loop;
}

}  // namespace app
