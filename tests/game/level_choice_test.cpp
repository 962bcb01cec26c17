// The level a scene start plays, worked out from the stored progress: a run of passes over five
// ordinary and two boss levels (the boss offer declined, accepted, restarted; the reshuffle at
// the start of each later pass), the corner cases of damaged or missing values, and the default
// shuffle drawing from the engine's shared random source.
#include "game/level_choice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "game/level.h"
#include "toolkit/list_extensions.h"

using game::ChooseLevel;
using game::Level;
using game::LevelChoice;
using game::Progress;

namespace {

class LevelChoiceTest : public ::testing::Test {
protected:
    // Templates named `prefix`0, `prefix`1, ... with identifiers firstId, firstId + 1, ...
    std::vector<Level*> Templates(const std::string& prefix, int count, int firstId) {
        std::vector<Level*> list;
        for (int i = 0; i < count; ++i) {
            auto* l = e.templates().CreateGameObject(prefix + std::to_string(i))->AddComponent<Level>();
            l->SetInstanceID(firstId + i);
            list.push_back(l);
        }
        return list;
    }
    static std::string Name(const Level* l) { return l ? l->gameObject()->name() : "-"; }
    static std::string Names(const std::vector<Level*>& list) {
        std::string s;
        for (const Level* l : list) s += (s.empty() ? "" : " ") + Name(l);
        return s;
    }
    // The stored order as template names ("?" for an identifier of no template).
    std::string OrderNames(const std::vector<std::int32_t>& order) const {
        std::string s;
        for (std::int32_t id : order) {
            std::string name = "?";
            for (const Level* l : all)
                if (l->GetInstanceID() == id) name = Name(l);
            s += (s.empty() ? "" : " ") + name;
        }
        return s;
    }

    engine::Engine e;
    std::vector<Level*> levels = Templates("l", 5, 100);
    std::vector<Level*> bosses = Templates("b", 2, 200);
    std::vector<Level*> all = [this] {
        std::vector<Level*> a = levels;
        a.insert(a.end(), bosses.begin(), bosses.end());
        return a;
    }();
};

// A shuffle that is easy to follow: its k-th call turns the list k places to the left.
game::LevelShuffle CountingRotation() {
    return [calls = 0](std::vector<Level*>& list) mutable {
        ++calls;
        if (!list.empty()) std::rotate(list.begin(), list.begin() + (calls % static_cast<int>(list.size())), list.end());
    };
}

// What happens in the scene between one start and the next, as the level flow stores it.
enum class Then {
    Pass,         // the ordinary level is passed: next index, offer flag and shuffle flag cleared
    Decline,      // the boss offer is declined: the scene reloads without the boss flag
    AcceptPass,   // the boss offer is accepted and the boss level passed: next boss, flag cleared
    RestartBoss,  // the boss level is failed and restarted: the scene reloads with the boss flag
};

void Apply(Then then, Progress& p) {
    switch (then) {
        case Then::Pass:
            ++p.levelIndex;
            p.isBossLevelAsked = false;
            p.levelShuffled = false;
            break;
        case Then::Decline: p.isBossLevel = false; break;
        case Then::AcceptPass:
            ++p.bossLevelIndex;
            p.isBossLevel = false;
            p.levelShuffled = false;
            break;
        case Then::RestartBoss: p.isBossLevel = true; break;
    }
}

}  // namespace

