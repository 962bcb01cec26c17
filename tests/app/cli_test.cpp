// The knockblock command end to end: the bot's runs checked from the trace and the data dir,
// refused files and arguments, a damaged settings file, a data folder in use or unusable, a
// full disk, input scripts, and every shipped level cleared.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/cli.h"

#include <signal.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "engine/core/build_info.h"
#include "engine/services/analytics_client.h"
#include "engine/services/files.h"
#include "tests/support/full_disk.h"
#include "tests/support/read_text.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// These are scene members with no outer braces and no trailing comma, so a test can put its own
// level lists in front and close the object with "}". The boss frequency of 2 matters to the level
// order test: its expected starts have a boss after ordinary levels 1, 3 and 5.
const char* kTuning = R"("bossLevelFrequency": 2, "blockModelHitDuration": 0.08, "controlForNewBlockFrequency": 0.06,
 "obstacleDestroyDelay": 0.5, "coverAlpha": 1, "firstTouchSensitivity": 20, "moveSensitivity": 10,
 "cameraRotateSensitivity": 0.25, "cameraAfterTurnStrength": 60, "pivotPosition": [0, 0, 0],
 "pivotRotation": [30, 45, 0], "cameraDistance": 16, "fieldOfView": 40, "playReleaseTime": 0.1,
 "referenceResolution": [1536, 2048], "moneyImageCount": 5)";

// Two blocks 0.98 wide, one unit apart, so 0.02 stays free between them, with a budget of 4 moves.
// Some tests edit this text by searching for the budget or the second colour exactly as spelled
// here. Change the spacing or that colour and the search finds nothing, and replace() then throws
// std::out_of_range.
const char* kTwoBlocks = R"({"totalMoveCount": 4, "blocks": [
 {"position": [0, 0, 0], "rotation": [0, 0, 0], "pieces": [{"offset": [0, 0, 0], "size": [0.98, 0.98, 0.98]}], "color": "#E74C3C"},
 {"position": [1, 0, 0], "rotation": [0, 0, 0], "pieces": [{"offset": [0, 0, 0], "size": [0.98, 0.98, 0.98]}], "color": "#3498DB"}]})";

