// Listeners and engine objects across every callback-list owner (engine events, messages,
// values, activities, attempts): a listener bound to a component is never called once the
// component's object is destroyed, and its entry is dropped; removal works by every form of
// identity; scoped connections remove their listener at the end of the scope.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/events/event.h"
#include "toolkit/activity.h"
#include "toolkit/attempt.h"
#include "toolkit/message.h"
#include "toolkit/value.h"

namespace {

using engine::Callback;

// A subscriber component: counts its calls in a counter that outlives it.
class Subscriber : public engine::Behaviour {
public:
    // Points at the fixture's counter and is set right after AddComponent; Hit, HitInt and Agree
    // dereference it unchecked, so it must be set before the first fire.
    int* calls = nullptr;
    void Hit() { ++*calls; }
    void HitInt(int) { ++*calls; }
    // Counts like Hit but also returns true, so it can stand as a tryer whose consent lets a start
    // or an attempt go ahead.
    bool Agree() {
        ++*calls;
        return true;
    }
};

// One owner kind: subscribe a bound listener, fire, and count the entries left.
struct Owner {
    const char* name;
    // Takes the subscriber as an argument instead of reading it from the fixture, because the loop
    // over the owners makes a new one on each pass.
    std::function<void(Subscriber*)> subscribe;
    std::function<void()> fire;
    std::function<int()> entries;  // -1 when the owner does not tell
};

// Holds one object of each owner kind and an engine with a scene that contains a single
// Subscriber. The owners outlive the subscriber in these tests, which is the case under test: the
// list stays while the listening object goes.
class ListenerLifetime : public ::testing::Test {
protected:
    // Runs before each test and is also called again inside the owner loop, so it must work
    // repeatedly: it registers scene 1 anew and loads it, which replaces holder and sub with fresh
    // objects.
    void SetUp() override {
        e.RegisterScene(1, [this](engine::Scene& s) {
            holder = s.CreateGameObject("Subscriber");
            sub = holder->AddComponent<Subscriber>();
            // The counter belongs to the fixture and not to the component, so it can still be read
            // after the component is destroyed.
            sub->calls = &calls;
        });
        e.LoadSceneNow(1);
    }

    // The lambdas capture the fixture, so the rows work on its members and not on copies. The two
    // rows on act share it, which works because the start row's subscriber is already destroyed
    // when the stop row runs. Callback::For ties a lambda to s as its owner; those lambdas use the
    // raw pointer s, so they rely on the callback not being run once s is gone.
    std::vector<Owner> Owners() {
        return {
            {"Event<>", [this](Subscriber* s) { ev.AddListener(Callback<void()>::Bind(s, &Subscriber::Hit)); }, [this] { ev.Invoke(); },
             [this] { return ev.GetListenerCount(); }},
            {"Event<> persistent", [this](Subscriber* s) { evp.AddPersistentListener(Callback<void()>::Bind(s, &Subscriber::Hit)); },
             [this] { evp.Invoke(); }, [this] { return evp.GetListenerCount(); }},
            {"Message<>", [this](Subscriber* s) { msg.AddListener(Callback<void()>::Bind(s, &Subscriber::Hit)); }, [this] { msg.Send(); },
             [] { return -1; }},
            {"Message<int>", [this](Subscriber* s) { msgInt.AddListener(Callback<void(int)>::Bind(s, &Subscriber::HitInt)); },
             [this] { msgInt.Send(3); }, [] { return -1; }},
            {"Value<int>", [this](Subscriber* s) { value.AddChangeListener(Callback<void(int)>::Bind(s, &Subscriber::HitInt)); },
             [this] { value.Set(value.Get() + 1); }, [] { return -1; }},
            {"Activity start", [this](Subscriber* s) { act.AddStartListener(Callback<void()>::Bind(s, &Subscriber::Hit)); },
             [this] { act.ForceStart(true); }, [] { return -1; }},
            {"Activity stop", [this](Subscriber* s) { act.AddStopListener(Callback<void()>::Bind(s, &Subscriber::Hit)); },
             [this] {
                 // Start and stop as a pair, so each fire stops a running activity and the stop
                 // listener counts once per fire.
                 act.ForceStart(true);
                 act.ForceStop();
             },
             [] { return -1; }},
            {"Activity<int> tryer",
             [this](Subscriber* s) { actInt.SetStartTryer(Callback<bool(int)>::For(s, [s](int) { return s->Agree(); })); },
             [this] {
                 // The stop after the try returns the activity to rest, so the next fire begins
                 // from the same state and has to ask the tryer again.
                 actInt.TryStart(1);
                 actInt.ForceStop();
             },
             [] { return -1; }},
            {"Attempt listener",
             [this](Subscriber* s) {
                 // This tryer belongs to no object and agrees each time, so Try still gets as far
                 // as the listeners after the subscriber is gone, and a count of 0 is then due to
                 // the dropped listener alone.
                 attempt.SetTryer(toolkit::TryerDelegate([] { return true; }));
                 attempt.AddListener(Callback<void()>::Bind(s, &Subscriber::Hit));
             },
             [this] { attempt.Try(); }, [] { return -1; }},
            {"Attempt tryer", [this](Subscriber* s) { attempt2.SetTryer(toolkit::TryerDelegate::Bind(s, &Subscriber::Agree)); },
             [this] { attempt2.Try(); }, [] { return -1; }},
            {"Value filter",
             [this](Subscriber* s) {
                 // Passes the new value through unchanged, so the filter adds one call per Set and
                 // does not alter what is stored.
                 filtered.SetFilter(Callback<int(int, int)>::For(s, [s](int, int next) {
                     s->Hit();
                     return next;
                 }));
             },
             [this] { filtered.Set(filtered.Get() + 1); }, [] { return -1; }},
        };
    }

