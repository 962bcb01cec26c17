// Callback lists (Callback, CallbackList) and the engine events built on them (Event).
#include "engine/events/callback_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/events/event.h"

namespace {

using engine::Callback;
using engine::CallbackList;
using engine::Event;

using VoidList = CallbackList<void()>;
using VoidCallback = Callback<void()>;

// Free functions and recorders cannot reach the fixture, so they log through this pointer. It is
// null outside a running test, so listeners that use it may run only between SetUp and TearDown.
std::vector<std::string>* gCalls = nullptr;

// One named listener; each letter of a pattern string is one of these bound to Hit.
struct Recorder {
    std::string name;
    void Hit() { gCalls->push_back(name); }
    // The same signature as Hit on the same object, so a comparison between the two can differ
    // only by the member function.
    void Other() { gCalls->push_back(name + "'"); }
    int Value() const { return static_cast<int>(name.size()); }
};

void FreeA() { gCalls->push_back("free-a"); }
void FreeB() { gCalls->push_back("free-b"); }

class CallbackListTest : public ::testing::Test {
protected:
    void SetUp() override { gCalls = &calls; }
    void TearDown() override { gCalls = nullptr; }

    // The listener named by one letter, bound to the same object every time.
    VoidCallback Entry(char letter) {
        // The letter is the array index, so only 'a' to 'z' are valid: 'a' takes slot 0 and 'z'
        // slot 25. Two calls with one letter bind the same address, which is what makes their
        // entries equal.
        Recorder& r = recorders[static_cast<std::size_t>(letter - 'a')];
        r.name = std::string(1, letter);
        return VoidCallback::Bind(&r, &Recorder::Hit);
    }
    // "aba" -> the list a, b, a (built by combining single entries); "" -> none.
    VoidList List(const std::string& letters) {
        // Each call builds a new list, so two lists made from the same letters are equal by their
        // entries without being the same shared list. Tests of sharing therefore compare Share()
        // and not the letters.
        VoidList l;
        for (char c : letters) l += VoidList(Entry(c));
        return l;
    }
    // The letters of a list, read by invoking it; "" for none.
    std::string Letters(const VoidList& l) {
        // Reading a list runs it for real, so whatever the test had logged before is lost.
        calls.clear();
        // Invoking none throws, so the empty case has to return before the call.
        if (l.IsNone()) return "";
        l();
        std::string out;
        for (const auto& c : calls) out += c;
        return out;
    }