// Gives each test a throwaway folder tree with a small scene, five level files and an empty data
// folder, and runs the command in the test's own process through Run. Tests then judge the exit
// code, the two captured streams and the files left behind. Cases that need a real process,
// because they send signals or limit file sizes, fork instead and still use the same tree.
class CommandLine : public ::testing::Test {
protected:
    // The test framework calls this before the test body, and tests that loop over cases call it
    // again at the top of each round. It therefore has to wipe whatever the round before left,
    // such as a broken level or a settings file, and not just create what is absent.
    void SetUp() override {
        // The process id keeps test programs running at the same time apart, and the test name
        // keeps the tests of one program apart. The name stays the same for the whole test, so a
        // repeated SetUp resets the same folder and paths built earlier stay valid.
        root = fs::temp_directory_path() /
               ("kb_cli_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "scenes");
        fs::create_directories(root / "levels");
        fs::create_directories(root / "data");
        // Five files go into levels/. The full disk test for new levels counts the folder's
        // entries, so adding a file here changes the number it expects.
        for (const char* f : {"l0.json", "l1.json", "l2.json", "b0.json", "b1.json"}) Write("levels/" + std::string(f), kTwoBlocks);
        Write("scenes/game.json",
              std::string(R"({"levels": ["l0.json", "l1.json", "l2.json"], "bossLevels": ["b0.json", "b1.json"], )") + kTuning + "}");
    }
    void TearDown() override { fs::remove_all(root); }
    // Replaces the whole file. The stream is a temporary that closes at the end of the statement,
    // so the text is on disk before the next call reads it. The folder must exist already, since
    // opening a file does not create one.
    void Write(const std::string& rel, const std::string& text) { std::ofstream(root / rel) << text; }
    std::string Read(const fs::path& p) { return kbtest::ReadText(p); }
    // Both streams are emptied first, so out and err hold the text of the latest run alone. A test
    // that compares two runs has to copy the first one's text before calling this again. The
    // result is the exit code the program would end with.
    int Run(std::vector<std::string> args) {
        out.str("");
        err.str("");
        return app::RunCommandLine(args, out, err);
    }
    // Reads a trace as one JSON value per line. A line cut off in the middle makes json::parse
    // throw, which fails the test, so reading the trace also checks that it was written whole.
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

// Eight levels are played from an empty data folder, and the same run is then checked from four
// sides: the trace, the settings file, the printed log and the analytics file. The fixed seed
// makes the run repeatable.
TEST_F(CommandLine, BotReplaysTheWorkedExampleOfTheLevelOrder) {
    std::string trace = (root / "trace.jsonl").string();
    ASSERT_EQ(
        Run({"play", "--scene", Scene(), "--data-dir", Data(), "--headless", "--bot", "--levels", "8", "--trace", trace, "--seed", "7"}), 0)
        << err.str();
    // Each pair is the level number shown and whether it is a boss level. The two kinds are
    // numbered separately, which is why {1, false} is followed by {1, true}.
    std::vector<std::pair<int, bool>> starts;
    int completed = 0;
    for (const json& e : Trace(trace)) {
        ASSERT_TRUE(e.contains("event") && e.contains("t"));
        if (e["event"] == "scene_start") starts.emplace_back(e["level"].get<int>(), e["boss"].get<bool>());
        if (e["event"] == "analytics" && e["call"] == "level_completed") ++completed;
    }
    const std::vector<std::pair<int, bool>> expected = {{1, false}, {1, true},  {2, false}, {3, false},
                                                        {2, true},  {4, false}, {5, false}, {3, true}};
    // This has to stop the test when it fails, because the loop below indexes starts up to the
    // expected length. The exact length is checked further down, where one more start is expected
    // for the scene loaded after the eighth level.
    ASSERT_GE(starts.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(starts[i], expected[i]) << "scene start " << i + 1;
    EXPECT_EQ(completed, 8);
    json settings = json::parse(Read(root / "data" / "settings.json"));
    // The two keys count passed levels by kind. The expected order holds five ordinary and three
    // boss levels, and 5 + 3 gives the eight completed ones.
    EXPECT_EQ(settings["LevelKey"], 5);
    EXPECT_EQ(settings["BossLevelKey"], 3);
    // Two blocks per level, every pay stored, the last level's too.
    EXPECT_EQ(settings["MoneyCountKey"], 16);
    // The play log's final money is the sum of the pays it printed; the run ended after the
    // last level's count-up, with the scene loaded again.
    int paid = 0;
    std::string log = out.str();
    // Each pay appears in the log after ", +". Skipping those three characters puts stoi on the
    // first digit, and it stops at the first character that is not one, so ", +2" adds 2. Eight
    // levels paying 2 each give 16.
    for (std::size_t at = log.find(", +"); at != std::string::npos; at = log.find(", +", at + 1)) paid += std::stoi(log.substr(at + 3));
    EXPECT_EQ(paid, 16) << log;
    EXPECT_NE(log.find("Money: 16 coins."), std::string::npos) << log;
    EXPECT_EQ(starts.size(), expected.size() + 1) << "the scene after the last level started";
    std::string order = settings["LevelListKey"].get<std::string>();
    EXPECT_EQ(std::count(order.begin(), order.end(), ','), 3);
    // The analytics client appended one line per call: eight starts and ends, and the start of
    // the scene that follows the last level; each with the run's session id.
    std::string analytics = Read(root / "data" / "analytics.jsonl");
    EXPECT_EQ(std::count(analytics.begin(), analytics.end(), '\n'), 8 + 8 + 1);
    std::vector<engine::AnalyticsLine> lines = engine::ReadAnalyticsFile((root / "data" / "analytics.jsonl").string());
    ASSERT_EQ(lines.size(), 17u);
    for (const auto& l : lines) {
        // The id itself differs from run to run, so the lines are compared with the first one. The
        // time varies too, and just its length is checked: 24 characters, down to milliseconds and
        // the closing Z.
        EXPECT_EQ(l.session, lines[0].session);
        EXPECT_EQ(l.wallTime.size(), std::string("2026-12-24T21:05:09.125Z").size()) << l.wallTime;
    }
}

TEST_F(CommandLine, RefusedFilesExitTwoWithTheirMessageAndLeaveTheDataDir) {
    Write("data/settings.json", R"({"LevelKey":3,"MoneyCountKey":40})");
    // Kept as the reference for the loop. Each round writes the same text again after SetUp has
    // wiped it, so this copy stays the right thing to compare with.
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
        // Without the reset, the level broken by one case would still be broken in the next, and
        // the message could come from the wrong file. The third case needs a good l1.json, as its
        // fault is a scene that names a level file not on disk.
        SetUp();
        Write("data/settings.json", R"({"LevelKey":3,"MoneyCountKey":40})");
        Write(c.file, c.text);
        EXPECT_EQ(Run({"play", "--scene", Scene(), "--data-dir", Data(), "--headless", "--bot", "--levels", "1"}), 2) << c.text;
        std::string message = err.str();
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        // Exactly one line break means exactly one message line. The checks after it show that the
        // refusal comes before the run has changed the progress or started an analytics file.
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        EXPECT_EQ(Read(root / "data" / "settings.json"), before);
        EXPECT_FALSE(fs::exists(root / "data" / "analytics.jsonl"));
    }
}

TEST_F(CommandLine, DamagedSettingsStartWithDefaultsAndSaySoOnce) {
    Write("data/settings.json", "{\"LevelKey\": 3, oops");
    ASSERT_EQ(Run({"play", "--scene", Scene(), "--data-dir", Data(), "--headless", "--bot", "--levels", "1"}), 0) << err.str();
    std::string message = err.str();
    EXPECT_NE(message.find("is damaged"), std::string::npos);
    // The first and the last match are at the same place only when the text occurs once, so this
    // catches a warning that is repeated.
    EXPECT_EQ(message.find("is damaged"), message.rfind("is damaged"));
    EXPECT_NE(message.find("settings.json.damaged"), std::string::npos) << "says where the damaged file is kept";
    // The damaged text asks for level 3. Seeing level 1 in the log shows that nothing readable was
    // picked out of the broken file and the defaults were used.
    EXPECT_NE(out.str().find("Level 1 "), std::string::npos) << out.str();
    EXPECT_TRUE(fs::exists(root / "data" / "settings.json.damaged"));
}

// A level file the game refuses at start is refused by `levels check` alike, with the file and
// the field named: one loader reads it for both.
TEST_F(CommandLine, BadLevelColoursAreRefusedAtStartAndByTheCheckNamingTheField) {
    struct Case {
        const char* name;
        std::string colour;  // the second block's colour value, as written in the file
        const char* says;
    };
    // In the second case the literal is split after \xff on purpose. A hexadecimal escape takes
    // every hex digit that follows, so "\xff456" in one piece would be read as a single escape too
    // large for a char.
    const Case cases[] = {
        {"not hexadecimal", "\"#GGGGGG\"", "blocks[1].color: expected a colour text \"#RRGGBB\""},
        {"a byte that is not UTF-8",
         "\"#12\xff"
         "456\"",
         "blocks[1].color: not valid JSON"},
        {"not a text", "12", "blocks[1].color: expected a colour text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string level = kTwoBlocks;
        // Searches from the end, so the second block's colour is replaced, and blocks[1] is what
        // the messages must name. The 9 is the length of the colour with its two quotes; the
        // replacement brings its own quotes, or none for the number 12.
        level.replace(level.rfind("\"#3498DB\""), 9, c.colour);
        Write("levels/l1.json", level);
        EXPECT_EQ(Run({"play", "--scene", Scene(), "--data-dir", Data(), "--headless", "--frames", "5"}), 2);
        EXPECT_NE(err.str().find("l1.json: " + std::string(c.says)), std::string::npos) << err.str();
        // Copied because the next Run empties err. The comparison below then holds the check to
        // the very same words as the start of the game.
        const std::string atStart = err.str();
        EXPECT_EQ(Run({"levels", "check", (root / "levels" / "l1.json").string()}), 2);
        EXPECT_EQ(err.str(), atStart) << "the same words from the check";
        EXPECT_EQ(err.str().find('\xff'), std::string::npos) << "no raw byte reaches the terminal";
    }
}

TEST_F(CommandLine, InputScriptsPressThePlayScreensControlsByName) {
    // The hint shows (using a free hint), then the level starts again.
    Write("script.txt", "at 0.5 press hint\nat 3.0 press undo\nat 3.2 press restart_play\n");
    std::string trace = (root / "trace.jsonl").string();
    ASSERT_EQ(Run({"play", "--scene", Scene(), "--data-dir", Data(), "--headless", "--input", (root / "script.txt").string(), "--trace",
                   trace, "--frames", "300"}),
              0)
        << err.str();
    // The two flags show the effect of the presses in the trace: the hint press stores a new count
    // of free hints, and the restart press loads the scene again. The warning text is checked at
    // the end as well, since a press that finds no button is skipped without failing the run.
    bool hinted = false;
    int reloads = 0;
    for (const json& e : Trace(trace)) {
        if (e["event"] == "setting" && e["key"] == "FreeHintsKey" && e["value"] == 2) hinted = true;
        if (e["event"] == "reload") ++reloads;
    }
    EXPECT_TRUE(hinted) << "press hint";
    EXPECT_EQ(reloads, 1) << "press restart_play";
    EXPECT_EQ(err.str().find("no button"), std::string::npos) << err.str();
}

TEST_F(CommandLine, InputScriptDrivesTheGameAndBadScriptsAreRefused) {
    // A tap on empty space at the bottom of the screen turns nothing but ends the first hint.
    Write("script.txt", "# end the first hint\nat 0.5 down 300 300\nat 0.6 up\nat 0.7 key A\n");
    std::string trace = (root / "trace.jsonl").string();
    // The developer key A (stores a reshuffled order) is read with the developer tools on.
    ASSERT_EQ(Run({"play", "--scene", Scene(), "--data-dir", Data(), "--headless", "--dev", "--input", (root / "script.txt").string(),
                   "--trace", trace, "--frames", "90"}),
              0)
        << err.str();
    // Each flag belongs to one input: the tap ends the first hint, which stores
    // TutorialPlayShownKey, and the key A stores a level order under LevelListKey. The settings
    // are looked for in the trace, so the moment they were stored does not matter.
    bool hintDone = false, orderStored = false;
    for (const json& e : Trace(trace)) {
        if (e["event"] == "setting" && e["key"] == "TutorialPlayShownKey") hintDone = true;
        if (e["event"] == "setting" && e["key"] == "LevelListKey") orderStored = true;
    }
    EXPECT_TRUE(hintDone);
    EXPECT_TRUE(orderStored);

    // Each pair is a script and a part of the message it must cause. ":2:" is the number of the
    // refused line: in "at 2 up, at 1 up" the second line is the wrong one, because times may not
    // run backwards. The last two cases stand outside the pixel range from either side.
    const std::pair<const char*, const char*> bad[] = {
        {"at x down 1 2\n", ":1:"},
        {"at 1 jump\n", "unknown event"},
        {"at 1 down 5\n", "X and Y"},
        {"at 2 up\nat 1 up\n", ":2:"},
        {"at 1 down 5 5\nat 2 move 2e38 -2e38\n", ":2: X and Y must be screen pixels from 0 to 16384"},
        {"at 1 down -1 5\n", ":1: X and Y must be screen pixels"}};
    // Only a regular file is read: a FIFO would wait for a writer for ever.
    ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0644), 0);
    EXPECT_EQ(Run({"play", "--scene", Scene(), "--data-dir", Data(), "--headless", "--input", (root / "fifo").string()}), 2);
    EXPECT_NE(err.str().find("fifo is not a regular file"), std::string::npos) << err.str();
    for (auto [text, message] : bad) {
        Write("bad.txt", text);
        EXPECT_EQ(Run({"play", "--scene", Scene(), "--data-dir", Data(), "--headless", "--input", (root / "bad.txt").string()}), 2);
        EXPECT_NE(err.str().find(message), std::string::npos) << err.str();
    }
}

TEST_F(CommandLine, WholeNumbersAreDigitsOnlyAndPathsAreNeverEmpty) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // The cases cover what the usual number parsers let through: leading blanks, a plus sign,
    // trailing blanks, an exponent, and values too large for the type. 18446744073709551615 is the
    // largest unsigned 64-bit number, so the value one higher must be refused, while the last run
    // of this test shows that the limit itself is accepted.
    const Case cases[] = {
        {{"--levels", " 3"}, "--levels needs a whole number from 1 to 1000000 (digits only), got \" 3\""},
        {{"--levels", "+3"}, "from 1 to 1000000"},
        {{"--levels", "3 "}, "from 1 to 1000000"},
        {{"--levels", "0"}, "from 1 to 1000000"},
        {{"--width", "1e3"}, "from 64 to 16384"},
        {{"--frames", "99999999999999999999999"}, "from 1 to 100000000"},
        {{"--seed", " -5"}, "--seed needs a whole number from 0 to 18446744073709551615 (digits only)"},
        {{"--seed", "-5"}, "from 0 to 18446744073709551615"},
        {{"--seed", "18446744073709551616"}, "from 0 to 18446744073709551615"},
        {{"--data-dir", ""}, "--data-dir needs a file or folder name, got an empty value"},
        {{"--scene", ""}, "--scene needs a file or folder name"},
        {{"--trace", ""}, "--trace needs a file or folder name"},
    };
    for (const Case& c : cases) {
        // A command line that names no scene or data folder, to which each case adds one option
        // with its value. The exit code 2 alone would not show which argument was refused, so the
        // message is compared too.
        std::vector<std::string> args{"play", "--headless", "--bot"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(Run(args), 2) << c.args[1];
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    }
    // In these command lines the option under test is at index 2, and its name has to open the
    // message. The option's value follows it: a number with a blank, a negative number and an
    // empty path.
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {"levels", "new", "--blocks", " 3"}, {"levels", "new", "--seed", "-1"}, {"levels", "new", "--out", ""}}) {
        EXPECT_EQ(Run(args), 2) << args[2];
        EXPECT_NE(err.str().find(args[2] + " needs a"), std::string::npos) << err.str();
    }
    EXPECT_EQ(
        Run({"play", "--scene", Scene(), "--data-dir", Data(), "--headless", "--bot", "--levels", "1", "--seed", "18446744073709551615"}),
        0)
        << err.str();
}

