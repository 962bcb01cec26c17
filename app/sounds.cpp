/*
 * Renders one row of the sound table into mono float samples. The voices and then the strike are
 * added into one shared buffer, which grows to fit the longest part, and the finished mix is
 * clamped. Voices and strike share one envelope: soft attack, exponential decay, and a soft
 * release counted back from the end.
 */
#include "app/sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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
    // Start 0.5 s and length 0.25 s at 44100 give first 22050 and n 11025, so the buffer needs
    // 33075 samples.
    const std::size_t first = static_cast<std::size_t>(v.start * rate);
    const std::size_t n = static_cast<std::size_t>(v.length * rate);
    if (out.size() < first + n) out.resize(first + n, 0.0f);
    double phase = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        // An exponential glide: a pitch change sounds even on a log scale.
        const double f = v.f0 * std::pow(v.f1 / v.f0, t / v.length);
        // The phase is summed because f changes with each sample; computing it as f * t would bend
        // the glide.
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

}  // namespace app
