// Tests of the list helpers: Shuffle's draws and the permutation it leaves, GetRandom and
// IsNullOrEmpty on absent, empty and filled lists, and ForEach's order, its stop on an
// exception and the release of its walk.

#include "toolkit/list_extensions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
#include <map>
#include <iterator>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"

namespace {

using toolkit::ListExtensions;

// A fixed seed makes the draws, and so the statistical test below, repeat identically on each run.
constexpr std::uint64_t kSeed = 20240611;

// The generator is reached through static calls, so its state outlives a single test; reseeding in
// SetUp keeps the tests independent of their order.
class ListExtensionsTest : public ::testing::Test {
protected:
    void SetUp() override { engine::Random::InitState(kSeed); }
    // Counts the draws since the last MarkDraws. A test has to mark first, since start_ begins at
    // 0 and not at the generator's current count.
    std::uint64_t Draws() const { return engine::Random::DrawCount() - start_; }
    void MarkDraws() { start_ = engine::Random::DrawCount(); }

    engine::Engine e;
    std::uint64_t start_ = 0;
};

// The order a front-to-back Fisher-Yates leaves when position i swaps with a draw from [i, n),
// worked out from a fresh generator with the same seed.
std::vector<int> ReferenceShuffle(std::vector<int> v, std::uint64_t seed) {
    engine::RandomSource r(seed);
    const int n = static_cast<int>(v.size());
    // The last position has no partner left, so the loop stops before it: three elements take two
    // draws, from [0, 3) and [1, 3). Writing the test as i + 1 < n also makes lists of zero and
    // one elements draw nothing.
    for (int i = 0; i + 1 < n; ++i) std::swap(v[static_cast<std::size_t>(i)], v[static_cast<std::size_t>(r.Range(i, n))]);
    return v;
}

std::vector<int> Iota(int n) {
    std::vector<int> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = i;
    return v;
}

// ---- Shuffle -------------------------------------------------------------------------------

TEST_F(ListExtensionsTest, ShuffleDrawsOncePerPositionButTheLastFromTheRangeOfThatPosition) {
    // Sizes 0 and 1 cover the lists with nothing to swap, where the expected number of draws is 0
    // in both cases.
    for (int n : {0, 1, 2, 3, 7, 40}) {
        SCOPED_TRACE("n = " + std::to_string(n));
        // Reseeding for each size lets the reference start from the same state; the mark comes
        // after it so that the count covers the shuffle alone.
        engine::Random::InitState(kSeed);
        MarkDraws();
        std::vector<int> v = Iota(n);
        ListExtensions::Shuffle(v);
        EXPECT_EQ(Draws(), static_cast<std::uint64_t>(n > 0 ? n - 1 : 0));
        EXPECT_EQ(v, ReferenceShuffle(Iota(n), kSeed));
        std::vector<int> sorted = v;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, Iota(n)) << "a permutation: no element lost or doubled";
    }
}

TEST_F(ListExtensionsTest, ShuffleMakesEveryOrderOfThreeAboutEquallyOften) {
    std::map<std::vector<int>, int> seen;
    const int runs = 6000;
    // The generator is not reseeded inside the loop, as that would produce the same order 6000
    // times.
    for (int k = 0; k < runs; ++k) {
        std::vector<int> v = {0, 1, 2};
        ListExtensions::Shuffle(v);
        ++seen[v];
    }
    // Three elements have 3! = 6 orders, and each must turn up before the counts are worth
    // comparing. The margin of 70 accepts 930 to 1070, which excludes both biased figures below.
    ASSERT_EQ(seen.size(), 6u);
    // A biased shuffle (every position drawn from the whole list) puts some orders near 889
    // and others near 1111; a fair one keeps each near 1000.
    for (const auto& [order, count] : seen) EXPECT_NEAR(count, runs / 6, 70);
}