TEST_F(CommandLine, ASecondGameOnADataFolderInUseSaysSoAndExitsThree) {
    // Opened in this scope and held to the end of the test, so the run below meets a folder in
    // use. The folder is refused to a second holder in the same process too, which is why no other
    // process is needed here.
    engine::DataFolder held;
    std::string problem;
    ASSERT_EQ(held.Open(Data(), problem), engine::DataFolder::Status::Ready) << problem;
    Write("data/settings.json", R"({"LevelKey":3})");
    EXPECT_EQ(Run({"play", "--scene", Scene(), "--data-dir", Data(), "--headless", "--bot", "--levels", "1"}), app::kExitDataFolderInUse);
    const std::string message = err.str();
    EXPECT_NE(message.find("in use by another game"), std::string::npos) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    // The settings file was written after the folder was taken. It must come out unchanged and no
    // analytics file may appear, so the refused run has touched nothing that belongs to the game
    // holding the folder.
    EXPECT_EQ(Read(root / "data" / "settings.json"), R"({"LevelKey":3})");
    EXPECT_FALSE(fs::exists(root / "data" / "analytics.jsonl"));
    EXPECT_EQ(Run({"play", "--help"}), 0);
    EXPECT_NE(out.str().find("3 the data folder is in use"), std::string::npos);
}

