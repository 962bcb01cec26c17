// The trace: lines stand in the order things happened, a sound line says whether it was heard,
// and the input script's points never leave the screen.
#include "app/trace.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/input_script.h"
#include "engine/audio/audio.h"
#include "engine/services/analytics_client.h"
#include "engine/services/haptics.h"
#include "engine/services/settings_store.h"

namespace {

using nlohmann::json;

// Two of the nine calls between the frames, both SetPause, are expected to leave no line of their
// own, so seven lines remain. The pause shows only in the "heard" field of the sounds played
// around it.
TEST(Trace, LinesStandInTheOrderThingsHappened) {
    engine::Engine e;
    std::vector<json> lines;
    // The sink parses every line as it arrives, so text that is not valid JSON throws here, before
    // the comparison. It refers to the vector above, which is declared first and so outlives the
    // writer.
    app::TraceWriter trace(e, [&](const std::string& line) { lines.push_back(json::parse(line)); });
    engine::AudioClip clip("knock", {0.0f});

    // All within one frame: the order of the calls is the order of the lines.
    e.analytics().LevelStarted(4);
    engine::Debug::Log("XXXLevelStarted4");
    // The setting stays 0 for both sounds below, yet the second is expected as heard: "heard"
    // follows the listener's pause, not this key.
    engine::Settings::SetInt("Sounds", 0);
    engine::AudioListener::SetPause(true);
    e.audio().Play(&clip, 1.5f, 1);
    engine::Haptics::PlayPreset(engine::HapticPreset::SoftImpact);
    engine::AudioListener::SetPause(false);
    e.audio().Play(&clip, 1, 1);
    e.analytics().Event("XXXChallengeStart", 4);
    trace.Poll();

    const std::vector<std::string> expected = {
        R"({"call":"level_started","event":"analytics","level":4,"t":0.0})",
        R"({"event":"log","level":"info","t":0.0,"text":"XXXLevelStarted4"})",
        R"({"event":"setting","key":"Sounds","t":0.0,"value":0})",
        R"({"event":"sound","heard":false,"pitch":1.5,"t":0.0,"type":"knock"})",
        R"({"event":"haptic","preset":"SoftImpact","t":0.0})",
        R"({"event":"sound","heard":true,"pitch":1.0,"t":0.0,"type":"knock"})",
        R"({"call":"event","event":"analytics","level":4,"name":"XXXChallengeStart","t":0.0})",
    };
    // A fatal check, because the loop below indexes lines by the size of expected.
    ASSERT_EQ(lines.size(), expected.size());
    // Both sides are compared as parsed JSON, so the order of keys within a line does not matter,
    // only the order of the lines.
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], json::parse(expected[i])) << "line " << i + 1;
}

// Valid pixels run from 0 to size minus one: on 540 by 960, x 16384 becomes 539 and y 16000
// becomes 959, while 0 and 12 pass unchanged.
TEST(InputScript, PointsAreClampedToTheScreenTheyPlayOn) {
    engine::Engine e;
    e.screen().width = 540;
    e.screen().height = 960;
    std::istringstream text("at 0 down 16384 0\nat 0.1 move 12 16000\n");
    std::vector<app::ScriptEvent> script = app::ParseInputScript(text, "script.txt");
    app::ScriptPlayer player(script);
    const engine::Vector2 expected[] = {{539, 0}, {12, 959}};
    // Act comes before the steps so that the event due at 0 is seen at time 0. Six steps of 1/60 s
    // then bring the clock to 0.1, when the move is due.
    for (engine::Vector2 p : expected) {
        player.Act(e);
        EXPECT_EQ(e.input().pointerPosition().x, p.x);
        EXPECT_EQ(e.input().pointerPosition().y, p.y);
        for (int i = 0; i < 6; ++i) e.Step();
    }
}

}  // namespace