TEST_F(ListExtensionsTest, ShuffleKeepsTheElementsOfOtherListKinds) {
    std::array<std::string, 5> names = {"a", "b", "c", "d", "e"};
    ListExtensions::Shuffle(names);
    std::array<std::string, 5> sortedNames = names;
    std::sort(sortedNames.begin(), sortedNames.end());
    EXPECT_EQ(sortedNames, (std::array<std::string, 5>{"a", "b", "c", "d", "e"}));

    // std::vector<bool> hands out proxies: swapping through them must not copy one flag over
    // the other.
    for (int k = 0; k < 50; ++k) {
        std::vector<bool> flags = {true, false, false, true, false, false, false};
        ListExtensions::Shuffle(flags);
        // A flag copied over another would change the number of true values, so the count of 2 is
        // enough to detect it.
        EXPECT_EQ(std::count(flags.begin(), flags.end(), true), 2) << "run " << k;
    }
}

// ---- GetRandom and IsNullOrEmpty -----------------------------------------------------------

TEST_F(ListExtensionsTest, GetRandomOnAnAbsentOrEmptyListIsTheDefaultAndDrawsNothing) {
    // One mark covers all the calls below, so the final zero shows that none of them moved the
    // random sequence on.
    MarkDraws();
    const std::vector<int>* absent = nullptr;
    EXPECT_EQ(ListExtensions::GetRandom(absent), 0);
    EXPECT_EQ(ListExtensions::GetRandom(std::vector<int>{}), 0);
    const std::vector<engine::GameObject*>* noObjects = nullptr;
    EXPECT_EQ(ListExtensions::GetRandom(noObjects), nullptr);
    // For an object reference the default is an empty one, which reports that it is not alive.
    EXPECT_FALSE(ListExtensions::GetRandom(std::vector<engine::Ref<engine::GameObject>>{}).alive());
    EXPECT_EQ(ListExtensions::GetRandom(std::vector<std::string>{}), "");
    EXPECT_EQ(Draws(), 0u);
}

TEST_F(ListExtensionsTest, GetRandomReturnsTheElementAtOneUniformDraw) {
    EXPECT_EQ(ListExtensions::GetRandom(std::vector<int>{42}), 42);

    const std::vector<int> v = {10, 20, 30, 40, 50};
    // Twenty different seeds make a fixed choice, such as the first element, very unlikely to
    // pass.
    for (int k = 0; k < 20; ++k) {
        std::uint64_t seed = kSeed + static_cast<std::uint64_t>(k);
        engine::Random::InitState(seed);
        MarkDraws();
        int got = ListExtensions::GetRandom(&v);
        EXPECT_EQ(Draws(), 1u);
        // A separate generator with the same seed predicts the index without touching the shared
        // one. The upper bound is exclusive, so Range(0, 5) yields 0 to 4.
        engine::RandomSource replay(seed);
        EXPECT_EQ(got, v[static_cast<std::size_t>(replay.Range(0, 5))]);
    }
}

TEST(ListExtensionsIsNullOrEmpty, TrueForAbsentOrCountZeroOnly) {
    const std::vector<int>* absent = nullptr;
    const std::vector<int> empty;
    // The single element is 0 on purpose: the answer must come from the count and not from the
    // value held.
    const std::vector<int> one = {0};
    EXPECT_TRUE(ListExtensions::IsNullOrEmpty(absent));
    EXPECT_TRUE(ListExtensions::IsNullOrEmpty(empty));
    EXPECT_TRUE(ListExtensions::IsNullOrEmpty(&empty));
    EXPECT_FALSE(ListExtensions::IsNullOrEmpty(one));
    EXPECT_FALSE(ListExtensions::IsNullOrEmpty(&one));
}

