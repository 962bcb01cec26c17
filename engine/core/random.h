// engine/core/random.h — the shared pseudo-random source.
//
// One generator per Engine (xoshiro128** seeded through splitmix64), reached through the
// `Random` facade. Seedable, so a run is repeatable; counts its draws so tests can check how
// many numbers an algorithm consumed. Depends on the standard library only.
#pragma once

#include <cstdint>

namespace engine {

class RandomSource {
public:
    explicit RandomSource(std::uint64_t seed = 0x6b6e6f636bULL) { Seed(seed); }

    void Seed(std::uint64_t seed);
    // Uniform 32-bit draw; every other draw is built on exactly one of these.
    std::uint32_t NextUInt();
    // Integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    int Range(int minInclusive, int maxExclusive);
    // Float in [minInclusive, maxInclusive].
    float Range(float minInclusive, float maxInclusive);
    // Float in [0, 1].
    float Value();
    std::uint64_t DrawCount() const { return draws_; }

private:
    std::uint32_t s_[4]{};
    std::uint64_t draws_ = 0;
};

// Facade over the current engine's shared generator.
namespace Random {
void InitState(std::uint64_t seed);
int Range(int minInclusive, int maxExclusive);
float Range(float minInclusive, float maxInclusive);
float value();
std::uint64_t DrawCount();
}  // namespace Random

}  // namespace engine