TEST_F(CommandLine, DataFolderProblemsAreFoundAtStart) {
    struct Case {
        const char* name;
        std::function<void()> make;
        int code;
        const char* message;
    };
    // The exit codes differ by what the game can do without. A data folder or settings file it
    // cannot use stops the start with 2, while an unusable analytics file costs one warning and
    // the run still ends with 0.
    const Case cases[] = {
        {"data folder is a file",
         [&] {
             fs::remove_all(root / "data");
             Write("data", "x");
         },
         2, "is not a folder"},
        {"settings file is a folder", [&] { fs::create_directories(root / "data" / "settings.json"); }, 2,
         "settings.json is not a regular file (it is a folder)"},
        {"analytics file is a folder", [&] { fs::create_directories(root / "data" / "analytics.jsonl"); }, 0,
         "analytics.jsonl is a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Has to come after SetUp, which would wipe the obstacle. The run that follows plays two
        // levels, so a warning given again for each level would break the check for a single line.
        c.make();
        EXPECT_EQ(Run({"play", "--scene", Scene(), "--data-dir", Data(), "--headless", "--bot", "--levels", "2"}), c.code);
        const std::string message = err.str();
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << "said once: " << message;
    }
}

TEST_F(CommandLine, StoredCountsOutsideTheirRangeAreADamagedFileKeptAside) {
    // All three texts are valid JSON, and what is wrong is a count: 2147483647 is above 999999999,
    // and -40 and -1 are below 0. One such value condemns the whole file. In the second text
    // LevelKey 2 is fine by itself, yet the run starts from the beginning and stores 1 after its
    // one level.
    const char* stored[] = {R"({"LevelKey":2147483647,"MoneyCountKey":8})", R"({"LevelKey":2,"MoneyCountKey":-40})",
                            R"({"BossLevelKey":-1})"};
    for (const char* text : stored) {
        SCOPED_TRACE(text);
        SetUp();
        Write("data/settings.json", text);
        EXPECT_EQ(Run({"play", "--scene", Scene(), "--data-dir", Data(), "--headless", "--bot", "--levels", "1"}), 0) << err.str();
        const std::string message = err.str();
        EXPECT_NE(message.find("is damaged"), std::string::npos) << message;
        EXPECT_NE(message.find("outside 0 to 999999999"), std::string::npos) << message;
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << "said once: " << message;
        EXPECT_EQ(Read(root / "data" / "settings.json.damaged"), text);
        const json now = json::parse(Read(root / "data" / "settings.json"));
        EXPECT_EQ(now["LevelKey"], 1) << "played from the start: " << now.dump();
    }
}

// The real program, signalled or limited as a player's system may do it: each run ends by the
// game's own hand (an exit code, not the signal), with the settings file whole.
TEST_F(CommandLine, QuitSignalsAndAFileSizeLimitEndTheProgramWithItsOwnExitCode) {
    struct Case {
        const char* name;
        int signal;            // sent after a while; 0: none
        rlim_t fileSizeLimit;  // 0: none
        int code;
        const char* message;  // on the error stream
    };
    const Case cases[] = {
        {"SIGTERM", SIGTERM, 0, 0, ""},
        {"SIGHUP", SIGHUP, 0, 0, ""},
        {"SIGINT", SIGINT, 0, 0, ""},
        {"a file-size limit", 0, 16, 1, "settings.json (File too large; the disk is full); the old file is unchanged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Write("data/settings.json", R"({"Sounds":1})");
        // The child's error stream comes back through this pipe. Its normal output goes to
        // /dev/null, so the play log does not mix with the test's own output.
        int errPipe[2];
        ASSERT_EQ(::pipe(errPipe), 0);
        pid_t child = ::fork();
        if (child == 0) {
            ::dup2(errPipe[1], 2);
            ::close(errPipe[0]);
            ::close(errPipe[1]);
            int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 1);
            // Set in the child, so the test program keeps its own limits, and before the exec,
            // which a resource limit survives. The stored {"Sounds":1} is 12 bytes and fits under
            // the 16 allowed, but a file with more keys does not. A write past the limit also
            // raises SIGXFSZ, which ends a process that leaves it at its default.
            if (c.fileSizeLimit) {
                rlimit limit{c.fileSizeLimit, c.fileSizeLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            std::string data = Data(), scene = Scene();
            ::execl(KB_KNOCKBLOCK, KB_KNOCKBLOCK, "play", "--scene", scene.c_str(), "--data-dir", data.c_str(), "--headless", "--bot",
                    "--levels", c.signal ? "1000" : "3", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // The signal cases ask for 1000 levels so that the run is still going when the signal
        // arrives, and the wait gives it time to pass some levels first. The file size case sends
        // no signal and ends by itself.
        if (c.signal) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            ::kill(child, c.signal);
        }
        ::close(errPipe[1]);
        std::string message;
        char buf[4096];
        // Reads until the child has closed its end. That end of file comes only when no write end
        // is left open, so the parent has to close its own copy first or this loop would wait for
        // ever. Reading before waitpid also keeps a child with much to say from blocking on a full
        // pipe.
        for (ssize_t n; (n = ::read(errPipe[0], buf, sizeof buf)) > 0;) message.append(buf, static_cast<std::size_t>(n));
        ::close(errPipe[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        // True only when the process ended through an exit code. A program that left the signal to
        // its default action would fail here, and the text names the signal that ended it.
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << ": " << message;
        EXPECT_EQ(WEXITSTATUS(status), c.code) << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        const json saved = json::parse(Read(root / "data" / "settings.json"));
        // With the size limit the old settings must be there unchanged, since the new ones could
        // not be written. After a signal the file must hold progress instead; a missing LevelKey
        // counts as 0 and fails the check.
        if (c.fileSizeLimit) {
            EXPECT_EQ(saved, json::parse(R"({"Sounds":1})"));
        } else {
            EXPECT_GE(saved.value("LevelKey", 0), 1) << "the passes so far are saved: " << saved.dump();
        }
    }
}

TEST_F(CommandLine, WithoutLevelsTheBotPlaysUntilInterruptedAndExitsZero) {
    std::string trace = (root / "trace.jsonl").string();
    pid_t child = ::fork();
    if (child == 0) {
        // The child is a copy of the test process, so its output goes to streams of its own that
        // nobody reads. It leaves through _exit, which runs no exit handlers, and never returns
        // into the test framework, so it cannot remove the folder the parent still needs.
        std::ostringstream o, e;
        ::_exit(app::RunCommandLine({"play", "--scene", Scene(), "--data-dir", Data(), "--headless", "--bot", "--trace", trace}, o, e));
    }
    // Long enough for levels to end, far less than the game time a stuck run is allowed.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ::kill(child, SIGINT);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal, not by the game";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    int completed = 0;
    // Adds 1 for each completed level, as the condition is a bool. The trace is read after
    // waitpid, when the child can no longer be writing to it.
    for (const json& e : Trace(trace)) completed += e["event"] == "analytics" && e["call"] == "level_completed";
    EXPECT_GE(completed, 2) << "the trace is written whole at the end";
}

TEST_F(CommandLine, LevelsNewOnAFullDiskFailsAndLeavesTheOldFile) {
    std::string made = (root / "levels" / "made.json").string();
    Write("levels/made.json", kTwoBlocks);
    // The limit of 64 bytes is smaller than the level to be written. The old file is longer than
    // that as well, so it is written before the limit applies. The error text is handed back
    // through note, because the streams are local to the callback.
    kbtest::ChildResult r = kbtest::WithFileSizeLimit(64, [&](std::string& note) {
        std::ostringstream o, e;
        int code = app::RunCommandLine({"levels", "new", "--size", "3", "3", "3", "--blocks", "12", "--seed", "9", "--out", made}, o, e);
        note = e.str();
        return code;
    });
    EXPECT_NE(r.code, 0) << "a failed write was reported as success";
    EXPECT_NE(r.note.find("made.json"), std::string::npos) << r.note;
    EXPECT_NE(r.note.find("full"), std::string::npos) << r.note;
    EXPECT_EQ(Read(made), kTwoBlocks);
    // Six entries are the five levels from SetUp and made.json. A temporary file left behind by
    // the failed write would make it seven.
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "levels"), fs::directory_iterator{}), 6) << "no temporary file left";
}

TEST_F(CommandLine, APlayRunOnAFullDiskStopsWithTheReasonAndKeepsEveryFileWhole) {
    Write("trace.jsonl", "the old trace\n");
    Write("data/settings.json", R"({"LevelKey":1})");
    const std::string trace = (root / "trace.jsonl").string();
    // At 300 bytes the short settings file still fits, while the trace and the analytics lines of
    // three levels soon do not. The files therefore meet the limit at different moments of one
    // run, and the checks below look at each of them.
    kbtest::ChildResult r = kbtest::WithFileSizeLimit(300, [&](std::string& note) {
        std::ostringstream o, e;
        int code = app::RunCommandLine(
            {"play", "--scene", Scene(), "--data-dir", Data(), "--headless", "--bot", "--levels", "3", "--trace", trace}, o, e);
        note = e.str();
        return code;
    });
    EXPECT_EQ(r.code, 1) << r.note;
    EXPECT_NE(r.note.find("full"), std::string::npos) << r.note;
    // The trace from before must survive in full: a run that cannot finish its new trace may not
    // leave a part of it in the old one's place.
    EXPECT_EQ(Read(trace), "the old trace\n");
    EXPECT_TRUE(json::parse(Read(root / "data" / "settings.json")).is_object());
    const std::string analytics = Read(root / "data" / "analytics.jsonl");
    // Analytics lines are appended, so this file may have grown before the disk was full. It must
    // then end at a line break, and the reader must find as many lines as there are breaks, which
    // leaves no room for half a line.
    EXPECT_TRUE(analytics.empty() || analytics.back() == '\n') << analytics;
    EXPECT_EQ(engine::ReadAnalyticsFile((root / "data" / "analytics.jsonl").string()).size(),
              static_cast<std::size_t>(std::count(analytics.begin(), analytics.end(), '\n')));
    // settings.json, analytics.jsonl and analytics-install.
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "data"), fs::directory_iterator{}), 3) << "no temporary file left";
}