// The element-type form, GetRandom<T> and IsNullOrEmpty<T> over a std::vector<T>: a plain
// null is a missing list, and a list gives the same draw as the list-type form.
TEST_F(ListExtensionsTest, TheElementTypeFormTakesANullOrAVectorOfThatType) {
    MarkDraws();
    EXPECT_EQ(ListExtensions::GetRandom<int>(nullptr), 0);
    EXPECT_EQ(ListExtensions::GetRandom<std::string>(nullptr), "");
    EXPECT_EQ(ListExtensions::GetRandom<engine::GameObject*>(nullptr), nullptr);
    EXPECT_EQ(ListExtensions::GetRandom<int>(std::vector<int>{}), 0);
    EXPECT_EQ(Draws(), 0u);
    EXPECT_TRUE(ListExtensions::IsNullOrEmpty<int>(nullptr));
    EXPECT_TRUE(ListExtensions::IsNullOrEmpty<std::string>(nullptr));

    const std::vector<int> v = {10, 20, 30, 40, 50};
    const std::vector<int> empty;
    EXPECT_TRUE(ListExtensions::IsNullOrEmpty<int>(&empty));
    EXPECT_TRUE(ListExtensions::IsNullOrEmpty<int>(empty));
    EXPECT_FALSE(ListExtensions::IsNullOrEmpty<int>(&v));
    EXPECT_FALSE(ListExtensions::IsNullOrEmpty<int>(v));
    engine::Random::InitState(kSeed);
    const int byList = ListExtensions::GetRandom(v);
    engine::Random::InitState(kSeed);
    MarkDraws();
    EXPECT_EQ(ListExtensions::GetRandom<int>(&v), byList);
    EXPECT_EQ(Draws(), 1u);
    engine::Random::InitState(kSeed);
    EXPECT_EQ(ListExtensions::GetRandom<int>(v), byList);

    // With a null the argument is the element type, even when it has a count and indexing.
    EXPECT_EQ(ListExtensions::GetRandom<std::vector<int>>(nullptr), std::vector<int>{});
    EXPECT_TRUE(ListExtensions::IsNullOrEmpty<std::vector<int>>(nullptr));
    // With a list passed, a list type as the argument still names the list.
    const std::deque<int> d(v.begin(), v.end());
    engine::Random::InitState(kSeed);
    EXPECT_EQ(ListExtensions::GetRandom<std::deque<int>>(&d), byList);
    EXPECT_FALSE(ListExtensions::IsNullOrEmpty<std::deque<int>>(d));
}

// Every list with a count and reading by index: the same draw as for a vector, and the same
// answer to IsNullOrEmpty.
TEST_F(ListExtensionsTest, GetRandomAndIsNullOrEmptyTakeAnyIndexedList) {
    const std::vector<int> v = {10, 20, 30, 40, 50};
    const std::array<int, 5> a = {10, 20, 30, 40, 50};
    const std::deque<int> d(v.begin(), v.end());
    const std::span<const int> sp(v);
    // The generic parameter instantiates the helpers for each list type, and const makes sure they
    // need only read access. Reseeding before each GetRandom gives the three calls the same draw,
    // so equal contents must yield equal results.
    auto check = [&](const char* kind, const auto& list) {
        SCOPED_TRACE(kind);
        engine::Random::InitState(kSeed);
        const int got = ListExtensions::GetRandom(list);
        engine::Random::InitState(kSeed);
        EXPECT_EQ(got, ListExtensions::GetRandom(v));
        engine::Random::InitState(kSeed);
        EXPECT_EQ(ListExtensions::GetRandom(&list), got) << "the pointer form reads the same list";
        EXPECT_FALSE(ListExtensions::IsNullOrEmpty(list));
        EXPECT_FALSE(ListExtensions::IsNullOrEmpty(&list));
    };
    check("std::array", a);
    check("std::deque", d);
    check("std::span", sp);

    MarkDraws();
    const std::array<int, 0> none{};
    const std::deque<std::string> noTexts;
    const std::deque<int>* absent = nullptr;
    EXPECT_EQ(ListExtensions::GetRandom(none), 0);
    EXPECT_EQ(ListExtensions::GetRandom(noTexts), "");
    EXPECT_EQ(ListExtensions::GetRandom(absent), 0);
    EXPECT_EQ(ListExtensions::GetRandom(std::span<const int>()), 0);
    EXPECT_EQ(Draws(), 0u) << "an absent or empty list draws nothing";
    EXPECT_TRUE(ListExtensions::IsNullOrEmpty(none));
    EXPECT_TRUE(ListExtensions::IsNullOrEmpty(noTexts));
    EXPECT_TRUE(ListExtensions::IsNullOrEmpty(absent));
}

