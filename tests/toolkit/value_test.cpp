// Observable values: Value<T>, its filter and ValueTraits.
#include "toolkit/value.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"

namespace {

using toolkit::Value;

// A game type whose equality is decided by a ValueTraits specialisation: names that differ
// only in letter case are the same player name.
struct PlayerName {
    std::string text;
};

}  // namespace

// The specialisation has to stand in a namespace that encloses toolkit, so the unnamed namespace
// is closed before it and reopened after. It must also come before the first use of
// Value<PlayerName>.
template <>
struct toolkit::ValueTraits<PlayerName> {
    static bool IsEmpty(const PlayerName& v) { return v.text.empty(); }
    static bool Equals(const PlayerName& l, const PlayerName& r) {
        // Equal lengths are checked first, so the index below is valid in both texts.
        if (l.text.size() != r.text.size()) return false;
        for (std::size_t i = 0; i < l.text.size(); ++i) {
            // std::tolower is defined only for values an unsigned char can hold, or EOF. A plain
            // char may be negative, hence the casts.
            if (std::tolower(static_cast<unsigned char>(l.text[i])) != std::tolower(static_cast<unsigned char>(r.text[i]))) return false;
        }
        return true;
    }
};

namespace {

// Records every notification of a Value<T> together with the previous value it could read.
template <class T>
struct Watch {
    // The listener captures this and is never removed, so a Watch must stay where it was built and
    // the value must not notify after the Watch is gone. Reading PreviousValue inside the callback
    // checks that it is already up to date when listeners run.
    explicit Watch(Value<T>& value) : v(value) {
        v.AddChangeListener([this](T x) {
            got.push_back(x);
            previous.push_back(v.PreviousValue());
        });
    }
    Value<T>& v;
    std::vector<T> got;
    std::vector<T> previous;
};

// How many of the writes `values` (from an empty start) tell the listeners.
template <class T>
int Tells(std::vector<T> values) {
    // T's default is the starting point, so for pointers the first non-null write counts as a
    // change from empty.
    Value<T> v;
    int told = 0;
    v.AddChangeListener([&](T) { ++told; });
    for (T& x : values) v.Set(x);
    return told;
}

// The previous value is what was held before the latest write, not the last different value.
// Writing 3, 4, 4 onto 3 leaves it at 3, then 3, then 4, although only the first 4 is announced.
TEST(ValueTest, SetTellsOnlyOnChangeAndShiftsThePreviousValueOnEveryWrite) {
    Value<int> v(3);
    EXPECT_EQ(v.Get(), 3);
    EXPECT_EQ(v.GetPreviousValue(), 3);
    Watch<int> w(v);

    v.Set(3);
    EXPECT_TRUE(w.got.empty());
    v.Set(4);
    EXPECT_EQ(w.got, (std::vector<int>{4}));
    EXPECT_EQ(w.previous, (std::vector<int>{3}));
    EXPECT_EQ(v.PreviousValue(), 3);
    v.Set(4);
    EXPECT_EQ(w.got.size(), 1u);
    EXPECT_EQ(v.PreviousValue(), 4);
    EXPECT_EQ(v.CurrentValue(), 4);
}

TEST(ValueTest, ForceUpdateAlwaysTellsAndDontUpdateNeverDoes) {
    Value<int> v(4);
    Watch<int> w(v);
    // The value is the same, so a plain Set would stay silent here.
    v.SetAndForceUpdate(4);
    EXPECT_EQ(w.got, (std::vector<int>{4}));
    v.SetAndDontUpdate(9);
    EXPECT_EQ(w.got.size(), 1u);
    EXPECT_EQ(v.CurrentValue(), 9);
    // A silent write still shifts the previous value; only the notification is left out.
    EXPECT_EQ(v.PreviousValue(), 4);
}

TEST(ValueTest, DefaultConstructionHoldsTheDefaultOfT) {
    EXPECT_EQ(Value<int>().Get(), 0);
    EXPECT_EQ(Value<bool>().GetPreviousValue(), false);
    // The pointer is value-initialised to null, not left indeterminate.
    EXPECT_EQ(Value<int*>().Get(), nullptr);
    EXPECT_FALSE(Value<std::optional<int>>().Get().has_value());
}

TEST(ValueTest, AReadOnlyFilterStoresTheOldValueAgain) {
    Value<int> v(5);
    Watch<int> w(v);
    // The filter gets the value held before the write and the new one, and its result is what is
    // stored. Returning the first argument therefore undoes every write.
    v.SetFilter([](int previous, int) { return previous; });
    v.Set(8);
    EXPECT_EQ(v.Get(), 5);
    EXPECT_TRUE(w.got.empty());
    v.SetAndForceUpdate(9);
    // Forcing skips the comparison but not the filter, so the listener hears the stored 5 and not
    // the 9 that was passed in.
    EXPECT_EQ(w.got, (std::vector<int>{5}));

    // An empty filter removes it.
    v.SetFilter({});
    v.Set(8);
    EXPECT_EQ(v.Get(), 8);
}

TEST(ValueTest, AClampingFilterDecidesWhatIsStoredAndWhetherAnyoneIsTold) {
    struct Case {
        int held, written, stored;
        bool told;
    };
    // Listeners are told when the filtered result differs from the held value, whatever was
    // written. Writing 15 onto 10 is clamped back to 10 and stays silent; onto 7 it stores 10 and
    // tells.
    const Case cases[] = {
        {10, 15, 10, false}, {7, 15, 10, true}, {3, -2, 0, true}, {0, -5, 0, false}, {4, 6, 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.held) + " <- " + std::to_string(c.written));
        Value<int> v(c.held);
        int filterCalls = 0;
        v.SetFilter([&](int, int next) {
            ++filterCalls;
            return std::clamp(next, 0, 10);
        });
        Watch<int> w(v);
        v.Set(c.written);
        EXPECT_EQ(v.Get(), c.stored);
        // The previous value is the held one even when nobody is told.
        EXPECT_EQ(v.PreviousValue(), c.held);
        EXPECT_EQ(filterCalls, 1);
        EXPECT_EQ(w.got, c.told ? std::vector<int>{c.stored} : std::vector<int>{});
    }
}

