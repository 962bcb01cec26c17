/*
 * Turns a seed into a repeatable stream of 32-bit draws and scales each draw to an integer or
 * float range. The Random functions forward to the current engine's generator, so their callers
 * share one sequence and an extra draw shifts every later result.
 */
#include "engine/core/random.h"

#include "engine/core/engine.h"

namespace engine {

namespace {
std::uint64_t SplitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
std::uint32_t Rotl(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
}  // namespace

void RandomSource::Seed(std::uint64_t seed) {
    std::uint64_t x = seed;
    std::uint64_t a = SplitMix(x), b = SplitMix(x);
    s_[0] = static_cast<std::uint32_t>(a);
    s_[1] = static_cast<std::uint32_t>(a >> 32);
    s_[2] = static_cast<std::uint32_t>(b);
    s_[3] = static_cast<std::uint32_t>(b >> 32);
    // An all-zero state would stay zero through every xor, shift and rotate, giving nothing but
    // zeros.
    if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
}

std::uint32_t RandomSource::NextUInt() {
    ++draws_;
    std::uint32_t result = Rotl(s_[1] * 5, 7) * 9;
    std::uint32_t t = s_[1] << 9;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 11);
    return result;
}

int RandomSource::Range(int lo, int hi) {
    if (hi <= lo) return lo;
    // Widened before subtracting, since hi - lo can overflow int. With lo 10 and hi 16 the span is
    // 6; a draw of 0x80000000 gives r = 3 and the result 13.
    std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo);
    // Multiply-shift keeps the draw count at exactly one; the bias is below 2^-32 * span.
    std::uint64_t r = (static_cast<std::uint64_t>(NextUInt()) * span) >> 32;
    return static_cast<int>(lo + static_cast<std::int64_t>(r));
}

// Dividing by 2^32 - 1 lets the largest draw reach exactly 1.
float RandomSource::Value() { return static_cast<float>(NextUInt() / 4294967295.0); }

float RandomSource::Range(float lo, float hi) { return lo + (hi - lo) * Value(); }

namespace Random {
void InitState(std::uint64_t seed) { Engine::Current().random().Seed(seed); }
int Range(int lo, int hi) { return Engine::Current().random().Range(lo, hi); }
float Range(float lo, float hi) { return Engine::Current().random().Range(lo, hi); }
float value() { return Engine::Current().random().Value(); }
std::uint64_t DrawCount() { return Engine::Current().random().DrawCount(); }
}  // namespace Random

}  // namespace engine
