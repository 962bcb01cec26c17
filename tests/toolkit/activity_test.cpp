// Activities (Activity<>, Activity<T>) and attempts (Attempt<>, Attempt<T>, Attempt<T, TV>).
#include "toolkit/activity.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "toolkit/attempt.h"

namespace {

using engine::LogLevel;
using toolkit::Activity;
using toolkit::Attempt;

// Compared whole with the logged text, so the three adjacent literals must join into exactly the
// message the activity logs, including the space that ends the first two. A change of wording in
// the toolkit has to be repeated here.
constexpr const char* kNoTryerWarning =
    "[Activity] - You tried to start an activity which has no tryer (if no one checks if the "
    "activity can start, it won't start).";

// Gives listeners an object with a member function to bind. Two separate Bind calls on the same
// Counter and method make equal listeners, which is what lets a test remove one with a newly bound
// delegate; a capturing lambda has no such equality.
struct Counter {
    int calls = 0;
    void Hit() { ++calls; }
};

// A plain function has no object to count in, so the count is global. It outlives a single test,
// so a test that reads it has to reset it first.
int gFreeCalls = 0;
void FreeListener() { ++gFreeCalls; }
// Agrees without leaving a trace in `calls`, and shows that a tryer can be made from a plain
// function pointer.
bool FreeYes() { return true; }

class ActivityTest : public ::testing::Test {
protected:
    // Moves game time on so written and unwritten time stamps differ.
    void AdvanceTo(double seconds) { e.clock().Advance(seconds - e.clock().time); }

    // gtest builds a new fixture for each test, so clock and log start fresh every time. The
    // activities are never handed this engine, yet their warnings and time stamps come from it.
    // They are locals of the test bodies and so are destroyed before it.
    engine::Engine e;
    // Shared by Tryer and Recorder, so one list shows the order of approvers and listeners
    // together. Tests clear it in the middle to drop what the setup recorded.
    std::vector<std::string> calls;

