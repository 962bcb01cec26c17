// The knockblock command end to end: the bot's runs checked from the trace and the data dir,
// refused files, a damaged settings file, input scripts, and every shipped level cleared.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/cli.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const char* kTuning = R"("bossLevelFrequency": 2, "blockModelHitDuration": 0.08, "controlForNewBlockFrequency": 0.06,
 "obstacleDestroyDelay": 0.5, "coverAlpha": 1, "firstTouchSensitivity": 20, "moveSensitivity": 10,
 "cameraRotateSensitivity": 0.25, "cameraAfterTurnStrength": 60, "pivotPosition": [0, 0, 0],
 "pivotRotation": [30, 45, 0], "cameraDistance": 16, "fieldOfView": 40, "playReleaseTime": 0.1,
 "referenceResolution": [1536, 2048], "moneyImageCount": 5)";

const char* kTwoBlocks = R"({"totalMoveCount": 4, "blocks": [
 {"position": [0, 0, 0], "rotation": [0, 0, 0], "pieces": [{"offset": [0, 0, 0], "size": [0.98, 0.98, 0.98]}], "color": "#E74C3C"},
 {"position": [1, 0, 0], "rotation": [0, 0, 0], "pieces": [{"offset": [0, 0, 0], "size": [0.98, 0.98, 0.98]}], "color": "#3498DB"}]})";

class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("kb_cli_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "scenes");
        fs::create_directories(root / "levels");
        fs::create_directories(root / "data");
        for (const char* f : {"l0.json", "l1.json", "l2.json", "b0.json", "b1.json"}) Write("levels/" + std::string(f), kTwoBlocks);
        Write("scenes/game.json", std::string(R"({"levels": ["l0.json", "l1.json", "l2.json"], "bossLevels": ["b0.json", "b1.json"], )") +
                                      kTuning + "}");
    }
    void TearDown() override { fs::remove_all(root); }
    void Write(const std::string& rel, const std::string& text) { std::ofstream(root / rel) << text; }
    std::string Read(const fs::path& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    int Run(std::vector<std::string> args) {
        out.str("");
        err.str("");
        return app::RunCommandLine(args, out, err);
    }
    std::vector<json> Trace(const fs::path& p) {
        std::vector<json> v;
        std::ifstream in(p);
        std::string line;
        while (std::getline(in, line)) v.push_back(json::parse(line));
        return v;
    }
    std::string Scene() { return (root / "scenes" / "game.json").string(); }
    std::string Data() { return (root / "data").string(); }
    fs::path root;
    std::ostringstream out, err;
};

}  // namespace

