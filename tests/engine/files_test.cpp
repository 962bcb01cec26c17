// Files that never lose data: the analytics file never holds a torn line of its own making and
// starts fresh after one left by a crash; the data folder is checked and locked at start, and
// a save into a folder that is no longer the one locked is refused; a saved file reaches the
// disk before it is put in place.
#include "engine/services/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/build_info.h"
#include "engine/core/engine.h"
#include "engine/services/analytics_client.h"
#include "engine/services/settings_store.h"
#include "tests/support/full_disk.h"
#include "tests/support/read_text.h"

namespace {

namespace fs = std::filesystem;

// Runs the analytics client, the data folder lock, the settings store and the atomic file write
// against real files, and judges them by what is left on disk as well as by the errors they
// report. The fixture gives a test an empty folder and deletes it afterwards, so two clients or
// stores in one test share state only through the files there. The placement tests build on the
// same fixture and also replace the flush and rename calls behind PlacementCalls(). Those
// replacements reach the running test's Recorder through one global pointer, so the calls must be
// swapped in after the folder is made and put back before it is removed.
class DataFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep test programs running at the same time, and the
        // tests of one program, out of each other's folders.
        dir = fs::temp_directory_path() /
              ("kb_files_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that crashed under the same process id could have left files here, and leftovers
        // would upset the line counts and folder listings the tests expect.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Read(const fs::path& p) { return kbtest::ReadText(p); }
    engine::Engine e;
    fs::path dir;
};

TEST_F(DataFiles, AnalyticsLinesCarryWallClockTimeAndOneSessionPerRun) {
    {
        // The block ends the first run before the second client opens the same file, as a restart
        // of the game would.
        engine::FileAnalyticsClient run1(dir.string());
        run1.LevelStarted(3);
        run1.Event("XXXChallengeStart", 3);
    }
    engine::FileAnalyticsClient run2(dir.string());
    run2.LevelCompleted(3);
    std::vector<engine::AnalyticsLine> lines = engine::ReadAnalyticsFile(run2.path());
    ASSERT_EQ(lines.size(), 3u);
    // The whole string must fit: exactly three decimals and a closing Z, so a time with an offset
    // such as +02:00 fails.
    const std::regex iso(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z)");
    for (const auto& l : lines) EXPECT_TRUE(std::regex_match(l.wallTime, iso)) << l.wallTime;
    EXPECT_EQ(lines[0].session, lines[1].session);
    EXPECT_NE(lines[1].session, lines[2].session);
    EXPECT_EQ(lines[2].session, run2.session());
    EXPECT_EQ(lines[1].record.name, "XXXChallengeStart");
    // The earlier fields stay as they were, keys in alphabetical order.
    std::string first = Read(run2.path()).substr(0, Read(run2.path()).find('\n'));
    // Searched as raw text, not parsed, so a space after a colon or a new key slipped in between
    // these also fails the test.
    EXPECT_NE(first.find(R"("call":"level_started","id":)"), std::string::npos) << first;
    EXPECT_NE(first.find(R"(,"level":3,"session":")" + lines[0].session + R"(","t":)"), std::string::npos) << first;
}

TEST_F(DataFiles, AnalyticsLinesCarryTheirIdTheInstallAndTheBuild) {
    std::string install;
    {
        engine::FileAnalyticsClient run1(dir.string());
        install = run1.install();
        // Set on run1 only: its callback fills in both numbers and returns true, so run2's line
        // shows what is written when nobody can be asked.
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
    // An id is the session, a dash and a count starting at 1 in each client. Run1 writes -1 and
    // -2; run2 starts again at -1 and stays distinct because its session differs.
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
    // The existing target shows that nothing is appended through the link; the missing one shows
    // that opening the link does not create a file at its far end.
    for (const Case& c : {Case{"elsewhere", true}, Case{"missing", false}}) {
        // Removes the link itself, not what it points to, and does nothing on the first pass.
        // Without it the second create_symlink would fail because the name is taken.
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
        // The limit leaves 20 bytes beyond what the file holds, less than one record needs, so the
        // write stops part way. The error text comes back to the test through note.
        client.LevelCompleted(1);
        note = client.lastError();
        return 0;
    });
    EXPECT_NE(r.note, "") << "the short write was not noticed";
    // Byte for byte the same, so even the 20 bytes that had room must not remain.
    EXPECT_EQ(Read(client.path()), before);

    // A line torn by a crash is left alone; the next line starts on a fresh line, and a reader
    // skips the torn one.
    std::ofstream(client.path(), std::ios::app | std::ios::binary) << R"({"call":"level_s)";
    // The torn text has no newline at its end. A plain append would glue this record to it and
    // make the good record unreadable too.
    client.LevelStarted(2);
    std::string text = Read(client.path());
    EXPECT_NE(text.find("{\"call\":\"level_s\n{\"build\":"), std::string::npos) << text;
    std::vector<engine::AnalyticsLine> lines = engine::ReadAnalyticsFile(client.path());
    // The whole lines for levels 1 and 2; the torn text between them does not count.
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
    // The first letter is left off so that both "Analytics" and "analytics" would be found.
    EXPECT_FALSE(e.log().Contains("nalytics")) << "the caller says it, once, at start";
}