    // A tryer that records `name` and answers `answer`.
    toolkit::TryerDelegate Tryer(std::string name, bool answer) {
        // The name is captured by value because the parameter is gone once this returns. The
        // captured `this` stays valid, since the fixture outlives the activities and attempts that
        // hold the delegate.
        return [this, name, answer] {
            calls.push_back(name);
            return answer;
        };
    }
    Activity<>::Listener Recorder(std::string name) {
        return [this, name] { calls.push_back(name); };
    }
};

// ---- Activity<> --------------------------------------------------------------------------------

TEST_F(ActivityTest, NewActivityIsInactiveAndTryStartWithoutTryersWarnsAndFails) {
    Activity<> a;
    EXPECT_FALSE(a.IsActive());
    // Zero is what an unwritten time stamp reads. A stamp written at time zero looks the same, so
    // tests that check for a write move the clock first.
    EXPECT_EQ(a.LastStartTime(), 0.0f);
    EXPECT_EQ(a.LastEndTime(), 0.0f);

    a.AddStartListener(Recorder("start"));
    EXPECT_FALSE(a.TryStart());
    EXPECT_FALSE(a.IsActive());
    EXPECT_TRUE(calls.empty());
    // An ASSERT, because the next two lines index the first entry and must not run on an empty
    // log.
    ASSERT_EQ(e.log().Entries().size(), 1u);
    EXPECT_EQ(e.log().Entries()[0].level, LogLevel::Warning);
    EXPECT_EQ(e.log().Entries()[0].text, kNoTryerWarning);

    // Forcing never asks and never logs.
    a.ForceStart();
    EXPECT_TRUE(a.IsActive());
    EXPECT_EQ(e.log().Entries().size(), 1u);
}

TEST_F(ActivityTest, ApproversAreAskedInOrderAndTheFirstRefusalStopsTheAsking) {
    Activity<> a;
    Activity<>::TryerList tryers(Tryer("yes1", true));
    tryers += Tryer("no", false);
    // Placed behind the refusal only to show that it is not reached. Attempts behave differently:
    // there the tryers after a refusal are asked too.
    tryers += Tryer("yes2", true);
    a.SetStartTryer(tryers);
    a.AddStartListener(Recorder("start"));

    EXPECT_FALSE(a.TryStart());
    EXPECT_EQ(calls, (std::vector<std::string>{"yes1", "no"}));
    EXPECT_FALSE(a.IsActive());
}

TEST_F(ActivityTest, SetStartTryerReplacesTheWholeList) {
    Activity<> a;
    a.SetStartTryer(Tryer("first", false));
    // The first tryer refuses. Had this call appended instead of replacing, the start would fail
    // and "first" would appear in `calls`.
    a.SetStartTryer(Tryer("second", true));
    EXPECT_TRUE(a.TryStart());
    EXPECT_EQ(calls, (std::vector<std::string>{"second"}));

    // None removes every tryer: the next start warns again.
    a.ForceStop();
    // The activity has to be inactive by now. An active one refuses a plain start anyway, and the
    // false below would then say nothing about the empty list.
    a.SetStartTryer(Activity<>::TryerList{});
    EXPECT_FALSE(a.TryStart());
    EXPECT_TRUE(e.log().Contains(LogLevel::Warning, kNoTryerWarning));
}

TEST_F(ActivityTest, StartTimeIsWrittenOnlyWhenThereIsAStartListener) {
    Activity<> a;
    a.SetStartTryer(Tryer("yes", true));
    a.SetStopTryer(Tryer("yes", true));
    AdvanceTo(2);
    EXPECT_TRUE(a.TryStart());
    EXPECT_TRUE(a.IsActive());
    // The state changed at time 2 but the stamp did not: writing the time is tied to having
    // listeners. Code that reads LastStartTime or LastEndTime therefore depends on a listener
    // being present.
    EXPECT_EQ(a.LastStartTime(), 0.0f);
    EXPECT_TRUE(a.TryStop());
    EXPECT_EQ(a.LastEndTime(), 0.0f);

    a.AddStartListener(Recorder("start"));
    a.AddStopListener(Recorder("stop"));
    AdvanceTo(3);
    EXPECT_TRUE(a.TryStart());
    // With listeners on both sides the stamps follow the clock: 3 for this start, 4 for the stop
    // below, and the stop leaves the start stamp at 3.
    EXPECT_EQ(a.LastStartTime(), 3.0f);
    AdvanceTo(4);
    EXPECT_TRUE(a.TryStop());
    EXPECT_EQ(a.LastEndTime(), 4.0f);
    EXPECT_EQ(a.LastStartTime(), 3.0f);
}

TEST_F(ActivityTest, ListenersSeeTheNewStateAndThePreviousTime) {
    Activity<> a;
    bool activeSeen = false;
    // Minus one is a value no stamp takes here, so reading 0 later shows that the listener really
    // ran and saw an unwritten time.
    float startSeen = -1, endSeen = -1;
    a.AddStartListener([&] {
        activeSeen = a.IsActive();
        startSeen = a.LastStartTime();
    });
    a.AddStopListener([&] {
        activeSeen = a.IsActive();
        endSeen = a.LastEndTime();
    });
    AdvanceTo(1);
    a.ForceStart();
    EXPECT_TRUE(activeSeen);
    // The start at time 1 sets the state first, then calls the listeners, then writes the stamp.
    // The listener therefore still reads 0.
    EXPECT_EQ(startSeen, 0.0f);
    AdvanceTo(2);
    a.ForceStart(true);
    // The restart at time 2 lets the listener read 1, the stamp of the start before it; 2 is
    // written once the listeners have returned. A listener can use this to work out the time since
    // the previous start.
    EXPECT_EQ(startSeen, 1.0f);
    EXPECT_EQ(a.LastStartTime(), 2.0f);
    AdvanceTo(3);
    a.ForceStop();
    EXPECT_FALSE(activeSeen);
    EXPECT_EQ(endSeen, 0.0f);
    EXPECT_EQ(a.LastEndTime(), 3.0f);
}

TEST_F(ActivityTest, BypassStateStartsAnActiveActivityAgain) {
    Activity<> a;
    a.SetStartTryer(Tryer("yes", true));
    Counter starts;
    a.AddStartListener(Activity<>::Listener::Bind(&starts, &Counter::Hit));

    EXPECT_TRUE(a.TryStart());
    AdvanceTo(5);
    // Without bypass an active activity neither asks nor calls anyone.
    calls.clear();
    EXPECT_FALSE(a.TryStart());
    a.ForceStart();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(starts.calls, 1);
    // The first start ran at time 0. Had one of the two ignored calls gone through, the stamp
    // would now be 5.
    EXPECT_EQ(a.LastStartTime(), 0.0f);

    // Passing true skips only the check of the state. The tryer is still asked and could still
    // refuse, whereas the ForceStart(true) below skips both.
    EXPECT_TRUE(a.TryStart(true));
    EXPECT_EQ(calls, (std::vector<std::string>{"yes"}));
    EXPECT_EQ(starts.calls, 2);
    EXPECT_EQ(a.LastStartTime(), 5.0f);
    a.ForceStart(true);
    EXPECT_EQ(starts.calls, 3);
    EXPECT_TRUE(a.IsActive());
}

TEST_F(ActivityTest, StoppingNeedsStopTryersButNeverWarns) {
    Activity<> a;
    a.AddStopListener(Recorder("stop"));
    a.ForceStart();

    EXPECT_FALSE(a.TryStop());  // no stop tryers
    EXPECT_TRUE(a.IsActive());
    // A missing start tryer is logged as a warning; a missing stop tryer makes TryStop fail
    // silently.
    EXPECT_TRUE(e.log().Entries().empty());

    a.SetStopTryer(Tryer("no", false));
    EXPECT_FALSE(a.TryStop());
    EXPECT_TRUE(a.IsActive());

    AdvanceTo(7);
    a.ForceStop();
    EXPECT_FALSE(a.IsActive());
    EXPECT_EQ(a.LastEndTime(), 7.0f);
    // The "no" comes from the refused TryStop. ForceStop did not ask the refusing tryer again and
    // added only "stop".
    EXPECT_EQ(calls, (std::vector<std::string>{"no", "stop"}));

    // Stopping an inactive activity does nothing, and asks nobody.
    calls.clear();
    // This tryer would agree, so only the inactive state can explain the false below.
    a.SetStopTryer(Tryer("yes", true));
    AdvanceTo(8);
    EXPECT_FALSE(a.TryStop());
    a.ForceStop();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(a.LastEndTime(), 7.0f);
}

TEST_F(ActivityTest, ListenerIdentityFollowsTheCallbackListRules) {
    Activity<> a;
    Counter c;
    // Added twice: called twice; one removal leaves one call.
    a.AddStartListener(Activity<>::Listener::Bind(&c, &Counter::Hit));
    a.AddStartListener(Activity<>::Listener::Bind(&c, &Counter::Hit));
    a.ForceStart();
    EXPECT_EQ(c.calls, 2);
    // A newly bound delegate matches the stored one by object and method, so no handle has to be
    // kept. One of the two equal entries goes, and the restart raises the count from 2 to 3.
    a.RemoveStartListener(Activity<>::Listener::Bind(&c, &Counter::Hit));
    a.ForceStart(true);
    EXPECT_EQ(c.calls, 3);

    // A free function is the same entry each time it is named.
    gFreeCalls = 0;
    a.AddStartListener(&FreeListener);
    a.ForceStart(true);
    a.RemoveStartListener(&FreeListener);
    a.ForceStart(true);
    // The restart before the removal counts once and the one after it not at all.
    EXPECT_EQ(gFreeCalls, 1);

    // A lambda written in the call is removed through the handle that adding it returned
    // (removing by a temporary lambda is refused at compile time).
    int lambdaCalls = 0;
    // The returned listener is kept because a second lambda with the same text would be a
    // different entry and could not match this one.
    auto handle = a.AddStopListener([&] { ++lambdaCalls; });
    a.ForceStop();
    EXPECT_EQ(lambdaCalls, 1);
    a.RemoveStopListener(handle);
    a.ForceStart();
    a.ForceStop();
    EXPECT_EQ(lambdaCalls, 1);

    // None listeners change nothing: the stop time stays unwritten.
    Activity<> b;
    b.AddStopListener(Activity<>::Listener{});
    AdvanceTo(9);
    b.ForceStart();
    b.ForceStop();
    // Had the empty listener counted as a listener, the stop at time 9 would have written 9 here.
    EXPECT_EQ(b.LastEndTime(), 0.0f);
}

TEST_F(ActivityTest, CombinedTryerListsAndListenerRunsCanBeSetAndRemoved) {
    Activity<> a;
    Activity<>::TryerList both{toolkit::TryerDelegate(&FreeYes)};
    both += Tryer("yes", true);
    a.SetStartTryer(both);
    Counter c1, c2;
    Activity<>::ListenerList run(Activity<>::Listener::Bind(&c1, &Counter::Hit));
    run += Activity<>::Listener::Bind(&c2, &Counter::Hit);
    a.AddStartListener(run);
    // The start list now reads c1, c2, c1: the run of two, then c1 once more on its own. One start
    // thus calls c1 twice and c2 once.
    a.AddStartListener(Activity<>::Listener::Bind(&c1, &Counter::Hit));
    EXPECT_TRUE(a.TryStart());
    EXPECT_EQ(c1.calls, 2);
    EXPECT_EQ(c2.calls, 1);
    // Takes out c1 and c2 together as one run and leaves a single c1. The restart then brings c1
    // from 2 to 3 while c2 stays at 1.
    a.RemoveStartListener(run);
    a.ForceStart(true);
    EXPECT_EQ(c1.calls, 3);
    EXPECT_EQ(c2.calls, 1);
}

TEST_F(ActivityTest, ATryerErrorReachesTheCallerWithNothingChanged) {
    Activity<> a;
    a.AddStartListener(Recorder("start"));
    a.AddStopListener(Recorder("stop"));
    // The return type is spelled out because a lambda that only throws would be deduced to return
    // void and would not fit a tryer.
    a.SetStartTryer([]() -> bool { throw std::runtime_error("start tryer failed"); });
    AdvanceTo(1);
    EXPECT_THROW(a.TryStart(), std::runtime_error);
    EXPECT_FALSE(a.IsActive());
    EXPECT_EQ(a.LastStartTime(), 0.0f);

    // Forcing does not ask the throwing tryer, so this start succeeds and writes the stamp 1 that
    // is checked after the failed stop.
    a.ForceStart();
    // Drops the "start" just recorded, so the empty list at the end shows that the stop listener
    // was not called.
    calls.clear();
    a.SetStopTryer([]() -> bool { throw std::runtime_error("stop tryer failed"); });
    AdvanceTo(2);
    EXPECT_THROW(a.TryStop(), std::runtime_error);
    EXPECT_TRUE(a.IsActive());
    EXPECT_EQ(a.LastStartTime(), 1.0f);
    EXPECT_EQ(a.LastEndTime(), 0.0f);
    EXPECT_TRUE(calls.empty());
}

TEST_F(ActivityTest, AListenerErrorEndsTheCallAfterTheStateChangedWithoutTheTime) {
    Activity<> a;
    a.SetStartTryer(Tryer("yes", true));
    a.AddStartListener(Recorder("first"));
    // Sits between two recorders to show where the calls end: "first" is recorded, "after" is not.
    a.AddStartListener([]() { throw std::runtime_error("listener failed"); });
    a.AddStartListener(Recorder("after"));
    AdvanceTo(4);
    EXPECT_THROW(a.TryStart(), std::runtime_error);
    EXPECT_TRUE(a.IsActive());
    // The stamp is written after the last listener returns, so the exception skips it. The
    // activity is then active while its start time still reads 0 at clock time 4; a caller that
    // catches the error must not take the activity for stopped.
    EXPECT_EQ(a.LastStartTime(), 0.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"yes", "first"}));

    a.AddStopListener([]() { throw std::logic_error("stop listener failed"); });
    EXPECT_THROW(a.ForceStop(), std::logic_error);
    // The same order holds for stopping: the state was already cleared when the listener threw.
    EXPECT_FALSE(a.IsActive());
    EXPECT_EQ(a.LastEndTime(), 0.0f);
}

