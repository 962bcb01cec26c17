// What the services keep: nothing in a game run (the history is off), while listeners hear
// every log line, sound, haptic preset and analytics call in the order they happened.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/services/analytics_client.h"
#include "engine/services/haptics.h"

namespace {

// The test programs keep history by default; this switches it off for the engines it makes.
class GameRunServices : public ::testing::Test {
protected:
    GameRunServices() { engine::SetServicesKeepHistory(false); }
    ~GameRunServices() override { engine::SetServicesKeepHistory(true); }
};

TEST_F(GameRunServices, KeepNoHistoryButTellEveryListenerInOrder) {
    engine::Engine e;
    engine::AudioClip clip("knock", {0.0f});
    std::vector<std::string> heard;
    e.log().AddListener([&](const engine::LogEntry& l) { heard.push_back("log " + l.text); });
    int second = e.log().AddListener([&](const engine::LogEntry&) { heard.push_back("second"); });
    e.audio().AddListener([&](const engine::AudioPlay& p) { heard.push_back("sound " + p.clip); });
    e.haptics().AddListener(
        [&](const engine::HapticPlay& p) { heard.push_back(std::string("haptic ") + engine::HapticPresetName(p.preset)); });
    e.analytics().AddListener([&](const engine::AnalyticsRecord& r) { heard.push_back("analytics " + std::to_string(r.level)); });

    for (int level = 1; level <= 1000; ++level) {
        e.analytics().LevelStarted(level);
        engine::Debug::Log("line");
        e.audio().Play(&clip, 1, 1);
        engine::Haptics::PlayPreset(engine::HapticPreset::Success);
        if (level == 1) e.log().RemoveListener(second);
    }
    EXPECT_TRUE(e.log().Entries().empty());
    EXPECT_TRUE(e.audio().played().empty());
    EXPECT_TRUE(e.haptics().played().empty());
    EXPECT_TRUE(e.analytics().records().empty());
    ASSERT_EQ(heard.size(), 4001u);
    EXPECT_EQ(std::vector<std::string>(heard.begin(), heard.begin() + 6),
              (std::vector<std::string>{"analytics 1", "log line", "second", "sound knock", "haptic Success", "analytics 2"}));

    // A tool that wants the history switches it on.
    e.log().SetKeepHistory(true);
    engine::Debug::LogWarning("kept");
    EXPECT_TRUE(e.log().Contains(engine::LogLevel::Warning, "kept"));
}

}  // namespace