TEST_F(CommandLine, BotReplaysTheWorkedExampleOfTheLevelOrder) {
    std::string trace = (root / "trace.jsonl").string();
    ASSERT_EQ(Run({"play", "--scene", Scene(), "--data-dir", Data(), "--headless", "--bot", "--levels", "8",
                   "--trace", trace, "--seed", "7"}),
              0)
        << err.str();
    std::vector<std::pair<int, bool>> starts;
    int completed = 0;
    for (const json& e : Trace(trace)) {
        ASSERT_TRUE(e.contains("event") && e.contains("t"));
        if (e["event"] == "scene_start") starts.emplace_back(e["level"].get<int>(), e["boss"].get<bool>());
        if (e["event"] == "analytics" && e["call"] == "level_completed") ++completed;
    }
    const std::vector<std::pair<int, bool>> expected = {{1, false}, {1, true}, {2, false}, {3, false},
                                                        {2, true},  {4, false}, {5, false}, {3, true}};
    ASSERT_GE(starts.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(starts[i], expected[i]) << "scene start " << i + 1;
    EXPECT_EQ(completed, 8);
    json settings = json::parse(Read(root / "data" / "settings.json"));
    EXPECT_EQ(settings["LevelKey"], 5);
    EXPECT_EQ(settings["BossLevelKey"], 3);
    // Two blocks per level, every pay stored, the last level's too.
    EXPECT_EQ(settings["MoneyCountKey"], 16);
    // The play log's final money is the sum of the pays it printed; the run ended after the
    // last level's count-up, with the scene loaded again.
    int paid = 0;
    std::string log = out.str();
    for (std::size_t at = log.find(", +"); at != std::string::npos; at = log.find(", +", at + 1))
        paid += std::stoi(log.substr(at + 3));
    EXPECT_EQ(paid, 16) << log;
    EXPECT_NE(log.find("Money: 16 coins."), std::string::npos) << log;
    EXPECT_EQ(starts.size(), expected.size() + 1) << "the scene after the last level started";
    std::string order = settings["LevelListKey"].get<std::string>();
    EXPECT_EQ(std::count(order.begin(), order.end(), ','), 3);
    // The analytics client appended one line per call: eight starts and ends, and the start of
    // the scene that follows the last level.
    std::string analytics = Read(root / "data" / "analytics.jsonl");
    EXPECT_EQ(std::count(analytics.begin(), analytics.end(), '\n'), 8 + 8 + 1);
}

TEST_F(CommandLine, RefusedFilesExitTwoWithTheirMessageAndLeaveTheDataDir) {
    Write("data/settings.json", R"({"LevelKey":3,"MoneyCountKey":40})");
    const std::string before = Read(root / "data" / "settings.json");
    struct Case {
        std::string file, text, message;
    };
    const Case cases[] = {
        {"levels/l1.json", R"({"blocks": []})", "totalMoveCount"},
        {"levels/l1.json", R"({"totalMoveCount": "four", "blocks": []})", "totalMoveCount"},
        {"scenes/game.json", std::string(R"({"levels": ["l0.json", "nowhere.json"], "bossLevels": ["b0.json"], )") + kTuning + "}",
         "nowhere.json"},
    };
    for (const Case& c : cases) {
        SetUp();
        Write("data/settings.json", R"({"LevelKey":3,"MoneyCountKey":40})");
        Write(c.file, c.text);
        EXPECT_EQ(Run({"play", "--scene", Scene(), "--data-dir", Data(), "--headless", "--bot", "--levels", "1"}), 2) << c.text;
        std::string message = err.str();
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        EXPECT_EQ(Read(root / "data" / "settings.json"), before);
        EXPECT_FALSE(fs::exists(root / "data" / "analytics.jsonl"));
    }
}

TEST_F(CommandLine, DamagedSettingsStartWithDefaultsAndSaySoOnce) {
    Write("data/settings.json", "{\"LevelKey\": 3, oops");
    ASSERT_EQ(Run({"play", "--scene", Scene(), "--data-dir", Data(), "--headless", "--bot", "--levels", "1"}), 0) << err.str();
    std::string message = err.str();
    EXPECT_NE(message.find("damaged"), std::string::npos);
    EXPECT_EQ(message.find("damaged"), message.rfind("damaged"));
    EXPECT_NE(out.str().find("Level 1 "), std::string::npos) << out.str();
    EXPECT_TRUE(fs::exists(root / "data" / "settings.json.damaged"));
}

TEST_F(CommandLine, InputScriptDrivesTheGameAndBadScriptsAreRefused) {
    // A tap on empty space at the bottom of the screen turns nothing but ends the first hint.
    Write("script.txt", "# end the first hint\nat 0.5 down 300 300\nat 0.6 up\nat 0.7 key A\n");
    std::string trace = (root / "trace.jsonl").string();
    ASSERT_EQ(Run({"play", "--scene", Scene(), "--data-dir", Data(), "--headless", "--input", (root / "script.txt").string(),
                   "--trace", trace, "--frames", "90"}),
              0)
        << err.str();
    bool hintDone = false, orderStored = false;
    for (const json& e : Trace(trace)) {
        if (e["event"] == "setting" && e["key"] == "TutorialPlayShownKey") hintDone = true;
        if (e["event"] == "setting" && e["key"] == "LevelListKey") orderStored = true;
    }
    EXPECT_TRUE(hintDone);
    EXPECT_TRUE(orderStored);

    const std::pair<const char*, const char*> bad[] = {
        {"at x down 1 2\n", ":1:"}, {"at 1 jump\n", "unknown event"}, {"at 1 down 5\n", "X and Y"}, {"at 2 up\nat 1 up\n", ":2:"}};
    for (auto [text, message] : bad) {
        Write("bad.txt", text);
        EXPECT_EQ(Run({"play", "--scene", Scene(), "--data-dir", Data(), "--headless", "--input", (root / "bad.txt").string()}), 2);
        EXPECT_NE(err.str().find(message), std::string::npos) << err.str();
    }
}

TEST_F(CommandLine, WrongArgumentsExitTwo) {
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {"play", "--levels", "zero"}, {"play", "--frobnicate"}, {"dance"}, {"play", "--bot", "--input", "x"}}) {
        EXPECT_EQ(Run(args), 2);
        EXPECT_NE(err.str().find("knockblock:"), std::string::npos);
    }
    EXPECT_EQ(Run({"play", "--help"}), 0);
    EXPECT_NE(out.str().find("--trace FILE"), std::string::npos);
    EXPECT_EQ(Run({"levels", "check", "--help"}), 0);
}