TEST_F(ActivityTest, AStartWorksOnTheListenerListAsItWasWhenItBegan) {
    Activity<> a;
    Counter late;
    Activity<>::Listener lateListener = Activity<>::Listener::Bind(&late, &Counter::Hit);
    // Declared before the lambda that captures it by reference, and filled with the handle once
    // the listener is added. By the time the listener runs, it can remove itself.
    Activity<>::Listener self;
    self = a.AddStartListener([&] {
        calls.push_back("self");
        // Runs while the start is still calling its listeners. The change touches the stored list
        // only: this start still reaches "second" and does not reach the late listener.
        a.RemoveStartListener(self);
        a.AddStartListener(lateListener);
    });
    a.AddStartListener(Recorder("second"));
    a.ForceStart();
    EXPECT_EQ(calls, (std::vector<std::string>{"self", "second"}));
    EXPECT_EQ(late.calls, 0);
    a.ForceStart(true);
    // The second start works on the changed list, so "self" is gone, "second" is called again and
    // the late listener gets its first call.
    EXPECT_EQ(calls, (std::vector<std::string>{"self", "second", "second"}));
    EXPECT_EQ(late.calls, 1);
}

// ---- Activity<T> -------------------------------------------------------------------------------

TEST_F(ActivityTest, ParameterComesFromTheStartThatStartedIt) {
    Activity<int> a;
    // Before the first start the parameter is the default value of its type: 0 here, an empty
    // string for Activity<std::string>.
    EXPECT_EQ(a.Parameter(), 0);
    std::vector<int> stopAsked;
    a.SetStopTryer([&](int p) {
        stopAsked.push_back(p);
        return true;
    });
    int parameterSeen = -1;
    // Start listeners of a typed activity take no argument and read Parameter() instead, so the
    // parameter has to be stored before they are called.
    a.AddStartListener([&] { parameterSeen = a.Parameter(); });

    a.ForceStart(5);
    a.ForceStart(7);  // already active: ignored
    EXPECT_EQ(a.Parameter(), 5);
    EXPECT_EQ(parameterSeen, 5);
    EXPECT_TRUE(a.TryStop());
    // The stop tryer is handed the stored parameter, the 5 of the start that took effect and not
    // the ignored 7. Stopping does not reset it either.
    EXPECT_EQ(stopAsked, (std::vector<int>{5}));
    EXPECT_FALSE(a.IsActive());
    EXPECT_EQ(a.Parameter(), 5);
}

