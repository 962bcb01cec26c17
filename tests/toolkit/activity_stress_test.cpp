// Activity listener registration from several threads at once: no registration may be lost,
// and starts and stops on the main thread may run while the lists are being replaced.
// Also run under ThreadSanitizer (preset "tsan").
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "toolkit/activity.h"

namespace {

constexpr int kThreads = 8;
constexpr int kPerThread = 100;
constexpr int kRounds = 3;

// One listener target; called on the main thread only.
struct Slot {
    int thread = 0;
    int index = 0;
    std::vector<std::pair<int, int>>* trace = nullptr;
    int calls = 0;
    void Hit() {
        ++calls;
        if (trace) trace->emplace_back(thread, index);
    }
};

// Runs `work(t)` on kThreads threads released together, while `mainLoop()` runs on this
// thread until they are all done.
template <class Work, class MainLoop>
void RunTogether(Work work, MainLoop mainLoop) {
    std::atomic<bool> go{false};
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
            work(t);
            finished.fetch_add(1, std::memory_order_release);
        });
    }
    go.store(true, std::memory_order_release);
    while (finished.load(std::memory_order_acquire) < kThreads) mainLoop();
    for (std::thread& th : threads) th.join();
}

// Each thread adds its own listeners, churns lambdas through their handles and takes its odd
// listeners out again; the final lists must hold exactly the survivors, in each thread's order.
template <class A>
void CheckConcurrentRegistration(A& activity, void (*start)(A&), void (*stop)(A&)) {
    using Listener = typename A::Listener;
    std::vector<std::vector<Slot>> starts(kThreads, std::vector<Slot>(kPerThread));
    std::vector<std::vector<Slot>> stops(kThreads, std::vector<Slot>(kPerThread));
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kPerThread; ++i) {
            starts[t][i].thread = stops[t][i].thread = t;
            starts[t][i].index = stops[t][i].index = i;
        }
    }
    std::atomic<int> lambdaCalls{0};

    RunTogether(
        [&](int t) {
            for (int i = 0; i < kPerThread; ++i) {
                activity.AddStartListener(Listener::Bind(&starts[t][i], &Slot::Hit));
                activity.AddStopListener(Listener::Bind(&stops[t][i], &Slot::Hit));
                Listener churn = activity.AddStartListener([&lambdaCalls] { lambdaCalls.fetch_add(1); });
                if (i % 2 == 1) activity.RemoveStartListener(Listener::Bind(&starts[t][i - 1], &Slot::Hit));
                activity.RemoveStartListener(churn);
            }
            // Put back the even ones taken out above, then take out the odd ones.
            for (int i = 0; i < kPerThread; i += 2) activity.AddStartListener(Listener::Bind(&starts[t][i], &Slot::Hit));
            for (int i = 1; i < kPerThread; i += 2) activity.RemoveStartListener(Listener::Bind(&starts[t][i], &Slot::Hit));
        },
        [&] {
            start(activity);
            stop(activity);
        });

    for (auto& row : starts)
        for (Slot& s : row) s.calls = 0;
    for (auto& row : stops)
        for (Slot& s : row) s.calls = 0;
    std::vector<std::pair<int, int>> trace;
    for (auto& row : starts)
        for (Slot& s : row) s.trace = &trace;
    lambdaCalls = 0;

    start(activity);
    stop(activity);
    EXPECT_EQ(lambdaCalls.load(), 0) << "a churned lambda survived its removal";
    int lost = 0, extra = 0;
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kPerThread; ++i) {
            const int expected = i % 2 == 0 ? 1 : 0;
            if (starts[t][i].calls < expected) ++lost;
            if (starts[t][i].calls > expected) ++extra;
            if (stops[t][i].calls < 1) ++lost;
            if (stops[t][i].calls > 1) ++extra;
        }
    }
    EXPECT_EQ(lost, 0) << "registrations lost";
    EXPECT_EQ(extra, 0) << "removals lost";

    // Each thread's surviving start listeners run in the order that thread added them.
    std::vector<int> lastIndex(kThreads, -1);
    bool ordered = true;
    for (auto [t, i] : trace) {
        if (i <= lastIndex[t]) ordered = false;
        lastIndex[t] = i;
    }
    EXPECT_TRUE(ordered);
    EXPECT_EQ(trace.size(), static_cast<std::size_t>(kThreads * kPerThread / 2));
}

TEST(ActivityStressTest, ConcurrentListenerRegistrationIsNeverLost) {
    engine::Engine e;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        toolkit::Activity<> a;
        CheckConcurrentRegistration<toolkit::Activity<>>(
            a, [](toolkit::Activity<>& x) { x.ForceStart(true); }, [](toolkit::Activity<>& x) { x.ForceStop(); });
    }
}

TEST(ActivityStressTest, ConcurrentListenerRegistrationIsNeverLostWithAParameter) {
    engine::Engine e;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        toolkit::Activity<int> a;
        CheckConcurrentRegistration<toolkit::Activity<int>>(
            a, [](toolkit::Activity<int>& x) { x.ForceStart(7); }, [](toolkit::Activity<int>& x) { x.ForceStop(); });
    }
}

}  // namespace