TEST_F(CommandLine, WrongArgumentsExitTwo) {
    // Each command line is wrong in its own way: a value that is no number, an unknown option, an
    // unknown command, options that do not go together, and addresses of a kind the command does
    // not take. They share exit code 2 and a message that starts with the program's name.
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{{"play", "--levels", "zero"},
                                                                               {"play", "--frobnicate"},
                                                                               {"dance"},
                                                                               {"play", "--bot", "--input", "x"},
                                                                               {"play", "--analytics-url", "ftp://stats"},
                                                                               {"collect", "--listen", "nowhere"},
                                                                               {"collect", "--db", "mysql://x"}}) {
        EXPECT_EQ(Run(args), 2);
        EXPECT_NE(err.str().find("knockblock:"), std::string::npos);
    }
    EXPECT_EQ(Run({"play", "--help"}), 0);
    EXPECT_NE(out.str().find("--trace FILE"), std::string::npos);
    EXPECT_EQ(Run({"levels", "check", "--help"}), 0);
}

TEST_F(CommandLine, TheVersionLineNamesTheVersionAndTheBuild) {
    // Built from the same two functions the program links, so the test needs no change when the
    // version does. The whole output is compared, so nothing else may be printed with the line.
    const std::string line = "knockblock " + std::string(engine::BuildVersion()) + " (build " + std::string(engine::BuildId()) + ")\n";
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{{"--version"}, {"play", "--version"}}) {
        EXPECT_EQ(Run(args), 0) << args[0];
        EXPECT_EQ(out.str(), line);
    }
}