TEST_F(ActivityTest, TypedTryersSeeTheNewParameterAndARefusalKeepsTheOldOne) {
    Activity<std::string> a;
    EXPECT_FALSE(a.TryStart("anything"));
    EXPECT_TRUE(e.log().Contains(LogLevel::Warning, kNoTryerWarning));

    std::vector<std::string> asked;
    Activity<std::string>::TryerList tryers([&](std::string p) {
        asked.push_back("first:" + p);
        return true;
    });
    tryers += Activity<std::string>::ActivityTryerDelegate([&](std::string p) {
        asked.push_back("second:" + p);
        // Only "wall" is refused, and by the second tryer, so the record holds both questions for
        // "wall" as well as for "door".
        return p != "wall";
    });
    a.SetStartTryer(tryers);

    EXPECT_FALSE(a.TryStart("wall"));
    EXPECT_FALSE(a.IsActive());
    // The tryers got "wall" as an argument, but it is stored only once all have agreed. After a
    // refusal Parameter() still gives the earlier value.
    EXPECT_EQ(a.Parameter(), "");
    EXPECT_TRUE(a.TryStart("door"));
    EXPECT_EQ(a.Parameter(), "door");
    // An active Activity<T> refuses every start without asking; the parameter stays.
    EXPECT_FALSE(a.TryStart("window"));
    EXPECT_EQ(a.Parameter(), "door");
    EXPECT_EQ(asked, (std::vector<std::string>{"first:wall", "second:wall", "first:door", "second:door"}));
}

