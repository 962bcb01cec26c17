// Cost of the easing curves: one curve picked by type, and one Easer step.

#include <benchmark/benchmark.h>

#include "toolkit/easing.h"

namespace {

using toolkit::Easer;
using toolkit::Easing;

// Interpolate(p, type) for one curve over a sweep of 1024 progress values.
void BM_InterpolateByType(benchmark::State& state) {
    auto type = static_cast<Easing::EaseType>(state.range(0));
    float p = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Easing::Interpolate(p, type));
        p += 1.0f / 1024.0f;
        if (p > 1.0f) p = 0.0f;
    }
}
BENCHMARK(BM_InterpolateByType)->DenseRange(0, 30);

// One Easer step of a running elastic ease, rewound when it completes.
void BM_EaserStep(benchmark::State& state) {
    Easer easer;
    easer.duration = 2.0f;
    easer.easeType = Easing::EaseType::ElasticEaseInOut;
    for (auto _ : state) {
        if (!easer.Step(1.0f / 60.0f)) easer.Reset();
        benchmark::DoNotOptimize(easer.InterpolatedValue());
    }
}
BENCHMARK(BM_EaserStep);

}  // namespace

BENCHMARK_MAIN();