    // Declared before the owners, so it is destroyed after them: members are destroyed in reverse
    // order of declaration.
    engine::Engine e;
    engine::GameObject* holder = nullptr;
    Subscriber* sub = nullptr;
    int calls = 0;

    engine::Event<> ev, evp;
    toolkit::Message<> msg;
    toolkit::Message<int> msgInt;
    // Each fire sets Get() + 1, so no Set repeats the current value. In the first test value goes
    // from 0 to 1 while the subscriber lives, then to 2 and 3 after its end.
    toolkit::Value<int> value{0}, filtered{0};
    // act2 takes the stop listener in the scoped test. There a released start listener stays on
    // act, and it would add a second count to each start and stop of the same activity.
    toolkit::Activity<> act, act2;
    toolkit::Activity<int> actInt;
    toolkit::Attempt<> attempt, attempt2;
};

TEST_F(ListenerLifetime, ABoundListenerIsNeverCalledOnceItsObjectIsDestroyed) {
    for (const Owner& o : Owners()) {
        SCOPED_TRACE(o.name);
        SetUp();  // a fresh subscriber for each owner
        o.subscribe(sub);
        calls = 0;
        o.fire();
        EXPECT_EQ(calls, 1) << "called while alive";
        // Read while the listener is still subscribed, so for the two events it includes the entry
        // that has to disappear.
        int before = o.entries();

        // The step after Destroy lets the engine carry the destruction out before the owner is
        // fired again.
        engine::Object::Destroy(holder);
        e.Step();
        calls = 0;
        o.fire();  // under the address sanitizer a call here is a use after free
        o.fire();
        EXPECT_EQ(calls, 0);
        // Owners that report -1 are skipped here and judged by the call count alone. For the
        // events the count goes from 1 to 0.
        if (before >= 0) {
            EXPECT_EQ(o.entries(), before - 1) << "the dead entry is dropped";
        }
    }
}

TEST_F(ListenerLifetime, ListenersOfOtherObjectsAndFreeCallablesKeepFiring) {
    std::vector<std::string> seen;
    msg.AddListener(Callback<void()>::Bind(sub, &Subscriber::Hit));
    auto named = [&] { seen.push_back("lambda"); };
    msg.AddListener(named);
    // The lambda uses nothing of sub, yet it is tied to it by For, so it has to fall silent along
    // with the object.
    ev.AddListener(Callback<void()>::For(sub, [&] { seen.push_back("owned"); }));
    ev.AddListener(named);
    engine::Object::Destroy(holder);
    e.Step();
    msg.Send();
    ev.Invoke();
    EXPECT_EQ(calls, 0);
    // One entry comes from msg and one from ev, which share the same lambda; "owned" must not
    // appear.
    EXPECT_EQ(seen, (std::vector<std::string>{"lambda", "lambda"}));
    EXPECT_EQ(ev.GetListenerCount(), 1);
}

TEST_F(ListenerLifetime, CallingAnExpiredCallbackDirectlyIsACheckedError) {
    auto bound = Callback<void()>::Bind(sub, &Subscriber::Hit);
    // The list holds one bound tryer that would answer true, so the false result below shows that
    // it was not called.
    engine::CallbackList<bool()> tryers(Callback<bool()>::Bind(sub, &Subscriber::Agree));
    engine::Object::Destroy(holder);
    e.Step();
    EXPECT_TRUE(bound.Expired());
    // A single callback has no other entry to fall back on, so it throws, whereas a list passes
    // over its expired entries.
    EXPECT_THROW(bound(), engine::MissingReferenceError);
    // A list whose entries have all expired yields the default value.
    EXPECT_FALSE(tryers());
    EXPECT_TRUE(tryers.WithoutExpired().IsNone());
}

// ---- removal by the same callable ---------------------------------------------------------------

void FreeHit();
// Global because a plain function cannot capture a counter. It is not reset, which is why the
// cases compare against a starting count.
int gFree = 0;
void FreeHit() { ++gFree; }

// Adds by one form and removes by the same form: the listener stops firing.
TEST_F(ListenerLifetime, RemovalBySameCallableWorksForEveryForm) {
    int lambdaCalls = 0, functionCalls = 0, handleCalls = 0;
    auto lambda = [&] { ++lambdaCalls; };
    // Two std::function objects cannot be compared by content, so this case adds and removes
    // through the very same variable.
    std::function<void()> function = [&] { ++functionCalls; };
    struct Case {
        const char* form;
        std::function<void(toolkit::Message<>&)> add, remove;
        std::function<int()> count;
    };
    // Filled by the add step of the temporary-lambda case and read by its remove step, so it lives
    // outside both and add must run first.
    Callback<void()> handle;
    // The bound pair is built twice, once to add and once to remove, so it must match by object
    // and method and not by the identity of the Callback. The function case adds &FreeHit and
    // removes FreeHit, which are the same pointer after decay.
    std::vector<Case> cases = {
        {"the same lambda object", [&](auto& m) { m.AddListener(lambda); }, [&](auto& m) { m.RemoveListener(lambda); },
         [&] { return lambdaCalls; }},
        {"the same std::function variable", [&](auto& m) { m.AddListener(function); }, [&](auto& m) { m.RemoveListener(function); },
         [&] { return functionCalls; }},
        {"the handle of a temporary lambda", [&](auto& m) { handle = m.AddListener([&] { ++handleCalls; }); },
         [&](auto& m) { m.RemoveListener(handle); }, [&] { return handleCalls; }},
        {"the same bound pair", [&](auto& m) { m.AddListener(Callback<void()>::Bind(sub, &Subscriber::Hit)); },
         [&](auto& m) { m.RemoveListener(Callback<void()>::Bind(sub, &Subscriber::Hit)); }, [&] { return calls; }},
        {"the same function", [&](auto& m) { m.AddListener(&FreeHit); }, [&](auto& m) { m.RemoveListener(FreeHit); },
         [&] { return gFree; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        // A new message per form, so a listener that failed to go cannot disturb the next case.
        toolkit::Message<> m;
        c.add(m);
        int start = c.count();
        m.Send();
        EXPECT_EQ(c.count(), start + 1);
        c.remove(m);
        m.Send();
        EXPECT_EQ(c.count(), start + 1) << "the listener no longer fires";
    }
    // Two distinct lambda objects, even of equal text, are different entries.
    toolkit::Message<> m;
    // The copy refers to the same lambdaCalls, but it is another object, so removing it leaves the
    // entry for lambda in place and the Send below counts 1.
    auto other = lambda;
    m.AddListener(lambda);
    m.RemoveListener(other);
    lambdaCalls = 0;
    m.Send();
    EXPECT_EQ(lambdaCalls, 1);
}

// A temporary function object can never name an entry: every owner refuses it at compile time.
struct Fn {
    void operator()() const {}
};
struct FnInt {
    void operator()(int) const {}
};
// The value category is part of F: a plain Fn is forwarded as a temporary, while Fn& is forwarded
// as a named object. The same callable type can therefore be refused in one form and accepted in
// the other.
template <class O, class F> concept CanRemove = requires(O& o, F&& f) { o.RemoveListener(std::forward<F>(f)); };
template <class O, class F> concept CanRemoveChange = requires(O& o, F&& f) { o.RemoveChangeListener(std::forward<F>(f)); };
// Holds when both the start and the stop removal compile for F.
template <class O, class F> concept CanRemoveStartStop = requires(O& o, F&& f) {
    o.RemoveStartListener(std::forward<F>(f));
    o.RemoveStopListener(std::forward<F>(f));
};
static_assert(!CanRemove<engine::Event<>, Fn>);
static_assert(!CanRemove<toolkit::Message<>, Fn>);
static_assert(!CanRemove<toolkit::Message<int>, FnInt>);
static_assert(!CanRemove<toolkit::Attempt<>, Fn>);
static_assert(!CanRemoveChange<toolkit::Value<int>, FnInt>);
static_assert(!CanRemoveStartStop<toolkit::Activity<>, Fn>);
// The accepted forms show that the refusals above come from passing a temporary and not from a
// wrong signature. A Callback may be a temporary because it carries the identity of its entry with
// it.
static_assert(CanRemove<engine::Event<>, Fn&> && CanRemove<toolkit::Message<>, const Fn&>);
static_assert(CanRemove<toolkit::Message<>, Callback<void()>> && CanRemoveChange<toolkit::Value<int>, FnInt&>);
static_assert(CanRemoveStartStop<toolkit::Activity<>, Fn&>);

// ---- scoped connections -----------------------------------------------------------------------

TEST_F(ListenerLifetime, AScopedConnectionRemovesItsListenerAtTheEndOfTheScope) {
    int n = 0;
    // One named lambda serves all the owners without an int argument, and they share n. Released
    // listeners stay behind on earlier owners, so each case must fire its own owner alone.
    auto hit = [&] { ++n; };
    auto hitInt = [&](int) { ++n; };
    struct Case {
        const char* owner;
        std::function<engine::ScopedConnection()> connect;
        std::function<void()> fire;
    };
    std::vector<Case> cases = {
        {"Event", [&] { return ev.AddScopedListener(hit); }, [&] { ev.Invoke(); }},
        {"Message<>", [&] { return msg.AddScopedListener(hit); }, [&] { msg.Send(); }},
        {"Message<int>", [&] { return msgInt.AddScopedListener(hitInt); }, [&] { msgInt.Send(1); }},
        {"Value", [&] { return value.AddScopedChangeListener(hitInt); }, [&] { value.Set(value.Get() + 1); }},
        {"Activity start", [&] { return act.AddScopedStartListener(hit); }, [&] { act.ForceStart(true); }},
        {"Activity stop", [&] { return act2.AddScopedStopListener(hit); },
         [&] {
             act2.ForceStart(true);
             act2.ForceStop();
         }},
        {"Attempt",
         [&] {
             // Set on each connect so that Try succeeds and reaches the listener.
             attempt.SetTryer(toolkit::TryerDelegate([] { return true; }));
             return attempt.AddScopedListener(hit);
         },
         [&] { attempt.Try(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.owner);
        n = 0;
        {
            engine::ScopedConnection kept = c.connect();
            c.fire();
            EXPECT_EQ(n, 1);
            // The counts go 1, then 2: the move neither drops the listener nor adds a second one.
            // At the end of the block kept is destroyed too, but it no longer holds the
            // connection.
            engine::ScopedConnection moved = std::move(kept);  // a move keeps one removal
            c.fire();
            EXPECT_EQ(n, 2);
        }
        c.fire();
        EXPECT_EQ(n, 2) << "removed at the end of the scope";
        // Released before its destruction, so the listener outlasts this pass of the loop; the
        // check on msg below depends on that.
        engine::ScopedConnection released = c.connect();
        released.Release();
    }
    // msg still has the listener released in its case. A count of exactly 1 also shows that the
    // earlier scoped one is gone.
    n = 0;
    msg.Send();
    EXPECT_EQ(n, 1) << "a released connection leaves its listener";

    // The owner going first: the connection's end does nothing.
    auto owner = std::make_unique<toolkit::Message<>>();
    engine::ScopedConnection late = owner->AddScopedListener(hit);
    EXPECT_TRUE(late.Connected());
    // The connection outlives its owner here, so it must learn of the owner's end without reading
    // the freed object.
    owner.reset();
    EXPECT_FALSE(late.Connected());
    late.Disconnect();  // no use of the freed message (address sanitizer)
}

// A vector of owners grows while a scoped connection made on its first owner is out: the
// listener moved along, and ending the connection removes it from the moved-to owner.
// Assigning over an owner ends its connections.
template <class O, class Connect, class Fire>
void CheckConnectionFollowsGrowth(Connect connect, Fire fire) {
    // Declared first, so it outlives the owners and connections whose listeners hold a reference
    // to it.
    int n = 0;
    std::vector<O> owners(1);
    // Asks for a capacity of 1, so that the growth below has to move the first owner to new
    // storage.
    owners.shrink_to_fit();
    engine::ScopedConnection c = connect(owners[0], n);
    // Kept for comparing addresses only; it dangles once the vector has grown and must not be
    // dereferenced.
    const O* first = &owners[0];
    for (int i = 0; i < 20; ++i) owners.emplace_back();
    // A precondition for the rest: had the owner stayed in place, the checks that follow would say
    // nothing about moves.
    ASSERT_NE(&owners[0], first) << "the vector moved its owners";
    fire(owners[0]);
    EXPECT_EQ(n, 1) << "the listener moved with its owner";
    EXPECT_TRUE(c.Connected());
    c.Disconnect();
    fire(owners[0]);
    EXPECT_EQ(n, 1) << "removed from the moved-to owner";

    {
        // Connects to the second owner, which the erase moves into slot 0 by assignment. Firing
        // slot 0 then raises n from 1 to 2.
        engine::ScopedConnection scoped = connect(owners[1], n);
        owners.erase(owners.begin());  // moves every later owner one place down
        fire(owners[0]);
        EXPECT_EQ(n, 2);
    }
    fire(owners[0]);
    EXPECT_EQ(n, 2) << "removed at the end of the scope after the move";

    engine::ScopedConnection over = connect(owners[0], n);
    // Replaces the listeners of slot 0 with those of a new, empty owner, so the connection has
    // nothing left to remove and the next fire leaves n at 2.
    owners[0] = O();
    EXPECT_FALSE(over.Connected()) << "the listeners it removed went with the assignment";
    fire(owners[0]);
    EXPECT_EQ(n, 2);
}

TEST_F(ListenerLifetime, AScopedConnectionFollowsItsOwnerIntoAGrowingVector) {
    // Returns a new lambda on each call, so the caller keeps no named object to remove it by and
    // the scoped connection is the sole handle to the entry.
    auto count = [](int& n) { return [&n] { ++n; }; };
    auto countInt = [](int& n) { return [&n](int) { ++n; }; };
    {
        SCOPED_TRACE("Message<>");
        CheckConnectionFollowsGrowth<toolkit::Message<>>([&](auto& m, int& n) { return m.AddScopedListener(count(n)); },
                                                         [](auto& m) { m.Send(); });
    }
    {
        SCOPED_TRACE("Message<int>");
        CheckConnectionFollowsGrowth<toolkit::Message<int>>([&](auto& m, int& n) { return m.AddScopedListener(countInt(n)); },
                                                            [](auto& m) { m.Send(1); });
    }
    {
        SCOPED_TRACE("Value<int>");
        CheckConnectionFollowsGrowth<toolkit::Value<int>>([&](auto& v, int& n) { return v.AddScopedChangeListener(countInt(n)); },
                                                          [](auto& v) { v.Set(v.Get() + 1); });
    }
    {
        SCOPED_TRACE("Attempt<>");
        CheckConnectionFollowsGrowth<toolkit::Attempt<>>(
            [&](auto& a, int& n) {
                // The owners are default-made, so the one being connected gets its tryer here. It
                // has to move along with the listener, or Try would not raise the count after the
                // growth.
                a.SetTryer(toolkit::TryerDelegate([] { return true; }));
                return a.AddScopedListener(count(n));
            },
            [](auto& a) { a.Try(); });
    }
    {
        SCOPED_TRACE("Activity<> start");
        CheckConnectionFollowsGrowth<toolkit::Activity<>>([&](auto& a, int& n) { return a.AddScopedStartListener(count(n)); },
                                                          [](auto& a) { a.ForceStart(true); });
    }
    {
        SCOPED_TRACE("Activity<int> stop");
        CheckConnectionFollowsGrowth<toolkit::Activity<int>>([&](auto& a, int& n) { return a.AddScopedStopListener(count(n)); },
                                                             [](auto& a) {
                                                                 // Each fire is a full start and stop, so it leaves
                                                                 // the activity stopped and the stop listener counts
                                                                 // once.
                                                                 a.ForceStart(1);
                                                                 a.ForceStop();
                                                             });
    }
}

}  // namespace
