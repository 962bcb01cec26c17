// The game's sender against a real collector: lines wait in the outbox while the collector is
// away and all arrive once it is back; a new run sends only what the last one did not; lines
// written while sending is switched off are never sent.
#include "engine/services/analytics_sender.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

#include "engine/services/analytics_client.h"
#include "tests/collector/running_collector.h"

namespace {

namespace fs = std::filesystem;

class Sender : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("kb_sender_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
        store = kbtest::FreshStore("sqlite", dir.string());
    }
    void TearDown() override { fs::remove_all(dir); }
    // A run of the game on the data folder, sending to the collector on `port`.
    std::unique_ptr<engine::FileAnalyticsClient> Run(int port, bool sending = true) {
        auto client = std::make_unique<engine::FileAnalyticsClient>((dir / "data").string());
        client->SendTo("http://127.0.0.1:" + std::to_string(port), sending);
        return client;
    }
    fs::path dir;
    std::string store;
};

TEST_F(Sender, NothingIsLostOrSentTwiceAcrossAnAbsentCollectorAndRestarts) {
    const int port = kbtest::FreePort();
    auto run = Run(port);
    for (int level = 1; level <= 3; ++level) run->LevelStarted(level);
    // Nobody listens yet: the posts fail and the lines wait.
    for (int i = 0; i < 100 && run->sender()->status().failures == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(run->sender()->status().failures, 1);
    EXPECT_FALSE(run->sender()->status().lastError.empty());

    kbtest::RunningCollector collector(store, "", port);
    ASSERT_TRUE(run->sender()->WaitIdle(10)) << run->sender()->status().lastError;
    EXPECT_EQ(kbtest::CountEvents(store), 3);
    EXPECT_EQ(run->sender()->status().confirmed, 3u);
    run.reset();

    // The next run starts after the last confirmed line.
    run = Run(port);
    run->LevelCompleted(3);
    ASSERT_TRUE(run->sender()->WaitIdle(10)) << run->sender()->status().lastError;
    EXPECT_EQ(run->sender()->status().confirmed, 1u) << "only the new line is posted";
    EXPECT_EQ(kbtest::CountEvents(store), 4);
    run.reset();

    // A damaged cursor sends everything again: the collector keeps one of each.
    std::ofstream(dir / "data" / "analytics.sent") << "{\"id\":";
    run = Run(port);
    ASSERT_TRUE(run->sender()->WaitIdle(10));
    EXPECT_EQ(run->sender()->status().confirmed, 4u);
    EXPECT_EQ(kbtest::CountEvents(store), 4);
}

TEST_F(Sender, LinesWrittenWhileSendingIsOffAreNeverSent) {
    kbtest::RunningCollector collector(store);
    auto run = Run(collector.port(), false);
    run->LevelStarted(1);
    run->LevelFailed(1);
    // Switched on at once: what was written while off is still never sent.
    run->SetSending(true);
    run->LevelStarted(1);
    ASSERT_TRUE(run->sender()->WaitIdle(10));
    EXPECT_EQ(kbtest::CountEvents(store), 1);
    EXPECT_EQ(run->sender()->status().confirmed, 1u);
    EXPECT_EQ(engine::ReadAnalyticsFile(run->path()).size(), 3u) << "the outbox keeps every line";
}

TEST(SenderAddress, OnlyAPlainHttpAddressIsTaken) {
    std::string why;
    EXPECT_EQ(engine::AnalyticsSender::CheckUrl("http://127.0.0.1:8787/", why), "http://127.0.0.1:8787");
    EXPECT_EQ(engine::AnalyticsSender::CheckUrl("https://stats.example.com", why), "https://stats.example.com");
    for (const char* bad : {"", "127.0.0.1:8787", "ftp://host", "http://", "http://host/path", "http://host:1 x", "http://a@b"})
        EXPECT_EQ(engine::AnalyticsSender::CheckUrl(bad, why), "") << bad;
}

}  // namespace
