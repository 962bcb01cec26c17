// The collector's check of a batch: the game's own lines pass; anything else is refused with a
// reason that names the line and what is wrong.
#include "collector/event_schema.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "engine/services/analytics_client.h"
#include "tests/collector/running_collector.h"

namespace {

const std::string kSession = "5f0c2a9e81d4b7c3";

// The batch comes from the real client writing to a folder and is read back as text, so a change
// to the client's format that the schema does not follow fails here.
TEST(EventSchema, TheGamesOwnLinesPass) {
    // Lines exactly as the client writes them.
    const std::string dir = ::testing::TempDir() + "/kb_schema_" + std::to_string(::getpid());
    std::filesystem::remove_all(dir);
    engine::FileAnalyticsClient client(dir);
    // The comma expression sets both numbers and then returns true, whichever call is being
    // written. A client that copied them into a level_started line would get the whole batch
    // refused, because moves belong to a level's end only.
    client.SetLevelFacts([](engine::AnalyticsCall, int& moves, int& fewest) { return moves = 4, fewest = 3, true; });
    client.LevelStarted(1);
    client.LevelCompleted(1);
    client.LevelFailed(2);
    client.Event("XXXChallengeStart", 2);
    // The client is still alive here, so the lines must already be readable in the file without
    // waiting for its destructor.
    std::ifstream in(client.path());
    std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<collector::Event> events;
    std::string reason;
    // A failed parse must end the test at once, since the checks below index into events.
    ASSERT_TRUE(collector::ParseBatch(body, events, reason)) << reason << "\n" << body;
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[1].call, "level_completed");
    EXPECT_EQ(events[1].moves, 4);
    EXPECT_EQ(events[1].fewest, 3);
    EXPECT_EQ(events[3].name, "XXXChallengeStart");
    EXPECT_EQ(events[0].install, client.install());
    std::filesystem::remove_all(dir);
}

TEST(EventSchema, AnythingElseIsRefusedWithItsReason) {
    const std::string good = kbtest::EventLine(kSession, 1, "level_started", 1);
    // Replaces the first match of `from` in a copy of the good line. The text must be there: a
    // failed find gives npos, and replace then throws instead of letting a case run on an
    // unchanged line.
    auto with = [&](const std::string& from, const std::string& to) {
        std::string line = good;
        line.replace(line.find(from), from.size(), to);
        return line;
    };
    // Each reason is only a part of the full message. In the case that renames the call to
    // "event", the offset is looked up in the unedited line; it still fits because "call" stands
    // before "level", where the first edit was made.
    const struct {
        std::string body, reason;
    } cases[] = {
        {"", "no events"},
        {"\n\n", "no events"},
        {"hello", "line 1: not JSON"},
        {"[1,2]", "line 1: not a JSON object"},
        {good + "\n" + good.substr(0, 30), "line 2: not JSON"},
        {with(R"("call":"level_started")", R"("call":"level_won")"), "\"call\" is not a known call"},
        {with(R"("level":1)", R"("level":"1")"), "\"level\" must be a whole number"},
        {with(R"("level":1)", R"("level":0)"), "\"level\" must be from 1"},
        {with(R"("level":1)", R"("level":1e30)"), "\"level\" must be a whole number"},
        {with(R"("level":1)", R"("level":99999999999999999999)"), "\"level\" must be"},
        {with(R"("t":1.5)", R"("t":-1)"), "\"t\" must be from 0"},
        {with(R"("t":1.5)", R"("t":"soon")"), "\"t\" must be a number"},
        {with(R"("level":1)", R"("level":1,"moves":3)"), "\"moves\" belongs to a level's end only"},
        {with(R"("level":1)", R"("level":1,"name":"x")"), "\"name\" belongs to events only"},
        {with(R"("level":1)", R"("level":1,"player":"Ann")"), "unknown key \"player\""},
        {with("\"build\":\"dev\"", "\"build\":\"x'); DROP TABLE events; --\""), "\"build\" is not in the expected form"},
        {with(R"("install":"0123456789abcdef0123456789abcdef")", R"("install":"0' OR '1'='1")"), "\"install\" is not in the expected form"},
        {with(kSession + "-1", "aaaaaaaaaaaaaaaa-1"), "\"id\" does not belong to \"session\""},
        {with(R"(,"session":")" + kSession + "\"", ""), "\"session\" is missing"},
        {with(R"("time":"2027-01-03T10:00:00.000Z")", R"("time":1)"), "\"time\" must be a string"},
        {kbtest::EventLine(kSession, 1, "event", 1, R"(,"moves":2)"), "\"moves\" belongs to a level's end only"},
        {with(R"("level":1)", R"("level":1,"name":"a\"; DELETE FROM events")").replace(good.find("level_started"), 13, "event"),
         "\"name\" is not in the expected form"},
        {std::string(collector::kMaxBatchBytes + 1, ' '), "larger than 262144 bytes"},
    };
    for (const auto& c : cases) {
        std::vector<collector::Event> events;
        std::string reason;
        // The output is cut to 200 characters because the last body is one byte over the batch
        // limit.
        EXPECT_FALSE(collector::ParseBatch(c.body, events, reason)) << c.body.substr(0, 200);
        EXPECT_NE(reason.find(c.reason), std::string::npos) << "reason: " << reason << "\nexpected: " << c.reason;
        EXPECT_TRUE(events.empty());
    }
}

}  // namespace
