// Messages: Message<>, Message<T>, Message<T, TV>, Message<T, TV, TK>.
#include "toolkit/message.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/engine.h"

namespace {

using toolkit::Message;

// An ordinary struct, not an engine object, which shows that a method can be bound on it too. It
// keeps the scores in order of arrival.
struct Scoreboard {
    std::vector<int> scores;
    void OnScore(int score) { scores.push_back(score); }
};

// A free function can capture nothing, so it reaches the running test's trace through this
// pointer. It is null outside a test, and FreeDeath does not check for that.
std::vector<std::string>* gTrace = nullptr;
void FreeDeath() { gTrace->push_back("free"); }

class MessageTest : public ::testing::Test {
protected:
    void SetUp() override { gTrace = &trace; }
    void TearDown() override { gTrace = nullptr; }
    // Turns an absolute time into a step: at 1.5, AdvanceTo(3) advances by 1.5. Call it with
    // rising times, as an earlier one would give a negative step.
    void AdvanceTo(double seconds) { e.clock().Advance(seconds - e.clock().time); }
    // Copies the name, so the listener stays valid after the call. Each call makes a new lambda
    // and so a different entry, even for an equal name.
    Message<>::Listener Recorder(std::string name) {
        return [this, name] { trace.push_back(name); };
    }