// An option's missing value makes it take the next option as one: a file called "--seed".
TEST_F(CommandLine, OptionsRefuseAnotherOptionAsTheirValue) {
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"levels", "new", "--out", "--seed", "3"}, "--out needs a value, got the option \"--seed\""},
        {{"levels", "check", "--scene", "--solution"}, "--scene needs a value, got the option \"--solution\""},
        {{"play", "--headless", "--bot", "--trace", "--levels", "1"}, "--trace needs a value, got the option \"--levels\""},
        {{"play", "--level", "--bot"}, "--level needs a value"},
    };
    for (const auto& [args, message] : cases) {
        EXPECT_EQ(Run(args), 2) << args[2];
        EXPECT_NE(err.str().find(message), std::string::npos) << err.str();
    }
    // The name is relative, so this looks in the working folder, outside the test's tree. That is
    // where a run that took "--seed" as the output file would have put it.
    EXPECT_FALSE(fs::exists("--seed"));
}

TEST_F(CommandLine, HeadlessWithNothingToPlaySaysSoAndExitsTwo) {
    EXPECT_EQ(Run({"play", "--scene", Scene(), "--data-dir", Data(), "--headless"}), 2);
    EXPECT_NE(err.str().find("play --headless has nothing to play: add --bot"), std::string::npos) << err.str();
    // The refusal has to come before the data folder is used, since even an empty settings or
    // analytics file would show up here.
    EXPECT_TRUE(fs::is_empty(Data()));
    // Without a window the play log is printed, whoever plays.
    Write("script.txt", "at 0.5 down 300 300\nat 0.6 up\n");
    EXPECT_EQ(Run({"play", "--scene", Scene(), "--data-dir", Data(), "--headless", "--input", (root / "script.txt").string()}), 0);
    EXPECT_NE(out.str().find("Money: 0 coins. Progress is saved in " + Data()), std::string::npos) << out.str();
}