TEST(ValueTest, WithoutListenersTheFilterStillRunsOnEverySetter) {
    Value<int> v(1);
    std::vector<std::pair<int, int>> seen;
    v.SetFilter([&](int previous, int next) {
        seen.emplace_back(previous, next);
        return next * 2;
    });
    v.Set(2);
    v.SetAndForceUpdate(3);
    v.SetAndDontUpdate(4);
    // Each result becomes the next call's previous value: 2 is stored as 4, 3 as 6 and 4 as 8. The
    // filter thus sees what was stored, not what was last passed in.
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 2}, {4, 3}, {6, 4}}));
    EXPECT_EQ(v.Get(), 8);
    EXPECT_EQ(v.PreviousValue(), 6);
}

TEST(ValueTest, TextsTreatTheEmptyTextAsEmpty) {
    Value<std::string> v;
    Watch<std::string> w(v);
    // Is answers false whenever the held value is empty, even when it is asked about an empty one.
    EXPECT_FALSE(v.Is(""));
    v.Set("");
    EXPECT_TRUE(w.got.empty());
    v.Set("sword");
    EXPECT_EQ(w.got, (std::vector<std::string>{"sword"}));
    EXPECT_TRUE(v.Is("sword"));
    EXPECT_FALSE(v.Is("shield"));
    v.Set(std::string("sw") + "ord");  // equal by content
    EXPECT_EQ(w.got.size(), 1u);
    v.Set("");
    // Going from a text to the empty text is a change and is announced, although writing empty
    // onto empty was not.
    EXPECT_EQ(w.got, (std::vector<std::string>{"sword", ""}));
    EXPECT_FALSE(v.Is(""));
}

