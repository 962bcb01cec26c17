// Files that never lose data: the analytics file never holds a torn line of its own making and
// starts fresh after one left by a crash; the data folder is checked and locked at start.
#include "engine/services/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <regex>
#include <sstream>

#include "engine/core/engine.h"
#include "engine/services/analytics_client.h"
#include "engine/services/settings_store.h"
#include "tests/support/full_disk.h"

namespace {

namespace fs = std::filesystem;

class DataFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("kb_files_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    engine::Engine e;
    fs::path dir;
};

TEST_F(DataFiles, AnalyticsLinesCarryWallClockTimeAndOneSessionPerRun) {
    {
        engine::FileAnalyticsClient run1(dir.string());
        run1.LevelStarted(3);
        run1.Event("XXXChallengeStart", 3);
    }
    engine::FileAnalyticsClient run2(dir.string());
    run2.LevelCompleted(3);
    std::vector<engine::AnalyticsLine> lines = engine::ReadAnalyticsFile(run2.path());
    ASSERT_EQ(lines.size(), 3u);
    const std::regex iso(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z)");
    for (const auto& l : lines) EXPECT_TRUE(std::regex_match(l.wallTime, iso)) << l.wallTime;
    EXPECT_EQ(lines[0].session, lines[1].session);
    EXPECT_NE(lines[1].session, lines[2].session);
    EXPECT_EQ(lines[2].session, run2.session());
    EXPECT_EQ(lines[1].record.name, "XXXChallengeStart");
    // The earlier fields stay as they were.
    std::string first = Read(run2.path()).substr(0, Read(run2.path()).find('\n'));
    EXPECT_EQ(first.rfind(R"({"call":"level_started","level":3,"session":)", 0), 0u) << first;
}

TEST_F(DataFiles, AnalyticsLinesAreWrittenWholeOrNotAtAll) {
    engine::FileAnalyticsClient client(dir.string());
    client.LevelStarted(1);
    const std::string before = Read(client.path());
    // The disk fills up in the middle of the next line: nothing of it stays.
    kbtest::ChildResult r = kbtest::WithFileSizeLimit(before.size() + 20, [&](std::string& note) {
        client.LevelCompleted(1);
        note = client.lastError();
        return 0;
    });
    EXPECT_NE(r.note, "") << "the short write was not noticed";
    EXPECT_EQ(Read(client.path()), before);

    // A line torn by a crash is left alone; the next line starts on a fresh line, and a reader
    // skips the torn one.
    std::ofstream(client.path(), std::ios::app | std::ios::binary) << R"({"call":"level_s)";
    client.LevelStarted(2);
    std::string text = Read(client.path());
    EXPECT_NE(text.find("{\"call\":\"level_s\n{\"call\":\"level_started\",\"level\":2"), std::string::npos) << text;
    std::vector<engine::AnalyticsLine> lines = engine::ReadAnalyticsFile(client.path());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].record.level, 2);
    std::ofstream(client.path(), std::ios::app | std::ios::binary) << R"({"call":"level_completed","lev)";
    EXPECT_EQ(engine::ReadAnalyticsFile(client.path()).size(), 2u) << "a torn last line is skipped";
}

TEST_F(DataFiles, AnAnalyticsFileThatIsAFolderIsSaidOnceAtStart) {
    fs::create_directories(dir / "analytics.jsonl");
    engine::FileAnalyticsClient client(dir.string());
    EXPECT_NE(client.Problem().find("is a folder"), std::string::npos) << client.Problem();
    client.LevelStarted(1);
    client.LevelStarted(2);
    EXPECT_FALSE(e.log().Contains("nalytics")) << "the caller says it, once, at start";
}

TEST_F(DataFiles, ADataFolderIsCheckedAndHeldByOneGame) {
    std::string problem;
    engine::DataFolder first;
    ASSERT_EQ(first.Open((dir / "data").string(), problem), engine::DataFolder::Status::Ready) << problem;
    engine::DataFolder second;
    EXPECT_EQ(second.Open((dir / "data").string(), problem), engine::DataFolder::Status::InUse);
    EXPECT_NE(problem.find("in use"), std::string::npos) << problem;

    std::ofstream(dir / "file") << "x";
    const std::pair<fs::path, const char*> unusable[] = {{dir / "file", "not a folder"}, {dir / "file" / "below", "cannot create"}};
    for (const auto& [path, message] : unusable) {
        engine::DataFolder f;
        problem.clear();
        EXPECT_EQ(f.Open(path.string(), problem), engine::DataFolder::Status::Unusable) << path;
        EXPECT_NE(problem.find(message), std::string::npos) << problem;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "data"), fs::directory_iterator{}), 0) << "the check leaves no file";
}

TEST_F(DataFiles, ASaveIntoADataFolderDeletedOrReplacedWhileTheGameRunsIsRefused) {
    const fs::path data = dir / "data";
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"deleted", [&] { fs::remove_all(data); }},
        {"deleted and made again by another game",
         [&] {
             fs::remove_all(data);
             fs::create_directories(data);
             std::ofstream(data / "settings.json") << R"({"LevelKey":30})";
         }},
        {"moved away, another in its place",
         [&] {
             fs::rename(data, dir / "moved");
             fs::create_directories(data);
             std::ofstream(data / "settings.json") << R"({"LevelKey":30})";
         }},
    };
    for (const auto& [name, change] : cases) {
        SCOPED_TRACE(name);
        fs::remove_all(data);
        fs::remove_all(dir / "moved");
        std::string problem;
        engine::DataFolder folder;
        ASSERT_EQ(folder.Open(data.string(), problem), engine::DataFolder::Status::Ready) << problem;
        engine::FileSettingsStore store(data.string(), {}, &folder);
        store.SetInt("LevelKey", 83);
        change();
        const bool hadSettings = fs::exists(data / "settings.json");
        try {
            store.SetInt("LevelKey", 84);
            ADD_FAILURE() << "saved into a folder the game no longer holds";
        } catch (const std::runtime_error& ex) {
            EXPECT_NE(std::string(ex.what()).find("was deleted or replaced while the game ran"), std::string::npos) << ex.what();
        }
        EXPECT_EQ(fs::exists(data), hadSettings) << "a deleted folder is not made again";
        if (hadSettings) {
            EXPECT_EQ(Read(data / "settings.json"), R"({"LevelKey":30})") << "the other game's progress stays";
        }
        if (fs::exists(dir / "moved")) {
            EXPECT_EQ(Read(dir / "moved" / "settings.json"), R"({"LevelKey":83})");
        }
    }
}

TEST_F(DataFiles, AFailedReplaceSaysWhatStayedAtTheTarget) {
    const fs::path target = dir / "settings.json";
    fs::create_directories(target / "inside");
    try {
        engine::WriteFileAtomically(target.string(), "{}");
        ADD_FAILURE() << "a folder was replaced";
    } catch (const std::runtime_error& ex) {
        const std::string message = ex.what();
        EXPECT_NE(message.find("it is a folder, not a file, so nothing was saved"), std::string::npos) << message;
        EXPECT_EQ(message.find("the old file is unchanged"), std::string::npos) << "there is no old file: " << message;
    }
    EXPECT_TRUE(fs::exists(target / "inside"));
}

}  // namespace