// A press whose panel is not open would tap whatever lies at the panel's centre: the play area.
TEST_F(CommandLine, APressOfAControlThatIsNotShowingIsSkippedWithAWarning) {
    // Both names are refused for the same reason, on different script lines, so the warnings can
    // be told apart by their line numbers. A skipped press is no error: the script goes on to its
    // next line and the run exits with 0.
    Write("script.txt", "at 0.5 press success\nat 0.7 press restart\n");
    const std::string trace = (root / "trace.jsonl").string();
    ASSERT_EQ(
        Run({"play", "--scene", Scene(), "--data-dir", Data(), "--headless", "--input", (root / "script.txt").string(), "--trace", trace}),
        0)
        << err.str();
    EXPECT_NE(err.str().find("knockblock: Input script line 1: no button \"success\" on screen\n"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("Input script line 2: no button \"restart\" on screen"), std::string::npos) << err.str();
    // Nothing was touched: a touch would have ended the first level's hint.
    for (const json& e : Trace(trace)) EXPECT_FALSE(e["event"] == "setting" && e["key"] == "TutorialPlayShownKey") << e.dump();
}

TEST_F(CommandLine, PlayLevelPlaysTheFilesInOrderWithoutBossLevels) {
    std::string six = kTwoBlocks;
    // Gives the first file a budget of 6 and leaves the second at 4, so the log lines show which
    // file was played as which level. The 19 is the length of the replaced text, quotes included.
    six.replace(six.find("\"totalMoveCount\": 4"), 19, "\"totalMoveCount\": 6");
    fs::create_directories(root / "mine");
    Write("mine/first.json", six);
    Write("mine/second.json", kTwoBlocks);
    const std::string first = (root / "mine" / "first.json").string(), second = (root / "mine" / "second.json").string();
    // Without --data-dir the run keeps nothing: the game's own progress stays as it was.
    ASSERT_EQ(Run({"play", "--scene", Scene(), "--headless", "--bot", "--level", first, "--level", second}), 0) << err.str();
    const std::string log = out.str();
    const std::size_t one = log.find("Level 1 (2 blocks, 6 moves): passed"), two = log.find("Level 2 (2 blocks, 4 moves): passed");
    EXPECT_NE(one, std::string::npos) << log;
    EXPECT_NE(two, std::string::npos) << log;
    EXPECT_LT(one, two);
    EXPECT_EQ(log.find("Boss"), std::string::npos) << log;
    EXPECT_NE(log.find("nothing is kept"), std::string::npos) << log;
    // With --data-dir the progress is kept there.
    ASSERT_EQ(Run({"play", "--data-dir", Data(), "--headless", "--bot", "--level", second}), 0) << err.str();
    EXPECT_NE(out.str().find("Progress is saved in " + Data()), std::string::npos) << out.str();

    // Two files of one name would be one level to the stored order.
    Write("levels/first.json", kTwoBlocks);
    // The two paths lead to different folders, but both end in first.json. The refusal goes by the
    // file name alone, even though each file is a good level.
    EXPECT_EQ(Run({"play", "--headless", "--bot", "--level", first, "--level", (root / "levels" / "first.json").string()}), 2);
    EXPECT_NE(err.str().find("the same file name first.json"), std::string::npos) << err.str();
    Write("mine/bad.json", "{}");
    EXPECT_EQ(Run({"play", "--headless", "--bot", "--level", (root / "mine" / "bad.json").string()}), 2);
    EXPECT_NE(err.str().find("bad.json: totalMoveCount: the required field is missing"), std::string::npos) << err.str();
}

TEST_F(CommandLine, LevelsCheckAndNew) {
    std::string made = (root / "levels" / "made.json").string();
    // Asks for a small level with a mix of block shapes and one obstacle. The fixed seed gives the
    // same level each time, so the checks that follow do not depend on luck.
    ASSERT_EQ(Run({"levels", "new", "--size", "3", "3", "3", "--blocks", "12", "--variants", "unit,long,ell", "--obstacles", "1", "--seed",
                   "9", "--out", made}),
              0)
        << err.str();
    EXPECT_EQ(Run({"levels", "check", "--solution", made}), 0) << out.str();
    EXPECT_NE(out.str().find("(proved)"), std::string::npos);
    // A block boxed in by stones on every side cannot be cleared.
    Write("levels/stuck.json", R"({"totalMoveCount": 3, "blocks": [
      {"position": [0,0,0], "rotation": [0,0,0], "pieces": [{"offset": [0,0,0], "size": [0.98,0.98,0.98]}], "color": "#E74C3C"}],
      "obstacles": [{"position": [1,0,0], "size": [0.98,0.98,0.98]}, {"position": [-1,0,0], "size": [0.98,0.98,0.98]},
                    {"position": [0,1,0], "size": [0.98,0.98,0.98]}, {"position": [0,-1,0], "size": [0.98,0.98,0.98]},
                    {"position": [0,0,1], "size": [0.98,0.98,0.98]}, {"position": [0,0,-1], "size": [0.98,0.98,0.98]}]})");
    // The file itself is well formed, so this is exit code 1, the answer that a level fails the
    // check, and not the 2 given for a file that cannot be read as a level.
    EXPECT_EQ(Run({"levels", "check", (root / "levels" / "stuck.json").string()}), 1);
    EXPECT_NE(out.str().find("cannot be cleared within the budget (proved)"), std::string::npos);
    // A block off the unit grid is decided over the game's own casts, its way listed as such.
    Write("levels/off.json", R"({"totalMoveCount": 3, "blocks": [
      {"position": [0.3,0,0], "rotation": [0,0,0], "pieces": [{"offset": [0,0,0], "size": [0.98,0.98,0.98]}], "color": "#E74C3C"},
      {"position": [2,0,0], "rotation": [0,0,0], "pieces": [{"offset": [0,0,0], "size": [0.98,0.98,0.98]}], "color": "#3498DB"}]})");
    EXPECT_EQ(Run({"levels", "check", "--solution", (root / "levels" / "off.json").string(), (root / "levels" / "made.json").string()}), 0);
    EXPECT_NE(out.str().find("off.json: 2 blocks, budget 3, fewest 2 (proved); slides 0\n  block "), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("made.json: "), std::string::npos);
    // The generator filled the proved count in; a count the solver does not prove fails.
    std::ifstream madeIn(made);
    json level = json::parse(madeIn);
    ASSERT_TRUE(level.contains("fewest"));
    // One less than the proved count claims a shorter way than there is. The level can still be
    // cleared, so the failure comes from the comparison of the field with the solver's count.
    level["fewest"] = level["fewest"].get<int>() - 1;
    Write("levels/made.json", level.dump());
    EXPECT_EQ(Run({"levels", "check", made}), 1);
    EXPECT_NE(out.str().find("the level's fewest field says"), std::string::npos) << out.str();
}