TEST(ValueTest, NaNEqualsNaN) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Value<float> v(nan);
    Watch<float> w(v);
    // Plain == would call two NaNs different and notify on every write of a NaN.
    v.Set(nan);
    EXPECT_TRUE(w.got.empty());
    EXPECT_TRUE(v.Is(nan));
    v.Set(1.0f);
    v.Set(nan);
    ASSERT_EQ(w.got.size(), 2u);
    EXPECT_TRUE(std::isnan(w.got[1]));

    Value<double> d(0.0);
    int told = 0;
    d.AddChangeListener([&](double) { ++told; });
    d.Set(-0.0);  // the usual comparison: 0 == -0
    d.Set(std::nan(""));
    d.Set(std::nan(""));
    // Of the three writes only the first NaN tells: −0 equals the initial 0, and the second NaN
    // equals the first.
    EXPECT_EQ(told, 1);
}

TEST(ValueTest, ReferencesAndOptionalsCanBeEmptyAndPlainValuesCannot) {
    int a = 1, b = 1;
    Value<int*> p;
    Watch<int*> wp(p);
    EXPECT_FALSE(p.Is(nullptr));  // empty never "is" anything
    p.Set(nullptr);
    EXPECT_TRUE(wp.got.empty());
    p.Set(&a);
    p.Set(&b);  // a different object, even with the same content
    p.Set(&b);
    // Null onto null and the second write of &b are silent. A pointer to int is compared by
    // address, so moving from a to b tells although both hold 1.
    EXPECT_EQ(wp.got, (std::vector<int*>{&a, &b}));
    EXPECT_TRUE(p.Is(&b));
    EXPECT_FALSE(p.Is(&a));

    Value<std::shared_ptr<int>> s;
    int told = 0;
    s.AddChangeListener([&](std::shared_ptr<int>) { ++told; });
    s.Set(nullptr);
    auto held = std::make_shared<int>(3);
    s.Set(held);
    s.Set(held);
    s.Set(std::make_shared<int>(3));
    // The one repeated pointer is silent. The last write is a new allocation with the same
    // content, which counts as another object.
    EXPECT_EQ(told, 2);

    Value<std::optional<int>> o;
    Watch<std::optional<int>> wo(o);
    o.Set(std::nullopt);
    EXPECT_TRUE(wo.got.empty());
    o.Set(0);  // empty to a value, even the value 0
    o.Set(0);
    o.Set(std::nullopt);
    EXPECT_EQ(wo.got, (std::vector<std::optional<int>>{0, std::nullopt}));
    EXPECT_FALSE(o.Is(std::nullopt));

    // A plain value is never empty: 0 is a value like any other.
    Value<int> zero;
    EXPECT_TRUE(zero.Is(0));
}

// A reference to a class with its own == compares the targets by it; without one, identity.
TEST(ValueTest, AReferenceUsesItsTargetClasssOwnEquality) {
    struct Score {
        int points;
        bool operator==(const Score& o) const { return points == o.points; }
    };
    struct Plain {
        int points;
    };
    Score a{5}, b{5}, c{6};
    Plain pa{5}, pb{5};
    const char* hello = "hello";
    // A separate buffer with the same characters, so comparing addresses and comparing contents
    // give different answers.
    std::string copy = "hello";
    struct Case {
        const char* what;
        // Each row instantiates Tells with another type, so std::function gives them one common
        // signature.
        std::function<int()> tellsAfterThreeWrites;  // first, same content, other content
        int expected;
    };
    // The first write always tells, as it leaves null. The second tells only if equal content does
    // not count as equal, and the third differs under either rule. That makes 2 with content
    // equality and 3 with identity, where &pa, &pb, &pa changes the address each time.
    const Case cases[] = {
        {"raw pointer to a class with ==",
         [&] {
             return Tells<Score*>({&a, &b, &c});
         },
         2},
        {"shared_ptr to a class with ==",
         [&] {
             return Tells<std::shared_ptr<Score>>({std::make_shared<Score>(a), std::make_shared<Score>(b), std::make_shared<Score>(c)});
         },
         2},
        {"raw pointer to a class without ==",
         [&] {
             return Tells<Plain*>({&pa, &pb, &pa});
         },
         3},
        {"text pointer",
         [&] {
             return Tells<const char*>({hello, copy.c_str(), "other"});
         },
         2},
    };
    for (const Case& k : cases) EXPECT_EQ(k.tellsAfterThreeWrites(), k.expected) << k.what;

    Value<Score*> v(&a);
    EXPECT_TRUE(v.Is(&b)) << "an equal object";
    EXPECT_FALSE(v.Is(&c));
    EXPECT_FALSE(v.Is(nullptr));
    v.Set(nullptr);
    EXPECT_FALSE(v.Is(&a)) << "an empty value is nothing";
}