TEST_F(DataFiles, ADataFolderIsCheckedAndHeldByOneGame) {
    std::string problem;
    // Stays open to the end of the test, so the folder is still held when the second open and the
    // final count of its entries run.
    engine::DataFolder first;
    ASSERT_EQ(first.Open((dir / "data").string(), problem), engine::DataFolder::Status::Ready) << problem;
    engine::DataFolder second;
    EXPECT_EQ(second.Open((dir / "data").string(), problem), engine::DataFolder::Status::InUse);
    EXPECT_NE(problem.find("in use"), std::string::npos) << problem;

    std::ofstream(dir / "file") << "x";
    // A path that is itself a file, and a path below a file, where no folder can be created. Each
    // must be told apart by its own message.
    const std::pair<fs::path, const char*> unusable[] = {{dir / "file", "not a folder"}, {dir / "file" / "below", "cannot create"}};
    for (const auto& [path, message] : unusable) {
        engine::DataFolder f;
        // Otherwise the text of an earlier failure could satisfy the search below.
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
        // The cases share these two paths, so what the previous case left must go before a new
        // folder is opened and locked.
        fs::remove_all(data);
        fs::remove_all(dir / "moved");
        std::string problem;
        engine::DataFolder folder;
        ASSERT_EQ(folder.Open(data.string(), problem), engine::DataFolder::Status::Ready) << problem;
        // The store keeps being used with this folder, so the folder is declared first and
        // destroyed last.
        engine::FileSettingsStore store(data.string(), {}, &folder);
        // Saved while the folder is still the locked one, so it must succeed; the moved folder is
        // later expected to hold this 83.
        store.SetInt("LevelKey", 83);
        change();
        // Taken after the change. It is false only for the plain deletion, where the refused save
        // must not bring the folder back; the other two cases have put a file with level 30 there.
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
        // Only the last case has this folder. It is the one that was locked, carried off by the
        // rename, and the refused 84 must not have reached it either.
        if (fs::exists(dir / "moved")) {
            EXPECT_EQ(Read(dir / "moved" / "settings.json"), R"({"LevelKey":83})");
        }
    }
}

TEST_F(DataFiles, AFailedReplaceSaysWhatStayedAtTheTarget) {
    const fs::path target = dir / "settings.json";
    // Something inside the folder makes its loss visible: the last check fails if the write
    // cleared the folder to make room.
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

// ---- putting a saved file in place --------------------------------------------------------------
// Its data is flushed to the disk before the rename, a failed flush or rename is an error that
// leaves the old file and no temporary one, and a damaged settings file that cannot be moved
// aside is never written over. The flush and rename calls are swapped for recording ones that
// can fail.

// What the recording calls saw, and which call fails (with EIO) when asked.
struct Recorder {
    std::vector<std::string> calls;  // "fsync file", "fsync folder", "rename <to's name>"
    // Empty matches neither kind, so no flush is made to fail.
    std::string failFsync;           // "file" or "folder"
    std::string failRenameTo;        // a suffix of the rename's target
};
// The replacement calls take only the parameters of fsync and rename, so they find the running
// test's Recorder here. It is null outside a placement test, and calling them then would crash.
Recorder* recorder = nullptr;

// A descriptor carries no name, so fstat tells the folder flush from the file flush; if fstat
// fails, it counts as a file. A chosen failure is still recorded, then returns -1 with errno set,
// as the real call reports one.
int RecordingFsync(int fd) {
    struct stat st {};
    const std::string what = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) ? "folder" : "file";
    recorder->calls.push_back("fsync " + what);
    if (recorder->failFsync == what) {
        errno = EIO;
        return -1;
    }
    return ::fsync(fd);
}