    // The log behind gCalls; a test clears it just before the invocation it wants to check.
    std::vector<std::string> calls;
    // Bindings hold the addresses of these elements, so they must stay in place for as long as a
    // test uses its lists.
    Recorder recorders[26];  // one per letter
};

// ---- combine and remove ----------------------------------------------------------------------

struct RemoveCase {
    const char* from;
    const char* take;
    const char* expected;
};

// Joins the letter helpers of the fixture with one RemoveCase per run.
class CallbackListRemoveTest : public CallbackListTest, public ::testing::WithParamInterface<RemoveCase> {};

TEST_P(CallbackListRemoveTest, RemovesTheLastContiguousRunOnly) {
    const RemoveCase& c = GetParam();
    VoidList from = List(c.from);
    // The run must match as a whole and the search favours the end: "abcab" without "ab" gives
    // "abc", where taking the first run would give "cab".
    VoidList result = VoidList::Remove(from, List(c.take));
    EXPECT_EQ(Letters(result), c.expected) << "removing \"" << c.take << "\" from \"" << c.from << "\"";
    // A list emptied by removal must report none, not remain as a list with zero entries.
    EXPECT_EQ(result.IsNone(), std::string(c.expected).empty()) << "a list without entries is none";
    EXPECT_EQ(Letters(from), c.from) << "the original list never changes";
}

INSTANTIATE_TEST_SUITE_P(Patterns, CallbackListRemoveTest,
                         ::testing::Values(RemoveCase{"aba", "a", "ab"},    // single: its last occurrence
                                           RemoveCase{"abab", "ab", "ab"},  // the last run of the pair
                                           RemoveCase{"abcab", "ab", "abc"}, RemoveCase{"abcabc", "bc", "abca"},
                                           RemoveCase{"aab", "aa", "b"}, RemoveCase{"aaa", "aa", "a"},
                                           RemoveCase{"abc", "abc", ""},                              // everything: none
                                           RemoveCase{"a", "a", ""}, RemoveCase{"abc", "ac", "abc"},  // not contiguous: unchanged
                                           RemoveCase{"abc", "ba", "abc"},                            // wrong order: unchanged
                                           RemoveCase{"abc", "d", "abc"},                             // absent: unchanged
                                           RemoveCase{"ab", "abc", "ab"},                             // longer than the list
                                           RemoveCase{"ab", "", "ab"},                                // removing none
                                           RemoveCase{"", "a", ""}));                                 // from none

TEST_F(CallbackListTest, RemovingSomethingAbsentGivesBackTheSameList) {
    VoidList a = List("abc");
    // Comparing Share() proves that no new list was made; comparing letters would also pass for an
    // equal copy.
    EXPECT_EQ(VoidList::Remove(a, List("d")).Share(), a.Share());
    // Both c and a occur in "abc", but never as c followed by a, so nothing matches.
    EXPECT_EQ(VoidList::Remove(a, List("ca")).Share(), a.Share());
    EXPECT_EQ(VoidList::Remove(a, VoidList()).Share(), a.Share());
    VoidList b = a;
    // The entry b is present but d is not; a partial match must not remove the part that was
    // found.
    b -= List("db");
    EXPECT_EQ(b.Share(), a.Share());
}

TEST_F(CallbackListTest, CombineAppendsAndNoneChangesNothing) {
    // Both lists contain a, and the combined "abca" keeps it twice, so combining does not merge
    // duplicates.
    VoidList a = List("ab"), b = List("ca");
    EXPECT_EQ(Letters(VoidList::Combine(a, b)), "abca");
    EXPECT_EQ(Letters(VoidList::Combine(b, a)), "caab");
    EXPECT_EQ(VoidList::Combine(a, VoidList()).Share(), a.Share()) << "adding none gives the list itself";
    EXPECT_EQ(VoidList::Combine(VoidList(), b).Share(), b.Share());
    EXPECT_TRUE(VoidList::Combine(VoidList(), VoidList()).IsNone());
    EXPECT_TRUE(VoidList(VoidCallback()).IsNone()) << "an empty callback makes no entry";
    EXPECT_EQ(Letters(a), "ab") << "combining never changes its inputs";
    EXPECT_EQ(List("aba").Count(), 3u) << "the same listener may occur more than once";
}

TEST_F(CallbackListTest, EqualityComparesEntriesInOrder) {
    // These lists are built separately, so equality has to come from their entries and not from
    // shared storage.
    EXPECT_EQ(List("ab"), List("ab"));
    EXPECT_FALSE(List("ab") == List("ba"));
    EXPECT_FALSE(List("a") == VoidList());
    EXPECT_EQ(VoidList(), List(""));
}

// ---- invocation --------------------------------------------------------------------------------

TEST_F(CallbackListTest, InvocationRunsOverTheListAsItWasWhenItBegan) {
    VoidList list = List("a");
    VoidCallback late = Entry('z');
    // The lambda captures the list by reference and changes that very variable while its
    // invocation is still running.
    VoidCallback changer = [&] {
        calls.push_back("changer");
        list += VoidList(late);        // joins later invocations only
        list -= VoidList(Entry('b'));  // still called in this one
    };
    list += VoidList(changer);
    list += List("b");

    calls.clear();
    list();
    // By now the variable holds a, changer, z, yet the running call still went through a, changer,
    // b.
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "changer", "b"}));

    calls.clear();
    list();
    // This call starts from a, changer, z. The changer adds a second z while it runs, but only the
    // one present at the start is called.
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "changer", "z"}));
}

// An engine object outside any scene, gone as soon as it is deleted: an earlier listener can
// destroy it in the middle of an invocation.
struct Victim : engine::Object {
    std::vector<std::string>* calls = nullptr;
    void Hit() { calls->push_back("victim"); }
    int Value() {
        calls->push_back("victim");
        // Differs from the 1 and 3 returned by the other entries, so the result tells which entry
        // supplied it.
        return 2;
    }
};