TEST(ValueTest, AnEngineReferenceIsEmptyOnceItsObjectIsDestroyed) {
    engine::Engine e;
    using GameObjectRef = engine::Ref<engine::GameObject>;
    engine::GameObject* target = engine::GameObject::Create("target");
    Value<GameObjectRef> selected;
    int told = 0;
    selected.AddChangeListener([&](GameObjectRef) { ++told; });
    selected.Set(target);
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(selected.Is(target));

    engine::Object::Destroy(target);
    // The step lets the destruction take effect before the reference is checked.
    e.Step();
    EXPECT_FALSE(selected.Is(nullptr));
    selected.Set(nullptr);  // missing to empty: both empty, nobody told
    // The count is still 1, so the object's disappearance did not notify anyone either.
    EXPECT_EQ(told, 1);
}

TEST(ValueTest, AGameTypeCanSpecialiseEmptinessAndEquality) {
    Value<PlayerName> v(PlayerName{"Ada"});
    Watch<PlayerName> w(v);
    v.Set(PlayerName{"ADA"});
    EXPECT_TRUE(w.got.empty());
    // Equality decides only whether listeners are told. The new spelling replaces the old one
    // without a notification, so a display fed by the listener would keep showing the old
    // spelling.
    EXPECT_EQ(v.Get().text, "ADA");  // stored all the same
    EXPECT_TRUE(v.Is(PlayerName{"ada"}));
    v.Set(PlayerName{"Bob"});
    ASSERT_EQ(w.got.size(), 1u);
    v.Set(PlayerName{""});
    // The value holds the empty name and is asked about the empty name, yet Is is false because
    // IsEmpty is true for it.
    EXPECT_FALSE(v.Is(PlayerName{""}));
}

TEST(ValueTest, AFilterErrorLeavesTheUnfilteredValueAndTellsNobody) {
    Value<int> v(1);
    Watch<int> w(v);
    v.SetFilter([](int, int next) -> int {
        if (next < 0) throw std::domain_error("negative");
        return next;
    });
    // The new value is already in place when the filter runs, so an exception leaves the raw −3
    // there. Code that catches the error must not take the current value for a filtered one.
    EXPECT_THROW(v.Set(-3), std::domain_error);
    EXPECT_EQ(v.PreviousValue(), 1);
    EXPECT_EQ(v.CurrentValue(), -3);
    EXPECT_TRUE(w.got.empty());
    EXPECT_THROW(v.SetAndForceUpdate(-4), std::domain_error);
    EXPECT_TRUE(w.got.empty());
}

TEST(ValueTest, AListenerErrorEndsTheNotificationAfterTheValueWasStored) {
    Value<int> v(1);
    std::vector<int> got;
    v.AddChangeListener([&](int x) { got.push_back(x); });
    v.AddChangeListener([](int) { throw std::runtime_error("listener failed"); });
    v.AddChangeListener([&](int x) { got.push_back(100 + x); });
    EXPECT_THROW(v.Set(2), std::runtime_error);
    EXPECT_EQ(v.Get(), 2);
    EXPECT_EQ(v.PreviousValue(), 1);
    // Listeners run in the order they were added. The first got 2, the second threw, and the
    // third, which would have added 102, was never reached.
    EXPECT_EQ(got, (std::vector<int>{2}));
}