TEST_F(ActivityTest, TypedActivityTimesAndErrors) {
    Activity<float> a;
    Counter starts, stops;
    a.AddStartListener(Activity<float>::Listener::Bind(&starts, &Counter::Hit));
    a.AddStopListener(Activity<float>::Listener::Bind(&stops, &Counter::Hit));
    a.SetStartTryer([](float speed) -> bool {
        if (speed < 0) throw std::invalid_argument("negative speed");
        return true;
    });
    AdvanceTo(1);
    EXPECT_THROW(a.TryStart(-1), std::invalid_argument);
    EXPECT_FALSE(a.IsActive());
    // A throwing tryer counts like a refusal here: state, parameter and stamp all stay as they
    // were.
    EXPECT_EQ(a.Parameter(), 0.0f);
    EXPECT_EQ(a.LastStartTime(), 0.0f);

    EXPECT_TRUE(a.TryStart(2.5f));
    EXPECT_EQ(a.LastStartTime(), 1.0f);
    EXPECT_FALSE(a.TryStop());  // no stop tryers
    AdvanceTo(2);
    a.ForceStop();
    EXPECT_EQ(a.LastEndTime(), 2.0f);
    EXPECT_EQ(a.Parameter(), 2.5f);
    // The activity is already inactive, so this second stop calls nobody and the stop count stays
    // at 1.
    a.ForceStop();
    EXPECT_EQ(starts.calls, 1);
    EXPECT_EQ(stops.calls, 1);
}

// ---- Attempts ----------------------------------------------------------------------------------

