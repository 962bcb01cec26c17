// Files that never lose data: the analytics file never holds a torn line of its own making and
// starts fresh after one left by a crash; the data folder is checked and locked at start.
#include "engine/services/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "engine/core/build_info.h"
#include "engine/core/engine.h"
#include "engine/services/analytics_client.h"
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
    // The earlier fields stay as they were, keys in alphabetical order.
    std::string first = Read(run2.path()).substr(0, Read(run2.path()).find('\n'));
    EXPECT_NE(first.find(R"("call":"level_started","id":)"), std::string::npos) << first;
    EXPECT_NE(first.find(R"(,"level":3,"session":")" + lines[0].session + R"(","t":)"), std::string::npos) << first;
}

TEST_F(DataFiles, AnalyticsLinesCarryTheirIdTheInstallAndTheBuild) {
    std::string install;
    {
        engine::FileAnalyticsClient run1(dir.string());
        install = run1.install();
        run1.SetLevelFacts([](engine::AnalyticsCall, int& moves, int& fewest) {
            moves = 7;
            fewest = 5;
            return true;
        });
        run1.LevelStarted(1);
        run1.LevelCompleted(1);
    }
    engine::FileAnalyticsClient run2(dir.string());
    run2.LevelFailed(2);
    std::vector<engine::AnalyticsLine> lines = engine::ReadAnalyticsFile(run2.path());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(std::regex_match(install, std::regex("[0-9a-f]{32}"))) << install;
    EXPECT_EQ(run2.install(), install) << "one install id for every run on the data folder";
    EXPECT_EQ(lines[0].id, lines[0].session + "-1");
    EXPECT_EQ(lines[1].id, lines[0].session + "-2");
    EXPECT_EQ(lines[2].id, run2.session() + "-1");
    for (const auto& l : lines) {
        EXPECT_EQ(l.install, install);
        EXPECT_EQ(l.build, engine::BuildId());
    }
    // Only a level's end asks the game for its moves; a client without the question sends none.
    EXPECT_EQ(lines[0].record.moves, -1);
    EXPECT_EQ(lines[1].record.moves, 7);
    EXPECT_EQ(lines[1].record.fewest, 5);
    EXPECT_EQ(lines[2].record.moves, -1);
}

TEST_F(DataFiles, AnAnalyticsFileThatIsASymbolicLinkIsNeverFollowed) {
    std::ofstream(dir / "elsewhere") << "keep\n";
    struct Case {
        const char* target;
        bool exists;
    };
    for (const Case& c : {Case{"elsewhere", true}, Case{"missing", false}}) {
        fs::remove(dir / "analytics.jsonl");
        fs::create_symlink(dir / c.target, dir / "analytics.jsonl");
        engine::FileAnalyticsClient client(dir.string());
        EXPECT_NE(client.Problem().find("is a symbolic link"), std::string::npos) << client.Problem();
        client.LevelStarted(1);
        EXPECT_NE(client.lastError().find("symbolic link"), std::string::npos) << client.lastError();
        if (c.exists) EXPECT_EQ(Read(dir / c.target), "keep\n");
        else EXPECT_FALSE(fs::exists(dir / c.target)) << "the target of a dangling link was made";
    }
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
    EXPECT_NE(text.find("{\"call\":\"level_s\n{\"build\":"), std::string::npos) << text;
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

}  // namespace