TEST(ValueTest, ListenersGetTheStoredValueAndAreRemovedByIdentity) {
    struct Hud {
        std::vector<int> shown;
        void Show(int coins) { shown.push_back(coins); }
    } hud;
    // The value is declared after hud and so is destroyed first, which means hud outlives the
    // listeners that point to it.
    Value<int> coins(0);
    coins.SetFilter([](int, int next) { return next - next % 5; });  // whole fives only
    coins.AddChangeListener(Value<int>::Listener::Bind(&hud, &Hud::Show));
    // A second Bind of the same object and method is enough to remove the first, but a lambda
    // needs the handle returned here.
    auto lambda = coins.AddChangeListener([&](int x) { hud.shown.push_back(-x); });
    coins.Set(12);
    coins.RemoveChangeListener(Value<int>::Listener::Bind(&hud, &Hud::Show));
    coins.Set(17);
    coins.RemoveChangeListener(lambda);
    coins.Set(23);
    // The filter rounds 12, 17 and 23 down to 10, 15 and 20. Both listeners hear 10, only the
    // lambda hears 15, and nobody hears 20.
    EXPECT_EQ(hud.shown, (std::vector<int>{10, -10, -15}));
    EXPECT_EQ(coins.Get(), 20);

    // None and strangers change nothing.
    coins.AddChangeListener(Value<int>::Listener{});
    coins.RemoveChangeListener(Value<int>::Listener{});
    auto stranger = [](int) {};
    coins.RemoveChangeListener(stranger);
    coins.Set(30);
    EXPECT_EQ(hud.shown.size(), 3u);
}

TEST(ValueTest, AListenerThatWritesAgainDoesNotChangeWhatTheOthersReceive) {
    Value<int> v(0);
    std::vector<int> got;
    v.AddChangeListener([&](int x) {
        got.push_back(x);
        // The nested write happens only for 1; without that condition each notification would
        // start another.
        if (x == 1) v.Set(2);
    });
    v.AddChangeListener([&](int x) { got.push_back(10 * x); });
    v.Set(1);
    // The nested write notifies fully first; the outer notification goes on with 1.
    EXPECT_EQ(got, (std::vector<int>{1, 2, 20, 10}));
    // The second listener hears 20 first and 10 last, so the last number it was given is older
    // than the value now held. A listener that needs the current state should read it from the
    // value.
    EXPECT_EQ(v.Get(), 2);
}

// ---- copies and moves ----

// No copies: a copy would carry the original's listeners and filter along unseen, and a write
// to it would tell the original's subscribers. A move is cheap and cannot throw for an int, so
// a growing std::vector moves its values.
static_assert(!std::is_copy_constructible_v<Value<int>> && !std::is_copy_assignable_v<Value<int>>);
// With copying deleted, a std::vector would move its elements even if the move could throw, but an
// exception halfway through growing could then leave it in an unspecified state.
static_assert(std::is_nothrow_move_constructible_v<Value<int>> && std::is_nothrow_move_assignable_v<Value<int>>);

TEST(ValueTest, AMoveTakesTheValuesTheListenersAndTheFilterAlong) {
    std::vector<int> told;
    Value<int> a(1);
    a.AddChangeListener([&](int x) { told.push_back(x); });
    a.SetFilter([](int, int next) { return std::min(next, 10); });
    a.Set(2);

    Value<int> b(std::move(a));
    EXPECT_EQ(b.Get(), 2);
    EXPECT_EQ(b.PreviousValue(), 1);
    b.Set(50);
    EXPECT_EQ(b.Get(), 10) << "the filter came along";
    // A moved-from value can still be written to. The filter would have cut 60 to 10, so storing
    // 60 shows that it went to b.
    a.Set(60);
    EXPECT_EQ(a.Get(), 60) << "the moved-from value has no filter";
    EXPECT_EQ(told, (std::vector<int>{2, 10})) << "nor any listener";

    Value<int> c(7);
    // Assignment replaces the 7 with b's values and brings b's listener and filter along, leaving
    // b silent like a before it.
    c = std::move(b);
    EXPECT_EQ(c.Get(), 10);
    c.Set(3);
    EXPECT_EQ(told, (std::vector<int>{2, 10, 3}));
    b.Set(4);
    EXPECT_EQ(told.size(), 3u);

    // A fresh value from the held one starts alone.
    Value<int> fresh(c.Get());
    // Only the held number was passed on, so writes to the new value reach none of c's listeners.
    fresh.Set(5);
    EXPECT_EQ(told.size(), 3u);
}

}  // namespace