// Plays the real scene files with a data folder of its own, outside the fixture, and removes that
// folder at both ends so that no earlier progress changes where the run starts.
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
    ASSERT_EQ(app::RunCommandLine({"play", "--scene", scene.string(), "--data-dir", data.string(), "--headless", "--bot", "--levels",
                                   std::to_string(levels), "--seed", "1"},
                                  out, err),
              0)
        << err.str();
    std::string log = out.str();
    EXPECT_EQ(log.find("failed"), std::string::npos) << log;
    EXPECT_GE(boss, 1);
    fs::remove_all(data);
}

TEST_F(CommandLine, TheBotClearsALevelThatNeedsSlidesInTheCountLevelsCheckStates) {
    // A shipped room whose shortest way slides blocks, one of them stopping short; its budget
    // cut to exactly that count, so that any move more fails the level.
    std::ifstream in(fs::path(KB_SOURCE_DIR) / "assets" / "levels" / "level62.json");
    json level = json::parse(in);
    const std::string file = (root / "levels" / "l0.json").string();
    Write("levels/l0.json", level.dump());
    ASSERT_EQ(Run({"levels", "check", "--solution", file}), 0) << out.str();
    const std::string check = out.str();
    EXPECT_NE(check.find("stops short"), std::string::npos) << check;
    const std::size_t at = check.find("fewest ");
    ASSERT_NE(at, std::string::npos) << check;
    // Skips the seven characters of "fewest " and lets stoi stop after the number. The same count
    // is then used three times: for the lines printed, as the new budget and in the play log.
    const int fewest = std::stoi(check.substr(at + 7));
    EXPECT_EQ(std::count(check.begin(), check.end(), '\n'), fewest + 1) << "one line per move after the level's";
    // Each block needs one move to leave the board, so a count above the number of blocks means
    // that some moves are slides.
    EXPECT_GT(fewest, static_cast<int>(level["blocks"].size()));

    level["totalMoveCount"] = fewest;
    Write("levels/l0.json", level.dump());
    // The level under test becomes the only ordinary one, so the first level the bot plays is sure
    // to be this one.
    Write("scenes/game.json", std::string(R"({"levels": ["l0.json"], "bossLevels": ["b0.json"], )") + kTuning + "}");
    ASSERT_EQ(Run({"play", "--scene", Scene(), "--data-dir", Data(), "--headless", "--bot", "--levels", "1"}), 0) << err.str();
    EXPECT_NE(out.str().find("passed in " + std::to_string(fewest) + " moves"), std::string::npos) << out.str();
}

TEST_F(CommandLine, LevelsNewSaysWhatItCouldNotMake) {
    const std::string made = (root / "levels" / "made.json").string();
    // A 2 x 2 x 2 area has eight cells and each block fills at least one, so a ninth block can
    // never be placed, whatever the seed. The message has to state how far the generator came.
    EXPECT_EQ(Run({"levels", "new", "--size", "2", "2", "2", "--blocks", "9", "--out", made}), 1);
    EXPECT_NE(err.str().find("could place only 8 of 9 blocks in a 2 x 2 x 2 area"), std::string::npos) << err.str();
    // Here four blocks would fit, but five to nine slides are asked of a flat 3 x 1 x 3 area. The
    // small number of tries keeps the failing search short, and the message repeats the limits
    // that were not met.
    EXPECT_EQ(Run({"levels", "new", "--size", "3", "1", "3", "--blocks", "4", "--slides", "5", "9", "--tries", "5", "--out", made}), 1);
    EXPECT_NE(err.str().find("no level of 4 blocks with 5 to 9 slides"), std::string::npos) << err.str();
    EXPECT_FALSE(fs::exists(made)) << "nothing written";
}