TEST_F(CommandLine, LevelsCheckAndNew) {
    std::string made = (root / "levels" / "made.json").string();
    ASSERT_EQ(Run({"levels", "new", "--size", "3", "3", "3", "--blocks", "12", "--variants", "unit,long,ell", "--obstacles", "1",
                   "--seed", "9", "--out", made}),
              0)
        << err.str();
    EXPECT_EQ(Run({"levels", "check", "--solution", made}), 0) << out.str();
    EXPECT_NE(out.str().find("cleared in"), std::string::npos);
    // A block boxed in by stones on every side cannot be cleared.
    Write("levels/stuck.json", R"({"totalMoveCount": 3, "blocks": [
      {"position": [0,0,0], "rotation": [0,0,0], "pieces": [{"offset": [0,0,0], "size": [0.98,0.98,0.98]}], "color": "#E74C3C"}],
      "obstacles": [{"position": [1,0,0], "size": [0.98,0.98,0.98]}, {"position": [-1,0,0], "size": [0.98,0.98,0.98]},
                    {"position": [0,1,0], "size": [0.98,0.98,0.98]}, {"position": [0,-1,0], "size": [0.98,0.98,0.98]},
                    {"position": [0,0,1], "size": [0.98,0.98,0.98]}, {"position": [0,0,-1], "size": [0.98,0.98,0.98]}]})");
    EXPECT_EQ(Run({"levels", "check", (root / "levels" / "stuck.json").string()}), 1);
    EXPECT_NE(out.str().find("cannot be cleared"), std::string::npos);
}

TEST(ShippedLevels, TheBotClearsEveryShippedLevelWithinItsBudget) {
    fs::path scene = fs::path(KB_SOURCE_DIR) / "assets" / "scenes" / "game.json";
    fs::path data = fs::temp_directory_path() / ("kb_shipped_" + std::to_string(::getpid()));
    fs::remove_all(data);
    json setup = json::parse(std::ifstream(scene));
    int ordinary = static_cast<int>(setup["levels"].size());
    int boss = static_cast<int>(setup["bossLevels"].size());
    std::ostringstream out, err;
    // Every ordinary level once, plus the boss levels offered on the way.
    int levels = ordinary + ordinary / setup["bossLevelFrequency"].get<int>();
    ASSERT_EQ(app::RunCommandLine({"play", "--scene", scene.string(), "--data-dir", data.string(), "--headless", "--bot",
                                   "--levels", std::to_string(levels), "--seed", "1"},
                                  out, err),
              0)
        << err.str();
    std::string log = out.str();
    EXPECT_EQ(log.find("failed"), std::string::npos) << log;
    EXPECT_GE(boss, 1);
    fs::remove_all(data);
}
