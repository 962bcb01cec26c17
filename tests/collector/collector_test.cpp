// The collector against each real database: every event is stored once, whatever is posted
// twice; a bad batch is refused whole and leaves the database as it was; the report is for the
// token's holder only and gives the figures of the stored events.
#include "collector/server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <tuple>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "tests/collector/running_collector.h"

namespace {

namespace fs = std::filesystem;

// Two ids for the first argument of EventLine. Events under kA and kB both number from 1, so a
// store that told duplicates by the number alone would lose some of them.
const std::string kA = "aaaaaaaaaaaaaaaa", kB = "bbbbbbbbbbbbbbbb";
const std::string kInstallA = "0123456789abcdef0123456789abcdef", kInstallB = "fedcba9876543210fedcba9876543210";

// Runs each test once per database, the parameter being its name. SetUp gives every test a fresh
// store and its own running collector, so event counts start from nothing.
class CollectorStore : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        // The skip leaves SetUp here, yet TearDown still runs: it then meets a null collector and
        // an empty path, and has nothing to do for either.
        if (GetParam() == "postgresql" && kbtest::PostgresServer().empty())
            GTEST_SKIP() << "no PostgreSQL server: run under scripts/with-postgres.sh";
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // A parameterised test's name holds a slash, as in "StoresEveryEventOnce/sqlite", which
        // would otherwise make a nested directory. The process id keeps simultaneous runs apart.
        std::replace(name.begin(), name.end(), '/', '_');
        dir = fs::temp_directory_path() / ("kb_collector_" + std::to_string(::getpid()) + "_" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        store = kbtest::FreshStore(GetParam(), dir.string());
        collector = std::make_unique<kbtest::RunningCollector>(store, "s3cret-token");
    }
    void TearDown() override {
        // The collector goes first, so that it no longer runs when the directory handed to its
        // store is deleted.
        collector.reset();
        fs::remove_all(dir);
    }
    fs::path dir;
    std::string store;
    std::unique_ptr<kbtest::RunningCollector> collector;
};

TEST_P(CollectorStore, StoresEveryEventOnce) {
    const std::string batch = kbtest::EventLine(kA, 1, "level_started", 1) + "\n" + kbtest::EventLine(kA, 2, "level_failed", 1) + "\n";
    auto first = collector->Post(batch);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 200) << first->body;
    EXPECT_EQ(nlohmann::json::parse(first->body), (nlohmann::json{{"stored", 2}, {"duplicates", 0}}));
    // The sender posts a batch again when it missed the answer; a batch may also overlap.
    auto again = collector->Post(batch + kbtest::EventLine(kA, 3, "level_started", 1) + "\n");
    ASSERT_TRUE(again);
    EXPECT_EQ(nlohmann::json::parse(again->body), (nlohmann::json{{"stored", 1}, {"duplicates", 2}}));
    // Counted in the database itself, not taken from the answers: 2 stored at first, then 1 more,
    // makes 3.
    EXPECT_EQ(kbtest::CountEvents(store), 3);
}

TEST_P(CollectorStore, RefusesABadBatchWholeAndStoresNothingOfIt) {
    // One good event goes in beforehand, so the final count of 1 shows both that nothing was added
    // and that nothing stored earlier was lost.
    ASSERT_EQ(collector->Post(kbtest::EventLine(kA, 1, "level_started", 1))->status, 200);
    const std::string good = kbtest::EventLine(kA, 2, "level_started", 2);
    // In order: bytes that are no JSON, a good line before a truncated one, a good line before one
    // whose level is a string, SQL inside the build field, newlines just over the size limit, and
    // 4 MiB of one letter. The offsets are looked up in `good` but used on other lines; this works
    // because those lines differ from it only in single digits.
    const std::string bodies[] = {
        "\x01\x02 junk \xff",
        good + "\n{\"call\":",
        good + "\n" + kbtest::EventLine(kA, 3, "level_started", 1).replace(good.find("\"level\":") + 8, 1, "\"1\""),
        kbtest::EventLine(kA, 4, "level_started", 1).replace(good.find("\"build\":\"dev\""), 13, "\"build\":\"'); DROP TABLE events; --\""),
        std::string(collector::kMaxBatchBytes + 10, '\n'),
        std::string(4 << 20, 'x'),
    };
    for (const std::string& body : bodies) {
        auto r = collector->Post(body);
        // Even an oversized body must get an answer, not a dropped connection. The messages quote
        // 80 characters at most, as some bodies run to megabytes.
        ASSERT_TRUE(r) << "no answer to " << body.substr(0, 80);
        EXPECT_EQ(r->status, 400) << body.substr(0, 80);
        EXPECT_FALSE(r->body.empty()) << "a refusal says why";
    }
    EXPECT_EQ(kbtest::CountEvents(store), 1);
}

