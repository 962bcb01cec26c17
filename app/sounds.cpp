#include "app/sounds.h"

#include <cmath>

namespace app {

namespace {
constexpr double kTau = 6.283185307179586;

// Adds a decaying sine sweep from f0 to f1 Hz starting at `start` seconds.
void Tone(std::vector<float>& out, int rate, double start, double length, double f0, double f1, double gain,
          double decay) {
    std::size_t first = static_cast<std::size_t>(start * rate);
    std::size_t n = static_cast<std::size_t>(length * rate);
    if (out.size() < first + n) out.resize(first + n, 0.0f);
    double phase = 0;
    for (std::size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / rate;
        double f = f0 + (f1 - f0) * (t / length);
        phase += kTau * f / rate;
        double attack = std::fmin(1.0, t / 0.004);
        double env = attack * std::exp(-decay * t);
        // a little second harmonic for body
        double v = std::sin(phase) + 0.25 * std::sin(2 * phase);
        out[first + i] += static_cast<float>(gain * env * v);
    }
}
}  // namespace

std::vector<float> SynthesizeEffect(Effect e, int rate) {
    std::vector<float> out;
    switch (e) {
        case Effect::Drop: Tone(out, rate, 0.0, 0.35, 880, 440, 0.45, 9); break;
        case Effect::Fail:
            Tone(out, rate, 0.0, 0.30, 330, 290, 0.45, 5);
            Tone(out, rate, 0.25, 0.55, 262, 196, 0.45, 4);
            break;
        case Effect::LevelCompleted:
            Tone(out, rate, 0.00, 0.30, 523.25, 523.25, 0.35, 6);
            Tone(out, rate, 0.12, 0.30, 659.25, 659.25, 0.35, 6);
            Tone(out, rate, 0.24, 0.60, 783.99, 783.99, 0.40, 4);
            break;
        case Effect::Knock: Tone(out, rate, 0.0, 0.12, 420, 380, 0.5, 30); break;
    }
    for (float& v : out) v = std::fmax(-1.0f, std::fmin(1.0f, v));
    return out;
}

}  // namespace app