// ---- ForEach -------------------------------------------------------------------------------

// A sequence whose walkers count how many of them are alive, to show the walk is released.
struct CountedSequence {
    std::vector<int> items;
    // Shared by all walkers of the sequence. The counter belongs to the caller and must outlive
    // them, because their destructors write to it.
    int* liveWalkers;

    struct Walker {
        const std::vector<int>* items;
        std::size_t at;
        int* live;
        Walker(const std::vector<int>* i, std::size_t a, int* l) : items(i), at(a), live(l) { ++*live; }
        // A copy is a further live object and has to be counted, or its destructor would take the
        // count below the true number.
        Walker(const Walker& o) : items(o.items), at(o.at), live(o.live) { ++*live; }
        // Assignment neither creates nor destroys a walker, so the count stays as it is.
        Walker& operator=(const Walker&) = default;
        ~Walker() { --*live; }
        int operator*() const { return (*items)[at]; }
        Walker& operator++() {
            ++at;
            return *this;
        }
        bool operator!=(const Walker& o) const { return at != o.at; }
        bool operator==(const Walker& o) const { return at == o.at; }
    };
    Walker begin() const { return {&items, 0, liveWalkers}; }
    Walker end() const { return {&items, items.size(), liveWalkers}; }
};

TEST(ListExtensionsForEach, VisitsInOrderAndNeverCallsOnAnEmptySequence) {
    std::vector<int> visited;
    ListExtensions::ForEach(std::vector<int>{3, 1, 2}, [&](int x) { visited.push_back(x); });
    EXPECT_EQ(visited, (std::vector<int>{3, 1, 2}));

    int calls = 0;
    ListExtensions::ForEach(std::vector<int>{}, [&](int) { ++calls; });
    int live = 0;
    // Even an empty walk creates walkers for begin and end, so the zero checked below means they
    // were destroyed, not that none existed.
    ListExtensions::ForEach(CountedSequence{{}, &live}, [&](int) { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(live, 0);
}

TEST(ListExtensionsForEach, AThrowOnTheSecondElementStopsTheWalkReleasesItAndReachesTheCaller) {
    int live = 0;
    CountedSequence seq{{1, 2, 3}, &live};
    std::vector<int> visited;
    EXPECT_THROW(ListExtensions::ForEach(seq,
                                         [&](int x) {
                                             visited.push_back(x);
                                             if (x == 2) {
                                                 EXPECT_GT(live, 0) << "the walk is open while the action runs";
                                                 // Leaving by exception unwinds the walk, and the
                                                 // walkers' destructors bring the counter back to 0
                                                 // before the caller sees the error.
                                                 throw std::runtime_error("second");
                                             }
                                         }),
                 std::runtime_error);
    EXPECT_EQ(visited, (std::vector<int>{1, 2})) << "the third element is not visited";
    EXPECT_EQ(live, 0) << "the walk is released";
}

// A sequence that can be walked once only: its walk reads a stream, and begin() is not const.
struct StreamOfNumbers {
    std::istream& in;
    // Constructing a stream iterator already reads the first number, so calling begin() twice in
    // one walk would lose the 4.
    std::istream_iterator<int> begin() { return std::istream_iterator<int>(in); }
    // A default-constructed stream iterator is the end marker; an iterator becomes equal to it
    // once a read fails.
    std::istream_iterator<int> end() { return {}; }
};

TEST(ListExtensionsForEach, WalksASinglePassSequenceOnce) {
    std::istringstream in("4 5 6");
    StreamOfNumbers numbers{in};
    std::vector<int> visited;
    ListExtensions::ForEach(numbers, [&](int x) { visited.push_back(x); });
    EXPECT_EQ(visited, (std::vector<int>{4, 5, 6}));
    // The stream is used up, so the new begin() fails its first read and equals end() at once; the
    // action is not called and the three earlier values remain.
    ListExtensions::ForEach(numbers, [&](int x) { visited.push_back(x); });
    EXPECT_EQ(visited.size(), 3u) << "nothing is left to walk";
}

}  // namespace
