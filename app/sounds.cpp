#include "app/sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace app {

namespace {
constexpr double kTau = 6.283185307179586;

// Rises from 0 to 1 over `ramp` seconds along half a cosine: no step at the start.
double SoftRamp(double t, double ramp) {
    if (ramp <= 0 || t >= ramp) return 1.0;
    return 0.5 - 0.5 * std::cos(kTau * 0.5 * t / ramp);
}

// One voice: partials of a base frequency gliding from f0 to f1, shaped by a soft attack, an
// exponential decay and a soft release over the last `release` seconds, so it starts and ends
// at zero whatever the decay has left.
struct Voice {
    double start = 0, length = 0.2;
    double f0 = 440, f1 = 440;
    double gain = 0.4;
    double attack = 0.004, decay = 6, release = 0.03;
    double partials[3] = {1.0, 0.0, 0.0};  // amplitudes of the 1st, 2nd and 3rd harmonic
};

void Add(std::vector<float>& out, int rate, const Voice& v) {
    const std::size_t first = static_cast<std::size_t>(v.start * rate);
    const std::size_t n = static_cast<std::size_t>(v.length * rate);
    if (out.size() < first + n) out.resize(first + n, 0.0f);
    double phase = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        // An exponential glide: a pitch change sounds even on a log scale.
        const double f = v.f0 * std::pow(v.f1 / v.f0, t / v.length);
        phase += kTau * f / rate;
        const double env = SoftRamp(t, v.attack) * std::exp(-v.decay * t) * SoftRamp(v.length - t, v.release);
        double s = 0;
        for (int h = 0; h < 3; ++h) s += v.partials[h] * std::sin(phase * (h + 1));
        out[first + i] += static_cast<float>(v.gain * env * s);
    }
}

// The knock: a hollow wooden body (two inharmonic partials that die within a few tens of
// milliseconds) struck by a short band-limited click of noise.
void Knock(std::vector<float>& out, int rate) {
    Voice body;
    body.length = 0.09;
    body.f0 = 620;
    body.f1 = 560;
    body.gain = 0.45;
    body.attack = 0.0015;
    body.decay = 48;
    body.release = 0.02;
    Add(out, rate, body);
    Voice ring = body;
    ring.f0 = 1390;
    ring.f1 = 1330;
    ring.gain = 0.22;
    ring.decay = 80;
    Add(out, rate, ring);

    // The strike: noise from a fixed-seed generator, low-passed twice, gone after ~10 ms.
    std::uint32_t seed = 0x2545F491u;
    double lp1 = 0, lp2 = 0;
    const std::size_t n = static_cast<std::size_t>(0.02 * rate);
    for (std::size_t i = 0; i < n && i < out.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double white = static_cast<double>(seed >> 8) / static_cast<double>(1u << 24) * 2.0 - 1.0;
        lp1 += 0.35 * (white - lp1);
        lp2 += 0.35 * (lp1 - lp2);
        const double t = static_cast<double>(i) / rate;
        const double env = SoftRamp(t, 0.0015) * std::exp(-420 * t) * SoftRamp(0.02 - t, 0.004);
        out[i] += static_cast<float>(0.9 * env * lp2);
    }
}
}  // namespace

std::vector<float> SynthesizeEffect(Effect e, int rate) {
    std::vector<float> out;
    switch (e) {
        case Effect::Drop: {
            // A quick rising "bloop" as the block pops out of the cluster.
            Voice v;
            v.length = 0.26;
            v.f0 = 520;
            v.f1 = 1040;
            v.gain = 0.5;
            v.attack = 0.006;
            v.decay = 9;
            v.release = 0.06;
            v.partials[1] = 0.2;
            Add(out, rate, v);
            break;
        }
        case Effect::Fail: {
            // Two soft falling notes, in the range a phone speaker plays well.
            Voice a;
            a.length = 0.32;
            a.f0 = 440;
            a.f1 = 415;
            a.gain = 0.4;
            a.attack = 0.01;
            a.decay = 4;
            a.release = 0.08;
            a.partials[1] = 0.25;
            a.partials[2] = 0.12;
            Add(out, rate, a);
            Voice b = a;
            b.start = 0.28;
            b.length = 0.55;
            b.f0 = 349;
            b.f1 = 311;
            b.release = 0.2;
            b.decay = 3;
            Add(out, rate, b);
            break;
        }
        case Effect::LevelCompleted: {
            // A rising three-note chime with a bell-like overtone, the last note left to ring.
            const double notes[3] = {523.25, 659.25, 783.99};
            for (int k = 0; k < 3; ++k) {
                Voice v;
                v.start = 0.12 * k;
                v.length = k == 2 ? 0.62 : 0.32;
                v.f0 = v.f1 = notes[k];
                v.gain = k == 2 ? 0.34 : 0.3;
                v.attack = 0.004;
                v.decay = k == 2 ? 4 : 6;
                v.release = k == 2 ? 0.2 : 0.06;
                v.partials[1] = 0.3;
                v.partials[2] = 0.08;
                Add(out, rate, v);
            }
            break;
        }
        case Effect::Knock: Knock(out, rate); break;
    }
    for (float& v : out) v = std::clamp(v, -1.0f, 1.0f);
    return out;
}

}  // namespace app