// An entry whose object an earlier entry of the same call destroyed is skipped; the entries
// around it still run in order, and a valued list yields the last entry still alive.
TEST_F(CallbackListTest, AnEntryDestroyedEarlierInTheSameCallIsNotCalled) {
    struct Case {
        const char* name;
        // Chooses whether a live entry follows the destroyed one, since skipping in the middle and
        // skipping at the end are separate situations.
        bool victimLast;
    };
    for (const Case c : {Case{"victim in the middle", false}, Case{"victim last", true}}) {
        SCOPED_TRACE(c.name);
        {
            // The unique_ptr is the sole owner and the binding below gets just the raw pointer, so
            // the reset in the killer really deletes the object while the list still has its
            // entry.
            auto victim = std::make_unique<Victim>();
            victim->calls = &calls;
            VoidCallback killer = [&] {
                calls.push_back("killer");
                victim.reset();
            };
            VoidList list(killer);
            list += VoidList(VoidCallback::Bind(victim.get(), &Victim::Hit));
            if (!c.victimLast) list += List("a");
            calls.clear();
            list();
            EXPECT_EQ(calls, c.victimLast ? (std::vector<std::string>{"killer"}) : (std::vector<std::string>{"killer", "a"}));
        }
        {
            using IntList = CallbackList<int()>;
            // The first block has destroyed its victim, so the valued list needs a new one.
            auto victim = std::make_unique<Victim>();
            victim->calls = &calls;
            Callback<int()> killer = [&] {
                calls.push_back("killer");
                victim.reset();
                return 1;
            };
            Callback<int()> three = [&] {
                calls.push_back("three");
                return 3;
            };
            IntList list(killer);
            list += IntList(Callback<int()>::Bind(victim.get(), &Victim::Value));
            if (!c.victimLast) list += IntList(three);
            calls.clear();
            const int got = list();
            if (c.victimLast) {
                EXPECT_EQ(calls, (std::vector<std::string>{"killer"}));
            } else {
                EXPECT_EQ(calls, (std::vector<std::string>{"killer", "three"}));
                // The value comes from the entry after the skipped one, not from the killer's 1.
                EXPECT_EQ(got, 3);
            }
        }
    }
}