TEST_P(CollectorStore, TheReportIsForTheTokensHolderAndCountsEachLevel) {
    using kbtest::EventLine;
    // Two players: A passes level 1 in 4 and 6 moves over two tries (fewest 3) and fails level 2;
    // B passes level 1 in 5 moves and never starts level 2.
    std::string batch;
    int n = 0;
    // Only the first row names std::tuple; it fixes the element type for the rows below. With ++n
    // the events are numbered 1 to 6.
    for (auto [call, level, extra] : {std::tuple{"level_started", 1, ""},
                                      {"level_completed", 1, R"(,"fewest":3,"moves":4)"},
                                      {"level_started", 1, ""},
                                      {"level_completed", 1, R"(,"fewest":3,"moves":6)"},
                                      {"level_started", 2, ""},
                                      {"level_failed", 2, R"(,"fewest":5,"moves":9)"}})
        batch += EventLine(kA, ++n, call, level, extra, kInstallA) + "\n";
    batch += EventLine(kB, 1, "level_started", 1, "", kInstallB) + "\n";
    batch += EventLine(kB, 2, "level_completed", 1, R"(,"fewest":3,"moves":5)", kInstallB) + "\n";
    ASSERT_EQ(collector->Post(batch)->status, 200);

    // Both forms of the report must refuse no header, a wrong token, the right token with more
    // after it, another scheme, and the token without a scheme.
    for (const char* path : {"/report", "/report.json"})
        for (const char* header : {"", "Bearer wrong-token", "Bearer s3cret-token-and-more", "Basic s3cret-token", "s3cret-token"}) {
            auto r = collector->Get(path, header);
            ASSERT_TRUE(r);
            EXPECT_EQ(r->status, 401) << path << " with \"" << header << "\"";
            // Searches for the first part of the token only, so a partly echoed token fails too.
            EXPECT_EQ(r->body.find("s3cret"), std::string::npos) << "the token is never shown";
        }

    auto json = collector->Get("/report.json", "Bearer s3cret-token");
    ASSERT_EQ(json->status, 200);
    nlohmann::json report = nlohmann::json::parse(json->body);
    // Six events of A and two of B.
    EXPECT_EQ(report["events"], 8);
    EXPECT_EQ(report["installs"], 2);
    ASSERT_EQ(report["levels"].size(), 2u);
    nlohmann::json one = report["levels"][0], two = report["levels"][1];
    EXPECT_EQ(one["starts"], 3);
    EXPECT_EQ(one["passes"], 3);
    EXPECT_EQ(one["fails"], 0);
    EXPECT_EQ(one["pass_rate"], 1.0);
    // The passes took 4, 5 and 6 moves: the median is 5, and the quarter points, interpolated, lie
    // halfway to its neighbours at 4.5 and 5.5.
    EXPECT_EQ(one["moves"], (nlohmann::json{{"median", 5.0}, {"low", 4.5}, {"high", 5.5}}));
    EXPECT_EQ(one["fewest"], 3);
    EXPECT_EQ(one["players"], 2);
    EXPECT_EQ(one["lost"], 1) << "B never started level 2";
    EXPECT_EQ(two["pass_rate"], 0.0);
    EXPECT_EQ(two["moves"]["median"], nullptr) << "only passes count moves";
    // A failed level 2 and has no later event, so A counts as lost here.
    EXPECT_EQ(two["lost"], 1);

    auto html = collector->Get("/report", "Bearer s3cret-token");
    ASSERT_EQ(html->status, 200);
    EXPECT_NE(html->get_header_value("Content-Type").find("text/html"), std::string::npos);
    EXPECT_NE(html->get_header_value("Content-Security-Policy").find("default-src 'none'"), std::string::npos);
    // The percentages are the two pass rates of the JSON report: 3 of 3 for level 1, 0 of 1 for
    // level 2.
    for (const char* part : {"<svg id=\"funnel\"", "<svg id=\"pass-rate\"", "<td>100.0%</td>", "<td>0.0%</td>", "</table>"})
        EXPECT_NE(html->body.find(part), std::string::npos) << part;
    EXPECT_EQ(html->body.find("<script"), std::string::npos);
}

// The parameter doubles as the test name's suffix, so it may hold only letters, digits and
// underscores; SetUp also compares it with "postgresql".
INSTANTIATE_TEST_SUITE_P(Databases, CollectorStore, ::testing::Values("sqlite", "postgresql"), [](const auto& info) { return info.param; });

TEST(CollectorToken, IsComparedWhole) {
    EXPECT_TRUE(collector::BearerMatches("Bearer abc", "abc"));
    // Covers a token cut short, one too long, one of equal length with a different last letter, a
    // lower-case scheme and a missing scheme.
    for (const char* header : {"", "Bearer ", "Bearer ab", "Bearer abcd", "Bearer abd", "bearer abc", "abc"})
        EXPECT_FALSE(collector::BearerMatches(header, "abc")) << header;
    EXPECT_FALSE(collector::BearerMatches("Bearer ", "")) << "no token set: nobody gets in";
}

}  // namespace