int RecordingRename(const char* from, const char* to) {
    const std::string target = to;
    recorder->calls.push_back("rename " + fs::path(target).filename().string());
    const std::string& fail = recorder->failRenameTo;
    // The suffix is matched against the whole path: ".damaged" stops a rename to
    // settings.json.damaged but lets one to settings.json through. The size check must come first,
    // since a suffix longer than the path would make the subtraction wrap around and compare
    // throw.
    if (!fail.empty() && target.size() >= fail.size() && target.compare(target.size() - fail.size(), fail.size(), fail) == 0) {
        errno = EIO;
        return -1;
    }
    return ::rename(from, to);
}

// The data folder's files with the placement calls swapped for recording ones.
class FilePlacement : public DataFiles {
protected:
    void SetUp() override {
        DataFiles::SetUp();
        // Must be read before the swap, or tear-down would put the recording calls back instead of
        // the real ones.
        saved = engine::PlacementCalls();
        recorder = &rec;
        engine::PlacementCalls() = {RecordingFsync, RecordingRename};
    }
    void TearDown() override {
        // Put back while rec still exists, so that no later save in this program runs through a
        // recorder that is gone.
        engine::PlacementCalls() = saved;
        recorder = nullptr;
        DataFiles::TearDown();
    }
    std::vector<std::string> Files() {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(dir)) out.push_back(entry.path().filename().string());
        // A directory iterator promises no order, so the names are sorted to make the list
        // comparable.
        std::sort(out.begin(), out.end());
        return out;
    }
    // The temporary stream closes at the end of the statement, so the text can be read back at
    // once. It does not pass through the recording calls and adds nothing to rec.calls.
    void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

    engine::FilePlacementCalls saved{};
    Recorder rec;
};

TEST_F(FilePlacement, TheDataIsOnTheDiskBeforeTheRenameAndEveryFailureLeavesTheOldFile) {
    struct Case {
        const char* name;
        const char* failFsync;
        const char* failRename;
        const char* message;  // empty: the write succeeds
    };
    const Case cases[] = {
        {"a good save", "", "", ""},
        {"the flush fails", "file", "", "cannot flush"},
        {"the rename fails", "", "settings.json", "cannot replace"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / "settings.json";
        Write(file, "old");
        // Clears the calls of the previous case and sets the new failure. The global pointer stays
        // valid because rec is assigned to, not replaced.
        rec = Recorder{{}, c.failFsync, c.failRename};
        std::string error;
        try {
            engine::WriteFileAtomically(file.string(), "new");
        } catch (const std::runtime_error& ex) {
            error = ex.what();
        }
        if (*c.message == 0) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(Read(file), "new");
            // The folder is flushed last because the rename changes the folder's entry, which
            // flushing the file alone does not bring to the disk.
            EXPECT_EQ(rec.calls, (std::vector<std::string>{"fsync file", "rename settings.json", "fsync folder"}));
        } else {
            EXPECT_NE(error.find(c.message), std::string::npos) << "reported, not taken for a good save: " << error;
            EXPECT_NE(error.find("the old file is unchanged"), std::string::npos) << error;
            EXPECT_EQ(Read(file), "old");
        }
        // Stops here when nothing was recorded, since front() on an empty vector is undefined.
        ASSERT_FALSE(rec.calls.empty());
        EXPECT_EQ(rec.calls.front(), "fsync file") << "the data is flushed before anything is renamed";
        EXPECT_EQ(Files(), std::vector<std::string>{"settings.json"}) << "no temporary file is left";
    }
}

TEST_F(FilePlacement, ADamagedSettingsFileThatCannotBeMovedAsideIsNeverWrittenOver) {
    const fs::path file = dir / "settings.json";
    Write(file, "{ damaged");
    // Ends the name the damaged file is moved to, but not settings.json, so only the move aside
    // fails.
    rec.failRenameTo = ".damaged";
    engine::FileSettingsStore store(dir.string());
    // Tried twice because a store that forgot the damage after the first error would take the
    // second write as a normal save and destroy the file.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        try {
            store.SetInt("LevelKey", 2);
            ADD_FAILURE() << "a write went on over the damaged file";
        } catch (const std::runtime_error& ex) {
            EXPECT_NE(std::string(ex.what()).find("cannot keep the damaged settings file"), std::string::npos) << ex.what();
        }
        EXPECT_EQ(Read(file), "{ damaged");
    }
    rec.failRenameTo.clear();  // the next write moves it aside, then saves
    store.SetInt("LevelKey", 3);
    EXPECT_EQ(Read(dir / "settings.json.damaged"), "{ damaged");
    // Only the last value is there: the two refused writes of 2 left nothing behind.
    EXPECT_EQ(Read(file), R"({"LevelKey":3})");
}

}  // namespace