TEST_F(CallbackListTest, AnErrorEndsTheInvocationAndReachesTheCaller) {
    VoidList list = List("a");
    list += VoidList(VoidCallback([] { throw std::runtime_error("listener failed"); }));
    list += List("b");
    calls.clear();
    EXPECT_THROW(
        {
            try {
                // The inner try checks the message and then rethrows, so that EXPECT_THROW still
                // sees the exception and can check its type.
                list();
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "listener failed");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(calls, std::vector<std::string>{"a"}) << "entries after the failing one are not called";
}

TEST_F(CallbackListTest, InvocationYieldsTheLastEntrysValueAndPassesTheSameArguments) {
    std::vector<int> seen;
    using IntList = CallbackList<int(int)>;
    IntList list;
    list += IntList([&](int x) {
        seen.push_back(x);
        return x + 1;
    });
    list += IntList([&](int x) {
        seen.push_back(x);
        return x * 10;
    });
    // Both entries receive the original 4: the first returns 5, which is dropped, and the second
    // returns 4 * 10 = 40. Passing results along would have given 50.
    EXPECT_EQ(list(4), 40);
    EXPECT_EQ(seen, (std::vector<int>{4, 4}));

    Recorder r{"three"};
    CallbackList<int()> one(Callback<int()>::Bind(&r, &Recorder::Value));
    // Value returns the length of the name, and "three" has five letters.
    EXPECT_EQ(one(), 5);
}

TEST_F(CallbackListTest, InvokingNoneIsAReportedProgrammingError) {
    // A default-made list is none, and calling it throws instead of silently doing nothing.
    VoidList none;
    EXPECT_THROW(none(), std::logic_error);
}

// ---- identity ----------------------------------------------------------------------------------

TEST_F(CallbackListTest, AMemberFunctionBoundToAnObjectIsTheSameEntryEachTime) {
    Recorder x{"x"}, y{"y"};
    // Two separate Bind calls must compare equal, because callers remove a listener by binding it
    // again and not by keeping the first handle. The next two checks vary the object and then the
    // member function, and either difference makes another entry.
    EXPECT_EQ(VoidCallback::Bind(&x, &Recorder::Hit), VoidCallback::Bind(&x, &Recorder::Hit));
    EXPECT_FALSE(VoidCallback::Bind(&x, &Recorder::Hit) == VoidCallback::Bind(&y, &Recorder::Hit));
    EXPECT_FALSE(VoidCallback::Bind(&x, &Recorder::Hit) == VoidCallback::Bind(&x, &Recorder::Other));
    EXPECT_EQ(VoidCallback::Bind(&x, &Recorder::Hit).Target(), &x);

    // A fresh binding removes what an earlier binding added.
    VoidList list(VoidCallback::Bind(&x, &Recorder::Hit));
    list += VoidList(VoidCallback::Bind(&y, &Recorder::Hit));
    list -= VoidList(VoidCallback::Bind(&x, &Recorder::Hit));
    EXPECT_EQ(Letters(list), "y");

    const Recorder& cx = x;
    // The same rule holds for a const object bound with a const member function.
    EXPECT_EQ(Callback<int()>::Bind(&cx, &Recorder::Value), Callback<int()>::Bind(&cx, &Recorder::Value));
}

TEST_F(CallbackListTest, AFreeFunctionIsTheSameEntryHoweverItIsPassed) {
    EXPECT_EQ(VoidCallback::Free(&FreeA), VoidCallback(&FreeA));
    EXPECT_EQ(VoidCallback(FreeA), VoidCallback(&FreeA));
    EXPECT_FALSE(VoidCallback(&FreeA) == VoidCallback(&FreeB));
    // A free function has no object behind it, so its target is null.
    EXPECT_EQ(VoidCallback(&FreeA).Target(), nullptr);

    VoidList list;
    list += VoidList(&FreeA);
    list += VoidList(&FreeB);
    list += VoidList(&FreeA);
    // The list a, b, a loses its last a. The function is passed here without the ampersand,
    // although it was added with one.
    list -= VoidList(FreeA);
    EXPECT_EQ(Letters(list), "free-afree-b");
    // The cast gives the null a function pointer type, so this goes through the same kind of
    // argument as a real function.
    EXPECT_TRUE(VoidList(static_cast<void (*)()>(nullptr)).IsNone()) << "a null function makes no entry";
}

TEST_F(CallbackListTest, ALambdaIsIdentifiedByTheObjectPassedOrTheHandleKept) {
    // The lambda captures nothing and logs through the global, so its copies behave alike and can
    // differ only in identity.
    auto body = [] { gCalls->push_back("lambda"); };
    VoidCallback kept(body);
    VoidCallback copy = kept;
    EXPECT_EQ(kept, copy) << "copies of one handle are the same entry";
    // The lambda is passed as a named object, and that object is what identifies the entry.
    EXPECT_EQ(kept, VoidCallback(body)) << "wrapping the same lambda object again names the same entry";
    // The same type and the same code at another address, which is enough to make it a different
    // listener.
    auto twin = body;
    EXPECT_FALSE(kept == VoidCallback(twin)) << "another lambda object is another entry";

    VoidList list(kept);
    EXPECT_EQ(VoidList::Remove(list, VoidList(VoidCallback(twin))).Share(), list.Share()) << "another object does not remove the kept one";
    // The list was built from the kept handle, yet the lambda object itself or a copy of the
    // handle is enough to remove the entry.
    EXPECT_TRUE(VoidList::Remove(list, VoidList(body)).IsNone());
    EXPECT_TRUE(VoidList::Remove(list, VoidList(copy)).IsNone());

    VoidCallback a([] {}), b([] {});
    EXPECT_FALSE(a == b) << "each temporary gets an identity of its own";
}

// ---- engine events -----------------------------------------------------------------------------

TEST_F(CallbackListTest, EventCallsPersistentListenersThenRunTimeOnesInOrder) {
    Event<int> ev;
    std::vector<std::string> seen;
    ev.AddListener([&](int v) { seen.push_back("runtime1:" + std::to_string(v)); });
    // Added second but expected first in the result, so the kind of listener decides before the
    // order of adding does.
    ev.AddPersistentListener([&](int v) { seen.push_back("persistent:" + std::to_string(v)); });
    ev.AddListener([&](int v) { seen.push_back("runtime2:" + std::to_string(v)); });
    // The count covers persistent and run-time listeners together.
    EXPECT_EQ(ev.GetListenerCount(), 3);
    ev.Invoke(7);
    EXPECT_EQ(seen, (std::vector<std::string>{"persistent:7", "runtime1:7", "runtime2:7"}));
}

TEST_F(CallbackListTest, EventRemoveListenerTakesTheLastOccurrenceOfThatListener) {
    Event<> ev;
    Recorder a{"a"}, b{"b"};
    ev.AddListener(VoidCallback::Bind(&a, &Recorder::Hit));
    ev.AddListener(VoidCallback::Bind(&b, &Recorder::Hit));
    ev.AddListener(VoidCallback::Bind(&a, &Recorder::Hit));
    // Taking the last a leaves a, b; taking the first would leave b, a, which the check on the
    // call order would catch.
    ev.RemoveListener(VoidCallback::Bind(&a, &Recorder::Hit));
    calls.clear();
    ev.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));

    ev.RemoveListener(VoidCallback(&FreeA));  // never added: nothing changes
    EXPECT_EQ(ev.GetListenerCount(), 2);
    ev.RemoveAllListeners();
    EXPECT_EQ(ev.GetListenerCount(), 0);
    ev.Invoke();  // no listener: nothing happens
}

TEST_F(CallbackListTest, EventListenerAddedDuringInvokeJoinsTheNextInvoke) {
    Event<> ev;
    int late = 0;
    VoidCallback lateListener = [&] { ++late; };
    // The adder changes the event while that event is invoking it.
    VoidCallback adder = [&] { ev.AddListener(lateListener); };
    ev.AddListener(adder);
    ev.Invoke();
    EXPECT_EQ(late, 0);
    // Without this removal the second Invoke would run the adder again and add the late listener
    // once more; now only the late listener is left to call.
    ev.RemoveListener(adder);
    ev.Invoke();
    EXPECT_EQ(late, 1);
}

}  // namespace
