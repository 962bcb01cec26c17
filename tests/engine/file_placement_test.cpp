// Putting a saved file in place: its data is flushed to the disk before the rename, a failed
// flush or rename is an error that leaves the old file and no temporary one, and a damaged
// settings file that cannot be moved aside is never written over. The flush and rename calls
// are swapped for recording ones that can fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/engine.h"
#include "engine/services/files.h"
#include "engine/services/settings_store.h"

namespace {

namespace fs = std::filesystem;

// What the recording calls saw, and which call fails (with EIO) when asked.
struct Recorder {
    std::vector<std::string> calls;  // "fsync file", "fsync folder", "rename <to's name>"
    std::string failFsync;           // "file" or "folder"
    std::string failRenameTo;        // a suffix of the rename's target
};
Recorder* recorder = nullptr;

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
    if (!fail.empty() && target.size() >= fail.size() && target.compare(target.size() - fail.size(), fail.size(), fail) == 0) {
        errno = EIO;
        return -1;
    }
    return ::rename(from, to);
}

class FilePlacement : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("kb_placement_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        saved = engine::PlacementCalls();
        recorder = &rec;
        engine::PlacementCalls() = {RecordingFsync, RecordingRename};
    }
    void TearDown() override {
        engine::PlacementCalls() = saved;
        recorder = nullptr;
        fs::remove_all(dir);
    }
    std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::vector<std::string> Files() {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(dir)) out.push_back(entry.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

    engine::Engine e;  // receives the store's console messages
    engine::FilePlacementCalls saved{};
    Recorder rec;
    fs::path dir;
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
            EXPECT_EQ(rec.calls, (std::vector<std::string>{"fsync file", "rename settings.json", "fsync folder"}));
        } else {
            EXPECT_NE(error.find(c.message), std::string::npos) << "reported, not taken for a good save: " << error;
            EXPECT_NE(error.find("the old file is unchanged"), std::string::npos) << error;
            EXPECT_EQ(Read(file), "old");
        }
        ASSERT_FALSE(rec.calls.empty());
        EXPECT_EQ(rec.calls.front(), "fsync file") << "the data is flushed before anything is renamed";
        EXPECT_EQ(Files(), std::vector<std::string>{"settings.json"}) << "no temporary file is left";
    }
}

TEST_F(FilePlacement, ADamagedSettingsFileThatCannotBeMovedAsideIsNeverWrittenOver) {
    const fs::path file = dir / "settings.json";
    Write(file, "{ damaged");
    rec.failRenameTo = ".damaged";
    engine::FileSettingsStore store(dir.string());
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
    EXPECT_EQ(Read(file), R"({"LevelKey":3})");
}

}  // namespace