// Five ordinary levels, boss frequency 3, two boss levels: a boss level falls due before levels
// 3, 6, 9 and 12; each pass after the first starts with a reshuffle.
TEST_F(LevelChoiceTest, WorkedExampleOverThreePasses) {
    struct Start {
        int levelIndex, bossIndex;  // stored at this start
        const char* played;
        bool offer;
        bool reshuffled;
        const char* order;  // the ordinary levels in this scene's order
        Then then;
    };
    const Start table[] = {
        {0, 0, "l0", false, false, "l0 l1 l2 l3 l4", Then::Pass},
        {1, 0, "l1", false, false, "l0 l1 l2 l3 l4", Then::Pass},
        {2, 0, "b0", true, false, "l0 l1 l2 l3 l4", Then::Decline},  // level 3: boss due
        {2, 0, "l2", false, false, "l0 l1 l2 l3 l4", Then::Pass},    // declined: not offered again
        {3, 0, "l3", false, false, "l0 l1 l2 l3 l4", Then::Pass},
        {4, 0, "l4", false, false, "l0 l1 l2 l3 l4", Then::Pass},
        // Second pass: reshuffled; level 6 is due a boss level, still the first one.
        {5, 0, "b0", true, true, "l1 l2 l3 l4 l0", Then::AcceptPass},
        // The boss pass clears the shuffle flag while the index stays: reshuffled again.
        {5, 1, "l2", false, true, "l2 l3 l4 l0 l1", Then::Pass},
        {6, 1, "l3", false, false, "l2 l3 l4 l0 l1", Then::Pass},
        {7, 1, "l4", false, false, "l2 l3 l4 l0 l1", Then::Pass},
        {8, 1, "b1", true, false, "l2 l3 l4 l0 l1", Then::RestartBoss},  // level 9
        {8, 1, "b1", true, false, "l2 l3 l4 l0 l1", Then::AcceptPass},   // the restart offers it again
        {8, 2, "l0", false, false, "l2 l3 l4 l0 l1", Then::Pass},
        {9, 2, "l1", false, false, "l2 l3 l4 l0 l1", Then::Pass},
        // Third pass: reshuffled from the templates as handed in.
        {10, 2, "l3", false, true, "l3 l4 l0 l1 l2", Then::Pass},
        {11, 2, "b0", true, false, "l3 l4 l0 l1 l2", Then::AcceptPass},  // level 12: the boss list wraps
    };
    const game::LevelShuffle shuffle = CountingRotation();
    Progress stored;
    for (std::size_t i = 0; i < std::size(table); ++i) {
        const Start& s = table[i];
        SCOPED_TRACE("scene start " + std::to_string(i + 1));
        ASSERT_EQ(stored.levelIndex, s.levelIndex);
        ASSERT_EQ(stored.bossLevelIndex, s.bossIndex);
        const LevelChoice c = ChooseLevel(stored, levels, bosses, 3, shuffle);
        EXPECT_EQ(Name(c.played), s.played);
        EXPECT_EQ(c.bossLevel, s.played[0] == 'b');
        EXPECT_EQ(c.offerOpens, s.offer);
        EXPECT_EQ(c.reshuffled, s.reshuffled);
        EXPECT_EQ(Names(c.levels), s.order);

        // What to store: a drawn order with its flag, the boss flag once due, the offer asked.
        Progress expected = stored;
        if (s.reshuffled) {
            expected.levelOrder = game::LevelOrderOf(c.levels);
            expected.levelShuffled = true;
        }
        if (s.offer) expected.isBossLevel = expected.isBossLevelAsked = true;
        EXPECT_EQ(c.progress, expected);
        EXPECT_EQ(c.bossLevelSet, s.offer && !stored.isBossLevel);
        if (!stored.levelOrder.empty() || s.reshuffled) {
            EXPECT_EQ(OrderNames(c.progress.levelOrder), s.order);
        }

        stored = c.progress;
        Apply(s.then, stored);
    }
}