    engine::Engine e;
    std::vector<std::string> trace;
};

TEST_F(MessageTest, SendWithoutListenersRecordsNothing) {
    Message<> m;
    EXPECT_EQ(m.LastCallTime(), 0.0f);
    // Moves the clock away from 0, so that a time written by mistake would differ from the
    // expected 0.
    AdvanceTo(2);
    m.Send();
    EXPECT_EQ(m.LastCallTime(), 0.0f);

    m.AddListener(Recorder("a"));
    m.Clear();
    m.Send();
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(m.LastCallTime(), 0.0f);
}

TEST_F(MessageTest, TheTimeIsWrittenBeforeTheListenersRun) {
    Message<> m;
    // Starts at a value no send can record, so a listener that never ran would show. Seeing 1.5
    // inside the listener proves the time was written first.
    float seen = -1;
    m.AddListener([&] { seen = m.LastCallTime(); });
    AdvanceTo(1.5);
    m.Send();
    EXPECT_EQ(seen, 1.5f);
    EXPECT_EQ(m.LastCallTime(), 1.5f);

    // Clearing keeps the last time.
    m.Clear();
    AdvanceTo(3);
    m.Send();
    EXPECT_EQ(m.LastCallTime(), 1.5f);
}

TEST_F(MessageTest, AListenerAddedTwiceIsCalledTwiceAndRemovedOnceAtATime) {
    Message<int> m;
    Scoreboard board;
    auto onScore = Message<int>::Listener::Bind(&board, &Scoreboard::OnScore);
    m.AddListener(onScore);
    m.AddListener(Message<int>::Listener::Bind(&board, &Scoreboard::OnScore));
    m.Send(1);
    // A newly bound pair of the same object and method equals the stored one, so no handle needs
    // to be kept.
    m.RemoveListener(Message<int>::Listener::Bind(&board, &Scoreboard::OnScore));
    m.Send(2);
    m.RemoveListener(onScore);
    m.Send(3);
    // Two entries receive 1, the one left after the first removal receives 2, and nobody is left
    // for 3.
    EXPECT_EQ(board.scores, (std::vector<int>{1, 1, 2}));
}

TEST_F(MessageTest, RemovalTakesTheLastOccurrence) {
    Message<> m;
    auto a = m.AddListener(Recorder("A"));
    m.AddListener(Recorder("B"));
    m.AddListener(a);
    m.Send();
    m.RemoveListener(a);
    m.Send();
    // The first send runs A, B, A. Taking out the last A leaves A, B; taking out the first would
    // have left B, A.
    EXPECT_EQ(trace, (std::vector<std::string>{"A", "B", "A", "A", "B"}));
}

TEST_F(MessageTest, RemovingNoneOrAStrangerChangesNothing) {
    Message<> m;
    m.AddListener(Message<>::Listener{});
    m.Send();
    EXPECT_EQ(m.LastCallTime(), 0.0f);  // a none listener added nothing

    m.AddListener(Recorder("A"));
    m.RemoveListener(Message<>::Listener{});
    m.RemoveListener(Recorder("A"));  // a new lambda is a different entry
    m.RemoveListener(&FreeDeath);
    m.Send();
    EXPECT_EQ(trace, (std::vector<std::string>{"A"}));
}

TEST_F(MessageTest, FreeFunctionsAreTheSameEntryEveryTime) {
    Message<> m;
    m.AddListener(&FreeDeath);
    m.AddListener(Recorder("lambda"));
    m.AddListener(FreeDeath);
    m.Send();
    m.RemoveListener(FreeDeath);
    m.Send();
    m.RemoveListener(Message<>::Listener::Free(&FreeDeath));
    m.Send();
    // The first removal drops the later "free" and leaves "free", "lambda"; the second, by yet
    // another way of naming the function, leaves "lambda" alone.
    EXPECT_EQ(trace, (std::vector<std::string>{"free", "lambda", "free", "free", "lambda", "lambda"}));
}

// Each change a listener makes during a send counts from the next send only.
TEST_F(MessageTest, ChangesDuringASendCountFromTheNextSend) {
    struct Case {
        const char* name;
        std::function<void(Message<>&, const Message<>::Listener& self, const Message<>::Listener& other)> change;
        std::vector<std::string> secondSend;
    };
    const std::vector<Case> cases = {
        {"removes the other", [](Message<>& m, auto&, auto& other) { m.RemoveListener(other); }, {"first"}},
        {"removes itself", [](Message<>& m, auto& self, auto&) { m.RemoveListener(self); }, {"other"}},
        {"clears", [](Message<>& m, auto&, auto&) { m.Clear(); }, {}},
        {"adds another", [this](Message<>& m, auto&, auto&) { m.AddListener(Recorder("new")); }, {"first", "other", "new"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trace.clear();
        Message<> m;
        // Declared before the listener that captures them by reference. Both are filled before the
        // first Send, which is when the change reads them.
        Message<>::Listener self, other;
        // Limits the change to the first send. Otherwise the row that adds a listener would add
        // one more on every send.
        bool changed = false;
        self = m.AddListener([&] {
            trace.push_back("first");
            if (!changed) {
                changed = true;
                c.change(m, self, other);
            }
        });
        other = m.AddListener(Recorder("other"));
        m.Send();
        // The same for all rows: a listener removed during the send still gets its call, and one
        // added during it does not.
        EXPECT_EQ(trace, (std::vector<std::string>{"first", "other"}));
        trace.clear();
        m.Send();
        EXPECT_EQ(trace, c.secondSend);
    }
}

TEST_F(MessageTest, ArgumentsReachEveryListenerUnchanged) {
    Message<int, std::string> m;
    m.Send(1, "nobody listens");  // no listeners: nothing happens

    std::vector<std::string> got;
    m.AddListener([&](int n, std::string text) { got.push_back(std::to_string(n) + ":" + text); });
    m.AddListener([&](int n, std::string text) { got.push_back(text + "/" + std::to_string(n)); });
    m.Send(3, "coins");
    EXPECT_EQ(got, (std::vector<std::string>{"3:coins", "coins/3"}));

    Message<int, float, std::string> three;
    std::string joined;
    three.AddListener([&](int a, float b, std::string c) { joined = std::to_string(a) + std::to_string(b) + c; });
    three.Send(1, 0.5f, "x");
    // to_string prints a float with six decimals, so 1, 0.5 and "x" join as "1", "0.500000" and
    // "x".
    EXPECT_EQ(joined, "10.500000x");
}

TEST_F(MessageTest, AListenerErrorEndsTheSendAfterTheTimeWasRecorded) {
    Message<> m;
    m.AddListener(Recorder("before"));
    m.AddListener([] { throw std::runtime_error("listener failed"); });
    m.AddListener(Recorder("after"));
    AdvanceTo(4);
    EXPECT_THROW(m.Send(), std::runtime_error);
    // The error leaves Send at once, so the listener behind the failing one is not reached.
    EXPECT_EQ(trace, (std::vector<std::string>{"before"}));
    EXPECT_EQ(m.LastCallTime(), 4.0f);

    Message<int> typed;
    std::vector<int> got;
    typed.AddListener([](int) { throw std::out_of_range("bad score"); });
    typed.AddListener([&](int x) { got.push_back(x); });
    EXPECT_THROW(typed.Send(1), std::out_of_range);
    EXPECT_TRUE(got.empty());
}

TEST_F(MessageTest, TheMessageKeepsWhatItsListenersHoldAliveUntilCleared) {
    Message<int> m;
    auto owned = std::make_shared<int>(0);
    std::weak_ptr<int> watch = owned;
    m.AddListener([owned](int x) { *owned += x; });
    // From here on the copy inside the listener is the sole owner, so the weak pointer tells
    // whether the message still holds it.
    owned.reset();
    m.Send(2);
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(*watch.lock(), 2);
    m.Clear();
    EXPECT_TRUE(watch.expired());
}

}  // namespace
