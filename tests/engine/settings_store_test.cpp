// The settings store: in memory and in `<data dir>/settings.json`, replaced atomically on every
// write; a damaged file is reported once, read as empty and kept under a name of its own
// (settings.json.damaged, .damaged.2, ...); a full disk leaves the old file.
#include "engine/services/settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "tests/support/full_disk.h"
#include "tests/support/read_text.h"

namespace {

namespace fs = std::filesystem;
using engine::Engine;
using engine::FileSettingsStore;
using engine::LogLevel;
using engine::MemorySettingsStore;
using engine::SettingsStore;

std::string ReadFile(const fs::path& p) { return kbtest::ReadText(p); }
// Binary mode keeps the bytes exactly as given and trunc drops the earlier content, so a test
// controls the whole file. The stream closes when the function returns, which puts the text on
// disk before a store opens the path.
void WriteFile(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// ---- the store's contract (memory) ---------------------------------------------------------------

TEST(SettingsStoreTest, ReadsGiveTheDefaultForAbsentKeysAndForTheOtherKindOfValue) {
    MemorySettingsStore s;
    EXPECT_EQ(s.GetInt("LevelKey"), 0);
    EXPECT_EQ(s.GetInt("LevelKey", -1), -1);
    EXPECT_EQ(s.GetString("LevelListKey", "none"), "none");
    s.SetInt("LevelKey", 4);
    s.SetString("LevelListKey", "2,0,1");
    EXPECT_EQ(s.GetInt("LevelKey", -1), 4);
    EXPECT_EQ(s.GetString("LevelListKey"), "2,0,1");
    // The key holds the integer 4, and the read does not turn it into "4": a value of the other
    // kind counts as absent, so the caller's default comes back. The next line shows the same for
    // a text read as an integer.
    EXPECT_EQ(s.GetString("LevelKey", "text default"), "text default");
    EXPECT_EQ(s.GetInt("LevelListKey", 9), 9);
    // Writing the other kind replaces the integer instead of keeping one value per kind side by
    // side. If the 4 survived next to the text, the GetInt below would still find it.
    s.SetString("LevelKey", "now a text");
    EXPECT_EQ(s.GetInt("LevelKey", 9), 9) << "a key holds one value, of the kind last written";
}

TEST(SettingsStoreTest, DeleteKeyAndDeleteAllRemoveValuesAndTellTheListener) {
    MemorySettingsStore s;
    std::vector<std::string> heard;
    // The listener gets the new value after a write and an empty optional after a removal, which
    // this lambda turns into "=set" and "=gone".
    s.SetListener(
        [&](const std::string& key, const std::optional<SettingsStore::Value>& v) { heard.push_back(key + (v ? "=set" : "=gone")); });
    s.SetInt("Sounds", 1);
    s.SetInt("Vibrations", 0);
    EXPECT_TRUE(s.HasKey("Sounds"));
    s.DeleteKey("Sounds");
    s.DeleteKey("Sounds");  // already gone: nothing to tell
    EXPECT_FALSE(s.HasKey("Sounds"));
    EXPECT_EQ(s.GetInt("Sounds", 1), 1);
    // Vibrations is still stored here, yet the listener hears one call with an empty key, not one
    // call for each removed key. That is the last entry, "=gone", in the list below.
    s.DeleteAll();
    EXPECT_TRUE(s.values().empty());
    EXPECT_EQ(heard, (std::vector<std::string>{"Sounds=set", "Vibrations=set", "Sounds=gone", "=gone"}));
}

TEST(SettingsStoreTest, SetIntsWritesSeveralValuesInOneWrite) {
    // The base class calls Persist after it has changed its values, so overriding it with a
    // counter shows how many times a real store would write its file.
    struct Counting : SettingsStore {
        int writes = 0;
        void Persist() override { ++writes; }
    } s;
    std::vector<std::string> heard;
    // The text is built by reading the store back inside the callback, so it records what the
    // store held when the listener was called, not just which key was named.
    s.SetListener([&](const std::string& key, const std::optional<SettingsStore::Value>&) {
        heard.push_back(key + "=" + std::to_string(s.GetInt(key)) + " money " + std::to_string(s.GetInt("MoneyCountKey")));
    });
    s.SetInt("MoneyCountKey", 5);
    // MoneyCountKey is 5 before this call and comes second in the batch. If the listener were told
    // as each value went in, it would hear LevelKey with money 5; hearing money 9 proves that both
    // values were in place first. The single SetInt and this batch make the two writes counted
    // below.
    s.SetInts({{"LevelKey", 3}, {"MoneyCountKey", 9}});
    EXPECT_EQ(s.writes, 2);
    EXPECT_EQ(s.GetInt("LevelKey"), 3);
    // The listener hears each key once the whole write is done.
    EXPECT_EQ(heard, (std::vector<std::string>{"MoneyCountKey=5 money 5", "LevelKey=3 money 9", "MoneyCountKey=9 money 9"}));
}

TEST(SettingsStoreTest, TheFacadeUsesTheCurrentEnginesStore) {
    // Constructing an engine makes it the current one, which is how the static Settings calls
    // below reach its store without being handed the engine.
    Engine e;
    engine::Settings::SetInt("MoneyCountKey", 250);
    EXPECT_EQ(e.settings().GetInt("MoneyCountKey"), 250);
    EXPECT_TRUE(engine::Settings::HasKey("MoneyCountKey"));
    engine::Settings::DeleteAll();
    EXPECT_FALSE(e.settings().HasKey("MoneyCountKey"));
}

// ---- the file --------------------------------------------------------------------------------------

class FileSettingsTest : public ::testing::Test {
protected:
    // Gives each test a directory of its own, named after the process, the suite and the test, so
    // test processes running side by side do not touch each other's files. Names of parameterised
    // tests contain slashes, which would nest folders, so characters other than letters and digits
    // become underscores. The directory is removed before it is made because an earlier run may
    // have left one with the same name.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string leaf = "kb_settings_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name();
        for (char& c : leaf)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        dir = fs::temp_directory_path() / leaf;
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / "settings.json";
    }
    void TearDown() override {
        // With an error_code, remove_all reports a failure there instead of throwing, so a cleanup
        // problem does not fail a test whose checks have passed.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Lists the names directly inside the test's directory. A directory iterator gives them in no
    // particular order, so they are sorted to let tests compare against an exact list.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(dir)) out.push_back(entry.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    Engine e;  // receives the store's console messages
    fs::path dir, file;
};

TEST_F(FileSettingsTest, ValuesWrittenAreReadBackByTheNextRun) {
    {
        // The inner block ends this store before the next one opens the folder, so what is read
        // back below can only have come from the file.
        FileSettingsStore s(dir.string());
        EXPECT_TRUE(s.loadError().empty()) << "no file yet is not an error";
        s.SetInt("LevelKey", 12);
        // The lowest 32-bit integer is written as a subtraction because 2147483648 does not fit an
        // int, so negating that literal would give a wider type.
        s.SetInt("Negative", -2147483647 - 1);
        s.SetString("LevelListKey", "3,1,2");
        s.SetString("Odd", "quote \" backslash \\ newline \n ümlaut");
    }
    FileSettingsStore again(dir.string());
    EXPECT_TRUE(again.loadError().empty());
    EXPECT_EQ(again.GetInt("LevelKey"), 12);
    EXPECT_EQ(again.GetInt("Negative"), -2147483647 - 1);
    EXPECT_EQ(again.GetString("LevelListKey"), "3,1,2");
    EXPECT_EQ(again.GetString("Odd"), "quote \" backslash \\ newline \n ümlaut");

    // Parsing the file with the JSON library checks the format itself. A round trip through the
    // store alone would also pass if integers were saved as strings and converted back.
    nlohmann::json j = nlohmann::json::parse(ReadFile(file));
    ASSERT_TRUE(j.is_object());
    EXPECT_TRUE(j["LevelKey"].is_number_integer()) << "integers are stored as numbers";
    EXPECT_TRUE(j["LevelListKey"].is_string()) << "texts as strings";
    EXPECT_EQ(e.log().Count(LogLevel::Warning), 0u);
}

TEST_F(FileSettingsTest, TheDataDirectoryIsMadeOnTheFirstWrite) {
    // Two levels are missing, so the first write has to make the parent folder as well as the last
    // one.
    fs::path nested = dir / "a" / "b";
    FileSettingsStore s(nested.string());
    EXPECT_FALSE(fs::exists(nested)) << "reading makes nothing";
    s.SetInt("Sounds", 1);
    EXPECT_TRUE(fs::exists(nested / "settings.json"));
}

TEST_F(FileSettingsTest, EveryWriteReplacesTheFileAsAWholeAndLeavesNoTemporaryFile) {
    FileSettingsStore s(dir.string());
    s.SetInt("LevelKey", 1);
    std::string before = ReadFile(file);
    // A hard link is a second name for the same file. Rewriting settings.json in place would
    // change the bytes seen through both names, while putting a new file under the old name leaves
    // the link with the old bytes.
    fs::create_hard_link(file, dir / "reader-view");  // someone holding the old file
    s.SetInt("LevelKey", 2);
    EXPECT_EQ(ReadFile(dir / "reader-view"), before) << "the old file was replaced, never rewritten in place";
    // A fresh store reads the folder again, so this checks the saved value and not the one that s
    // holds in memory.
    EXPECT_EQ(FileSettingsStore(dir.string()).GetInt("LevelKey"), 2);
    EXPECT_EQ(Leftovers(), (std::vector<std::string>{"reader-view", "settings.json"}));
}

TEST_F(FileSettingsTest, ATemporaryFileLeftByACrashChangesNothing) {
    WriteFile(file, R"({"LevelKey":5})");
    // Left by ended writers (no process has the pid 999999999); this process's own name pattern
    // is told apart from them by its pid.
    WriteFile(dir / "settings.json.tmp", R"({"LevelKey":99, "half-writ)");
    WriteFile(dir / "settings.json.tmp-999999999-3", R"({"LevelKey":98)");
    FileSettingsStore s(dir.string());
    EXPECT_EQ(s.GetInt("LevelKey"), 5);
    // By the end of this save both stale temporary files are gone. The value 5 loaded at the start
    // is written out again together with the new key, which the last check of the test confirms.
    s.SetInt("MoneyCountKey", 10);
    EXPECT_EQ(Leftovers(), std::vector<std::string>{"settings.json"});
    EXPECT_EQ(FileSettingsStore(dir.string()).GetInt("LevelKey"), 5);
}

TEST_F(FileSettingsTest, TwoWritersOnOneFolderNeverShareATemporaryName) {
    // Another writer's temporary file, mid-write, is neither reused nor removed.
    const std::string other = "settings.json.tmp-" + std::to_string(::getppid()) + "-1";
    // The name carries the parent process's pid. That process is still running, so the file looks
    // like the work of a live writer, unlike the leftovers of ended ones in the test above.
    WriteFile(dir / other, "{");
    // Two processes saving at the same time: each write succeeds, the file is always whole.
    pid_t writers[2];
    // Each child saves 200 times and then leaves through _exit, so it does not return into the
    // test framework or run TearDown, which would delete the folder while the other child is still
    // writing. An exception becomes exit code 1, since a failure inside a child is otherwise
    // invisible to the parent.
    for (pid_t& pid : writers) {
        pid = ::fork();
        if (pid == 0) {
            try {
                FileSettingsStore s(dir.string());
                for (int i = 0; i < 200; ++i) s.SetInt("LevelKey", i);
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
    }
    // Both children must have ended before the folder is examined; otherwise a temporary file
    // still in use could appear in the listing, or the value could be an early one.
    for (pid_t pid : writers) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed";
    }
    // Each child writes 0 to 199 in order, so whichever of them saves last leaves 199.
    EXPECT_EQ(FileSettingsStore(dir.string()).GetInt("LevelKey"), 199);
    EXPECT_EQ(Leftovers(), (std::vector<std::string>{"settings.json", other}));
    EXPECT_EQ(ReadFile(dir / other), "{");
}

TEST_F(FileSettingsTest, AWriteThatFailsRaisesAnErrorAndLeavesTheOldFile) {
    // The old file is written before the limit applies, so it may be longer than 8 bytes. The new
    // text cannot fit: the quoted key "LevelKey" alone takes 10 bytes.
    WriteFile(file, R"({"LevelKey":5,"MoneyCountKey":120})");
    // A disk that is full once a file reaches 8 bytes.
    kbtest::ChildResult r = kbtest::WithFileSizeLimit(8, [&](std::string& note) {
        FileSettingsStore s(dir.string());
        try {
            s.SetInt("LevelKey", 6);
        } catch (const std::runtime_error& err) {
            // The lambda's return value arrives as r.code and the note as r.note. Code 1 therefore
            // means that the write threw as expected, and 0 that it claimed to succeed.
            note = err.what();
            return 1;
        }
        return 0;
    });
    EXPECT_EQ(r.code, 1) << "the failed write was reported as success";
    EXPECT_NE(r.note.find("settings.json"), std::string::npos) << r.note;
    EXPECT_NE(r.note.find("full"), std::string::npos) << r.note;
    EXPECT_EQ(ReadFile(file), R"({"LevelKey":5,"MoneyCountKey":120})");
    EXPECT_EQ(Leftovers(), std::vector<std::string>{"settings.json"}) << "no half-written temporary file";
}

// ---- damaged files ---------------------------------------------------------------------------------

struct DamageCase {
    // Becomes the last part of the test's name through the generator below, so it must be unique
    // in the list and made of letters, digits or underscores.
    const char* name;
    const char* text;
    const char* problem;  // part of the reported message
};

// The fixture already derives from Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class DamagedSettingsTest : public FileSettingsTest, public ::testing::WithParamInterface<DamageCase> {};

// The ranges the damage cases are read with: counts that must not be negative or huge.
const engine::SettingsRanges kCountRanges{{"LevelKey", {0, 999}}, {"MoneyCountKey", {0, 999}}};

TEST_P(DamagedSettingsTest, IsReportedOnceReadAsEmptyAndKeptBesideTheNewFile) {
    const DamageCase& c = GetParam();
    WriteFile(file, c.text);

    // The ranges cover LevelKey and MoneyCountKey. Sounds has none, so its cases fail because of
    // the kind of value they hold.
    FileSettingsStore s(dir.string(), kCountRanges);
    EXPECT_NE(s.loadError().find(c.problem), std::string::npos) << s.loadError();
    // One bad value discards the whole file. In the BelowItsRange case Sounds holds a valid 1, and
    // it is dropped along with the MoneyCountKey of -1.
    EXPECT_TRUE(s.values().empty()) << "read as empty";
    ASSERT_EQ(e.log().Count(LogLevel::Warning), 1u);
    const std::string& line = e.log().Entries().back().text;
    EXPECT_NE(line.find(file.string()), std::string::npos) << "names the file: " << line;
    EXPECT_NE(line.find(c.problem), std::string::npos) << "says what is wrong: " << line;
    EXPECT_EQ(ReadFile(file), c.text) << "reading changes nothing on disk";

    EXPECT_NE(line.find("settings.json.damaged"), std::string::npos) << "says where it is kept: " << line;
    // The first save moves the damaged bytes aside. The second one finds a good file and must not
    // repeat that, or the kept copy would hold the text with LevelKey 3 instead of the damaged
    // bytes.
    s.SetInt("LevelKey", 3);
    s.SetInt("LevelKey", 4);
    EXPECT_EQ(ReadFile(dir / "settings.json.damaged"), c.text) << "the damaged bytes are kept";
    EXPECT_EQ(e.log().Count(LogLevel::Warning), 1u) << "reported once";

    FileSettingsStore next(dir.string(), kCountRanges);
    EXPECT_TRUE(next.loadError().empty());
    EXPECT_EQ(next.GetInt("LevelKey"), 4);
    EXPECT_EQ(next.values().size(), 1u);
    EXPECT_EQ(e.log().Count(LogLevel::Warning), 1u);
}

// The 32-bit cases would pass unnoticed if the number were simply cut to an int: 4294967296 would
// become 0, and 18446744073709551615 would become -1. AboveItsRange holds the largest int, which
// is valid as a number and fails only on the range 0 to 999.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedSettingsTest,
    ::testing::Values(DamageCase{"Empty", "", "not valid JSON"}, DamageCase{"CutShort", R"({"LevelKey": 3, "Mon)", "not valid JSON"},
                      DamageCase{"NotJson", "LevelKey=3", "not valid JSON"}, DamageCase{"Array", "[1, 2]", "not a JSON object"},
                      DamageCase{"Fraction", R"({"LevelKey": 1.5})", "\"LevelKey\""},
                      DamageCase{"Boolean", R"({"Sounds": true})", "\"Sounds\""}, DamageCase{"Null", R"({"Sounds": null})", "\"Sounds\""},
                      DamageCase{"Nested", R"({"Sounds": {"on": 1}})", "\"Sounds\""},
                      DamageCase{"TooLarge", R"({"MoneyCountKey": 4294967296})", "32-bit"},
                      DamageCase{"TooLargeUnsigned", R"({"MoneyCountKey": 18446744073709551615})", "32-bit"},
                      DamageCase{"TooSmall", R"({"MoneyCountKey": -2147483649})", "32-bit"},
                      DamageCase{"AboveItsRange", R"({"LevelKey": 2147483647})", "\"LevelKey\" holds 2147483647, outside 0 to 999"},
                      DamageCase{"BelowItsRange", R"({"Sounds": 1, "MoneyCountKey": -1})", "\"MoneyCountKey\" holds -1, outside 0 to 999"}),
    [](const ::testing::TestParamInfo<DamageCase>& i) { return std::string(i.param.name); });

TEST_F(FileSettingsTest, EveryDamagedCopyIsKeptUnderANameOfItsOwn) {
    // A folder with something in it cannot be replaced by renaming a file over it, so the first
    // copy has to move on to the name ending in .2.
    fs::create_directories(dir / "settings.json.damaged" / "occupied");  // a name already taken
    const char* damages[] = {"{ first", "{ second", "[ third"};
    for (const char* text : damages) {
        WriteFile(file, text);
        FileSettingsStore s(dir.string());
        // Opening a damaged file changes nothing on disk; this write is what moves it aside. Each
        // round then leaves a good settings.json, which the next round overwrites with new damage,
        // so the copies take .2, .3 and .4 in turn.
        s.SetInt("LevelKey", 1);
    }
    EXPECT_TRUE(fs::exists(dir / "settings.json.damaged" / "occupied")) << "nothing lost silently";
    EXPECT_EQ(ReadFile(dir / "settings.json.damaged.2"), "{ first");
    EXPECT_EQ(ReadFile(dir / "settings.json.damaged.3"), "{ second");
    EXPECT_EQ(ReadFile(dir / "settings.json.damaged.4"), "[ third");
    EXPECT_NE(e.log().Entries().back().text.find("settings.json.damaged.4"), std::string::npos)
        << "the message names the copy: " << e.log().Entries().back().text;
}

TEST_F(FileSettingsTest, OnlyARegularFileOfBoundedSizeIsRead) {
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* problem;
        bool refused;  // nothing may replace it
    };
    // A fifo with no writer would block a plain open for reading, and /dev/zero has no end, so the
    // kind of file must be checked before reading. The huge file is one byte over the limit; being
    // a regular file it may be set aside and replaced, which is why its refused flag is false.
    const Case cases[] = {
        {"folder", [&] { fs::create_directories(file / "inside"); }, "is a folder", true},
        {"fifo", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); }, "not a regular file", true},
        {"device", [&] { fs::create_symlink("/dev/zero", file); }, "not a regular file", true},
        {"huge", [&] { WriteFile(file, std::string(engine::kMaxSettingsFileBytes + 1, ' ')); }, "more than", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the folder also removes what the previous case made. For the device case this
        // deletes the symbolic link itself and does not follow it.
        fs::remove_all(dir);
        fs::create_directories(dir);
        c.make();
        FileSettingsStore s(dir.string());  // returns at once: no hang, no endless read
        EXPECT_NE(s.loadError().find(c.problem), std::string::npos) << s.loadError();
        EXPECT_EQ(s.refused(), c.refused);
        EXPECT_TRUE(s.values().empty());
        if (c.refused) {
            EXPECT_THROW(s.SetInt("LevelKey", 1), std::runtime_error);
            // symlink_status looks at the link and not at what it points to, so the device case
            // checks that the link itself is still in place after the refused write.
            EXPECT_TRUE(fs::exists(fs::symlink_status(file)));
        }
    }
}

}  // namespace