TEST_F(ActivityTest, AttemptWithoutTryerAnswersFalse) {
    Attempt<> at;
    int listened = 0;
    at.AddListener([&] { ++listened; });
    EXPECT_FALSE(at.Try());
    // Having no tryer counts as a refusal, so the listener is not reached.
    EXPECT_EQ(listened, 0);
}

TEST_F(ActivityTest, AttemptCallsEveryTryerAndTheLastAnswerDecides) {
    struct Case {
        bool first, second, expected;
    };
    // The two mirrored cases pin the rule down. Yes then no gives false, so one agreement is not
    // enough; no then yes gives true, so agreement of all is not needed. Only the last answer
    // counts.
    for (const Case& c : {Case{true, false, false}, Case{false, true, true}}) {
        // Both cases share the fixture's list, so the calls of the first must not leak into the
        // second.
        calls.clear();
        Attempt<> at;
        Attempt<>::TryerList tryers(Tryer("a", c.first));
        tryers += Tryer("b", c.second);
        at.SetTryer(tryers);
        at.AddListener(Recorder("act"));
        EXPECT_EQ(at.Try(), c.expected);
        std::vector<std::string> expected{"a", "b"};
        if (c.expected) expected.push_back("act");
        EXPECT_EQ(calls, expected);
    }
}

TEST_F(ActivityTest, AttemptListenersGetTheArgumentsAndTheTimeIsWrittenOnlyWithListeners) {
    Attempt<int> at;
    at.SetTryer([](int) { return true; });
    AdvanceTo(3);
    EXPECT_TRUE(at.Try(4));
    // The attempt succeeded at time 3, but without listeners no time is written, just as with
    // activities.
    EXPECT_EQ(at.LastExecutionTime(), 0.0f);

    std::vector<int> got;
    at.AddListener([&](int x) { got.push_back(x); });
    auto second = at.AddListener([&](int x) { got.push_back(10 * x); });
    EXPECT_TRUE(at.Try(4));
    // Both listeners receive the tried value in the order they were added: 4 as it is, then 10 * 4
    // = 40.
    EXPECT_EQ(got, (std::vector<int>{4, 40}));
    EXPECT_EQ(at.LastExecutionTime(), 3.0f);

    at.RemoveListener(second);
    AdvanceTo(6);
    EXPECT_TRUE(at.Try(5));
    EXPECT_EQ(got, (std::vector<int>{4, 40, 5}));
    EXPECT_EQ(at.LastExecutionTime(), 6.0f);

    // A refusal leaves the time alone.
    at.SetTryer([](int x) { return x > 100; });
    AdvanceTo(8);
    EXPECT_FALSE(at.Try(5));
    EXPECT_EQ(at.LastExecutionTime(), 6.0f);
}

TEST_F(ActivityTest, TwoArgumentAttemptPassesBothToTryersAndListeners) {
    Attempt<std::string, int> buy;
    std::vector<std::string> seen;
    buy.SetTryer([&](std::string item, int price) {
        seen.push_back("ask " + item + " " + std::to_string(price));
        return price <= 10;
    });
    buy.AddListener([&](std::string item, int price) { seen.push_back("buy " + item + " " + std::to_string(price)); });
    EXPECT_FALSE(buy.Try("hat", 12));
    EXPECT_TRUE(buy.Try("cap", 8));
    // The refused "hat" leaves only its question. For "cap" the tryer runs before the listener.
    EXPECT_EQ(seen, (std::vector<std::string>{"ask hat 12", "ask cap 8", "buy cap 8"}));
}

TEST_F(ActivityTest, AttemptErrorsReachTheCallerWithoutTheTime) {
    Attempt<int> at;
    int listened = 0;
    at.AddListener([&](int) { ++listened; });
    at.SetTryer([](int) -> bool { throw std::runtime_error("tryer failed"); });
    AdvanceTo(2);
    EXPECT_THROW(at.Try(1), std::runtime_error);
    EXPECT_EQ(listened, 0);
    EXPECT_EQ(at.LastExecutionTime(), 0.0f);

    at.SetTryer([](int) { return true; });
    at.AddListener([](int) { throw std::runtime_error("listener failed"); });
    // Adds 100 so that the final count tells the cases apart: 1 means only the first listener ran,
    // 101 would mean the calls went on past the throwing one.
    at.AddListener([&](int) { listened += 100; });
    EXPECT_THROW(at.Try(1), std::runtime_error);
    EXPECT_EQ(listened, 1);
    EXPECT_EQ(at.LastExecutionTime(), 0.0f);
}

}  // namespace