// Single starts from stored values a worked run never reaches, or from lists that are short.
TEST_F(LevelChoiceTest, DamagedValuesFrequencyZeroAndShortLists) {
    struct Case {
        const char* name;
        Progress stored;
        int frequency;
        int ordinaryCount, bossCount;  // the first templates of each list
        const char* played;
        bool offer;
        bool reshuffled;
        const char* order;
    };
    const Case cases[] = {
        {"frequency 0 offers nothing at a multiple", {.levelIndex = 2}, 0, 5, 2, "l2", false, false, "l0 l1 l2 l3 l4"},
        {"frequency 0 and a damaged index of -1: number 0 is due", {.levelIndex = -1}, 0, 5, 2, "b0", true, false, "l0 l1 l2 l3 l4"},
        {"a negative index plays the first level", {.levelIndex = -3}, 3, 5, 2, "l0", false, false, "l0 l1 l2 l3 l4"},
        {"a negative multiple of the count reshuffles", {.levelIndex = -5}, 3, 5, 2, "l1", false, true, "l1 l2 l3 l4 l0"},
        {"an index past the end wraps", {.levelIndex = 12}, 0, 5, 2, "l2", false, false, "l0 l1 l2 l3 l4"},
        {"a negative boss index plays the first boss level",
         {.bossLevelIndex = -4, .isBossLevel = true},
         0,
         5,
         2,
         "b0",
         true,
         false,
         "l0 l1 l2 l3 l4"},
        {"already reshuffled for this pass: the stored order plays",
         {.levelIndex = 5, .levelShuffled = true, .levelOrder = {104, 103, 102, 101, 100}},
         0,
         5,
         2,
         "l4",
         false,
         false,
         "l4 l3 l2 l1 l0"},
        {"an order naming no template keeps the list",
         {.levelIndex = 1, .levelOrder = {7, 8}},
         0,
         5,
         2,
         "l1",
         false,
         false,
         "l0 l1 l2 l3 l4"},
        {"an order naming two templates is the whole list",
         {.levelIndex = 3, .levelOrder = {104, 9, 101}},
         0,
         5,
         2,
         "l1",
         false,
         false,
         "l4 l1"},
        {"an order may name a template twice", {.levelIndex = 1, .levelOrder = {102, 102}}, 0, 5, 2, "l2", false, false, "l2 l2"},
        {"a boss flag already set is not set again", {.levelIndex = 2, .isBossLevel = true}, 3, 5, 2, "b0", true, false, "l0 l1 l2 l3 l4"},
        {"no ordinary levels: nothing plays, nothing is drawn", {.levelIndex = 5}, 0, 0, 2, "-", false, false, ""},
        {"no boss levels: the offer still opens over nothing", {.levelIndex = 2}, 3, 5, 0, "-", true, false, "l0 l1 l2 l3 l4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Level*> ordinary(levels.begin(), levels.begin() + c.ordinaryCount);
        const std::vector<Level*> boss(bosses.begin(), bosses.begin() + c.bossCount);
        const LevelChoice got = ChooseLevel(c.stored, ordinary, boss, c.frequency, CountingRotation());
        EXPECT_EQ(Name(got.played), c.played);
        EXPECT_EQ(got.offerOpens, c.offer);
        EXPECT_EQ(got.progress.isBossLevelAsked, c.offer || c.stored.isBossLevelAsked);
        EXPECT_EQ(got.bossLevelSet, c.offer && !c.stored.isBossLevel);
        EXPECT_EQ(got.reshuffled, c.reshuffled);
        EXPECT_EQ(Names(got.levels), c.order);
        EXPECT_EQ(got.progress.levelIndex, c.stored.levelIndex) << "the choice never moves an index";
        EXPECT_EQ(got.progress.bossLevelIndex, c.stored.bossLevelIndex);
    }
}

// Without a shuffle handed in, the reshuffle is the toolkit's over the shared random source, so
// a seed gives the same order as shuffling the templates directly; a start without a reshuffle
// draws nothing.
TEST_F(LevelChoiceTest, TheDefaultShuffleDrawsFromTheSharedRandomSource) {
    for (std::uint64_t seed : {1u, 7u, 2024u}) {
        SCOPED_TRACE(seed);
        std::vector<Level*> direct = levels;
        engine::Random::InitState(seed);
        toolkit::ListExtensions::Shuffle(direct);

        engine::Random::InitState(seed);
        const std::uint64_t before = engine::Random::DrawCount();
        const LevelChoice c = ChooseLevel({.levelIndex = 5}, levels, bosses, 3);
        EXPECT_EQ(c.levels, direct);
        EXPECT_EQ(c.progress.levelOrder, game::LevelOrderOf(direct));
        EXPECT_EQ(engine::Random::DrawCount() - before, levels.size() - 1);
    }
    const std::uint64_t before = engine::Random::DrawCount();
    ChooseLevel({.levelIndex = 4}, levels, bosses, 3);
    ChooseLevel({.levelIndex = 5, .levelShuffled = true}, levels, bosses, 3);
    EXPECT_EQ(engine::Random::DrawCount(), before);
}
