// DataController and its savers: initialisation rules, file paths and contents, the failure
// table, atomic replacement of the file, and errors carried back from the worker threads.
#include "toolkit/data/data_controller.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <thread>

#include "engine/core/engine.h"
#include "tests/toolkit/data/sample_data.h"
#include "tests/support/read_text.h"

namespace {

namespace fs = std::filesystem;
using engine::LogLevel;
using toolkit::DataController;
using toolkit::DataError;
using toolkit::SaveType;

// A data class that forgets Init() does not compile, and the first error says what to add:
//   error: static assertion failed: The data class has no Init(). Add `void Init() override {
//   /* first-run values */ }`: Load calls it on a new object when there is no save file yet ...

// Two data classes (the controllers are per engine, so each test starts with fresh ones).
template <int N>
struct Save : sample::SaveGame {
    // A static member of a template exists once per instantiation, so Save<1> and Save<2> count
    // their Init calls separately. It outlives the tests, which is why SetUp sets it back to zero.
    static inline int inits = 0;
    void Init() override {
        ++inits;
        sample::SaveGame::Init();
    }
    // Passes Save rather than the base as the template argument, because the returned table has to
    // be a DataFields<Save>.
    static toolkit::DataFields<Save> Fields() { return sample::SaveGameFields<Save>(); }
};

// Builds a fully populated object without calling Init, so tests can still expect `inits` to be 0
// after saving one. The assignment goes through a base reference; Save has no instance fields of
// its own, so that fills the whole object.
template <int N>
Save<N> Filled() {
    Save<N> s;
    static_cast<sample::SaveGame&>(s) = sample::FullSave();
    return s;
}

// Logged at Info level when a controller picks Json by itself. Tests count it to tell implicit
// initialisation from an explicit call to Initialize.
const char* kNotInitialized = "DataController is not initialized, initializing with Json save type";

// Gives each test a temporary data folder and an engine of its own. Controllers belong to an
// engine, so a fresh engine_ also means uninitialised controllers, with no state left over from
// the previous test.
class DataControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the generated name over the six X characters, so the pattern must be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/kb_data_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // Comes before the test body, so that every saver used there resolves its path inside the
        // temporary folder.
        engine_.application().persistentDataPath = dir_;
        Save<1>::inits = 0;
        Save<2>::inits = 0;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    bool Exists(const std::string& name) const { return fs::exists(Path(name)); }
    std::string Content(const std::string& name) const { return kbtest::ReadText(Path(name)); }
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the test goes on. Existing content is truncated.
    void Write(const std::string& name, const std::string& content) const { std::ofstream(Path(name), std::ios::binary) << content; }
    // The names in the data folder (to see that no temporary file is left behind).
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        // directory_iterator gives entries in no specified order; sorting lets tests compare the
        // result with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Counts log entries of the level whose text contains `part`. An entry adds 0 or 1, however
    // often the text occurs in it, so a test can prove that a failure was logged exactly once.
    std::size_t Lines(LogLevel level, const std::string& part) const {
        std::size_t n = 0;
        for (const auto& e : engine_.log().Entries()) n += e.level == level && e.text.find(part) != std::string::npos;
        return n;
    }
    // Puts a socket at the path: it exists, is not a folder, and cannot be opened as a file.
    void PlaceSocket(const std::string& name) {
        // bind creates the entry in the file system, and closing the descriptor does not remove
        // it. The socket therefore stays in the folder until TearDown deletes it.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // sun_path is a short fixed array. The copy stops one byte early and addr starts zeroed,
        // so the path stays terminated. A name such as /tmp/kb_data_XXXXXX/data.json takes 29
        // characters and fits.
        std::strncpy(addr.sun_path, Path(name).c_str(), sizeof addr.sun_path - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);
    }

    // mutable gives the const helper Lines() non-const access to the engine and its log.
    mutable engine::Engine engine_;
    std::string dir_;
};

// ---- initialisation ----

TEST_F(DataControllerTest, FirstLoadOnAFreshInstallCreatesTheJsonFileFromInit) {
    using T = Save<1>;
    auto& c = DataController<T>::Instance();
    EXPECT_FALSE(c.IsInitialized());
    EXPECT_EQ(c.DataSaver(), nullptr);
    // No saver has been chosen yet, so Load first initialises the controller with Json. It then
    // finds no file, fills a new object through Init and writes that object out before returning
    // it.
    const T loaded = c.Load();
    EXPECT_EQ(Lines(LogLevel::Info, kNotInitialized), 1u);
    EXPECT_EQ(T::inits, 1);
    T expected;
    expected.sample::SaveGame::Init();  // the base's values, without counting
    EXPECT_EQ(loaded, expected);
    EXPECT_EQ(Content("data.json"), toolkit::ToJsonText(loaded));
    EXPECT_EQ(Files(), std::vector<std::string>{"data.json"});
    // The second load reads the file and does not call Init again.
    EXPECT_EQ(c.Load(), expected);
    EXPECT_EQ(T::inits, 1);
    // Still one line after two loads: the implicit initialisation marks the controller as
    // initialised, so it is not repeated.
    EXPECT_EQ(Lines(LogLevel::Info, kNotInitialized), 1u);
}

// Uses an explicit Initialize and an existing file, so neither the implicit Json choice nor Init
// may come into play; the two zero counts at the end check that.
TEST_F(DataControllerTest, BinarySaveThenLoadGivesEqualFieldsFromDataBin) {
    using T = Save<1>;
    auto& c = DataController<T>::Instance();
    c.Initialize(SaveType::Binary);
    const T d = Filled<1>();
    c.Save(d);
    EXPECT_EQ(Files(), std::vector<std::string>{"data.bin"});
    EXPECT_EQ(Content("data.bin"), toolkit::ToBinaryRecord(d));
    EXPECT_EQ(c.Load(), d);
    EXPECT_EQ(T::inits, 0);
    EXPECT_EQ(Lines(LogLevel::Info, kNotInitialized), 0u);
}

TEST_F(DataControllerTest, InitializeOnlyChoosesOnce) {
    using T = Save<1>;
    auto& c = DataController<T>::Instance();
    c.Initialize(SaveType::Json);
    c.Initialize(SaveType::Json);
    EXPECT_EQ(Lines(LogLevel::Info, "DataController is already initialized."), 1u);
    // Asking for another type changes nothing either: the call logs the same line and the Json
    // saver stays, as the cast and the file name below confirm.
    c.Initialize(SaveType::Binary);
    EXPECT_EQ(Lines(LogLevel::Info, "DataController is already initialized."), 2u);
    EXPECT_NE(dynamic_cast<toolkit::JsonSaver<T>*>(c.DataSaver()), nullptr);
    c.Save(Filled<1>());
    EXPECT_EQ(Files(), std::vector<std::string>{"data.json"});
}

// ForceInitialize installs a saver but does not mark the controller as initialised. The next Save
// therefore still runs the implicit initialisation, which puts a Json saver in place of the forced
// Binary one, and the data lands in data.json.
TEST_F(DataControllerTest, ForceInitializeOnANeverInitializedControllerIsReplacedByJson) {
    using T = Save<1>;
    auto& c = DataController<T>::Instance();
    c.ForceInitialize(SaveType::Binary);
    EXPECT_FALSE(c.IsInitialized());
    EXPECT_NE(dynamic_cast<toolkit::BinarySaver<T>*>(c.DataSaver()), nullptr);
    const T d = Filled<1>();
    c.Save(d);
    EXPECT_EQ(Lines(LogLevel::Info, kNotInitialized), 1u);
    EXPECT_EQ(Files(), std::vector<std::string>{"data.json"});
    EXPECT_EQ(Content("data.json"), toolkit::ToJsonText(d));
}

TEST_F(DataControllerTest, ForceInitializeSwapsTheSaverOfAnInitializedController) {
    using T = Save<1>;
    auto& c = DataController<T>::Instance();
    c.Initialize(SaveType::Binary);
    // Here Initialize has already marked the controller, so no implicit initialisation follows and
    // the forced saver is the one that Save uses.
    c.ForceInitialize(SaveType::Json);
    c.Save(Filled<1>());
    EXPECT_EQ(Files(), std::vector<std::string>{"data.json"});
    EXPECT_TRUE(c.IsInitialized());
}

TEST_F(DataControllerTest, ASaveTypeOutsideTheEnumerationLeavesNoSaverAndOperationsFailClearly) {
    using T = Save<1>;
    auto& c = DataController<T>::Instance();
    // An unknown value still marks the controller as initialised, but with a null saver. The
    // operations below therefore do not fall back to Json; they throw.
    c.Initialize(static_cast<SaveType>(7));
    EXPECT_TRUE(c.IsInitialized());
    EXPECT_EQ(c.DataSaver(), nullptr);
    const char* text = "DataController has no saver. Initialize it with SaveType::Json or SaveType::Binary.";
    EXPECT_THROW(c.Save(Filled<1>()), DataError);
    EXPECT_THROW(c.Load(), DataError);
    EXPECT_THROW(c.Delete(), DataError);
    EXPECT_THROW(c.LoadConcurrent(), DataError);
    // One entry for each of the four calls above, the concurrent load included.
    EXPECT_EQ(Lines(LogLevel::Error, text), 4u);
    EXPECT_TRUE(Files().empty());
}

// ---- paths ----

TEST_F(DataControllerTest, SaversUseTheEditorPathInsideTheEditorAndTheDataFolderOtherwise) {
    using T = Save<1>;
    // Savers can be used directly, without a controller. Each works out both of its paths, and
    // GetPath picks one of them.
    toolkit::JsonSaver<T> json;
    toolkit::BinarySaver<T> binary;
    EXPECT_EQ(json.EditorSavePath(), "Assets/data.json");
    EXPECT_EQ(json.BuildSavePath(), dir_ + "/data.json");
    EXPECT_EQ(binary.EditorSavePath(), "Assets/data.bin");
    EXPECT_EQ(binary.BuildSavePath(), dir_ + "/data.bin");
    EXPECT_EQ(json.GetPath(), dir_ + "/data.json");

    // The editor path is relative, so the test moves the working directory into the temporary
    // folder to keep Assets there. The working directory belongs to the whole process and has to
    // be put back afterwards.
    const fs::path before = fs::current_path();
    // The folder must exist beforehand, since a save into a missing folder fails.
    fs::create_directory(Path("Assets"));
    fs::current_path(dir_);
    // The flag is read when GetPath is called: the same two savers, created while it was still
    // unset, now return their editor paths.
    engine_.application().isEditor = true;
    EXPECT_EQ(json.GetPath(), "Assets/data.json");
    EXPECT_EQ(binary.GetPath(), "Assets/data.bin");
    json.Save(Filled<1>());
    binary.Save(Filled<1>());
    fs::current_path(before);
    EXPECT_TRUE(Exists("Assets/data.json"));
    EXPECT_TRUE(Exists("Assets/data.bin"));
    EXPECT_FALSE(Exists("data.json"));
}

// ---- the failure table ----

TEST_F(DataControllerTest, SavingNoDataRaisesAndLeavesTheFileAlone) {
    // Runs both formats on one controller, because Instance() returns the same object in each
    // round. ForceInitialize is what changes the saver the second time.
    for (SaveType type : {SaveType::Json, SaveType::Binary}) {
        using T = Save<1>;
        auto& c = DataController<T>::Instance();
        c.ForceInitialize(type);
        const std::string file = type == SaveType::Json ? "data.json" : "data.bin";
        Write(file, "old");
        // Drops earlier entries so that the error count below covers just the two null saves.
        engine_.log().Clear();
        try {
            c.Save(nullptr);
            FAIL() << "expected an error";
        } catch (const DataError& e) {
            EXPECT_STREQ(e.what(), "Data cannot be null");
        }
        try {
            c.SaveConcurrent(nullptr);
            FAIL() << "expected an error";
        } catch (const DataError& e) {
            EXPECT_STREQ(e.what(), "Data cannot be null");
        }
        EXPECT_EQ(Content(file), "old");
        // Unlike a conversion or write failure, a null argument is thrown to the caller without an
        // error entry in the log.
        EXPECT_EQ(engine_.log().Count(LogLevel::Error), 0u);
        c.Initialize(SaveType::Json);  // later rounds must not log the not-initialised line
    }
}

TEST_F(DataControllerTest, JsonFileThatIsNotJsonIsReportedAndKept) {
    using T = Save<1>;
    auto& c = DataController<T>::Instance();
    c.Initialize(SaveType::Json);
    Write("data.json", "this is not json");
    try {
        c.Load();
        FAIL() << "expected an error";
    } catch (const DataError& e) {
        EXPECT_NE(std::string(e.what()).find("parse_error"), std::string::npos);
        // The logged text is the prefix followed by exactly what the caller catches, so the log
        // and the exception can be matched.
        EXPECT_EQ(Lines(LogLevel::Error, std::string("Deserialization failed due to: ") + e.what()), 1u);
    }
    EXPECT_EQ(Content("data.json"), "this is not json");
    // A file that exists but cannot be read must not be taken for a first run. Calling Init here
    // would replace the player's data with starting values.
    EXPECT_EQ(T::inits, 0);
}

TEST_F(DataControllerTest, DamagedBinaryFileIsReportedAndKept) {
    using T = Save<1>;
    auto& c = DataController<T>::Instance();
    c.Initialize(SaveType::Binary);
    const std::string record = toolkit::ToBinaryRecord(Filled<1>());
    // Half a record leaves a file that exists but ends too early, so Load has to report it instead
    // of starting over.
    Write("data.bin", record.substr(0, record.size() / 2));
    try {
        c.Load();
        FAIL() << "expected an error";
    } catch (const DataError& e) {
        EXPECT_EQ(Lines(LogLevel::Error, std::string("Deserialization failed due to: ") + e.what()), 1u);
    }
    EXPECT_EQ(Content("data.bin"), record.substr(0, record.size() / 2));
}

TEST_F(DataControllerTest, JsonConversionFailureIsLoggedAndTheFileIsUntouched) {
    using T = Save<1>;
    auto& c = DataController<T>::Instance();
    c.Initialize(SaveType::Json);
    Write("data.json", "{}");
    T d;
    // JSON has no way to write NaN, so the conversion fails before the target file is touched and
    // the old "{}" survives.
    d.playTime = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(c.Save(d), DataError);
    EXPECT_EQ(Lines(LogLevel::Error, "Serialization failed due to: field 'playTime': holds NaN"), 1u);
    EXPECT_EQ(Content("data.json"), "{}");
}

TEST_F(DataControllerTest, FilesThatCannotBeOpenedFollowTheTable) {
    using J = Save<1>;
    using B = Save<1>;
    // The data folder is gone: the JSON save logs, the binary save does not.
    engine_.application().persistentDataPath = dir_ + "/missing";
    toolkit::JsonSaver<J> json;
    toolkit::BinarySaver<B> binary;
    // The expected message speaks of a file beside the target because a save first writes a
    // temporary file in the same folder. With the folder missing, that first step already fails.
    EXPECT_THROW(json.Save(J{}), DataError);
    EXPECT_EQ(Lines(LogLevel::Error,
                    "File save failed due to: cannot create a file beside '" + dir_ + "/missing/data.json': No such file or directory"),
              1u);
    EXPECT_THROW(binary.Save(B{}), DataError);
    // Still 1, the entry from the JSON save: the binary saver threw without logging.
    EXPECT_EQ(engine_.log().Count(LogLevel::Error), 1u);

    // Something that exists but cannot be opened: the JSON load logs, the binary load does not.
    engine_.application().persistentDataPath = dir_;
    // New savers are made after the data folder has changed, so that they work with the restored
    // path.
    toolkit::JsonSaver<J> json2;
    toolkit::BinarySaver<B> binary2;
    PlaceSocket("data.json");
    PlaceSocket("data.bin");
    EXPECT_THROW(json2.Load(), DataError);
    EXPECT_EQ(Lines(LogLevel::Error,
                    "Couldn't read data from " + Path("data.json") + " due to: cannot open '" + Path("data.json") + "' for reading"),
              1u);
    EXPECT_THROW(binary2.Load(), DataError);
    // The total of 2 is one entry from the JSON save and one from the JSON load; neither binary
    // failure added any.
    EXPECT_EQ(engine_.log().Count(LogLevel::Error), 2u);
}

// ---- replacing the file ----

TEST_F(DataControllerTest, ShorterBinaryRecordReplacesTheWholeFile) {
    using T = Save<1>;
    auto& c = DataController<T>::Instance();
    c.Initialize(SaveType::Binary);
    c.Save(Filled<1>());
    const auto bigSize = fs::file_size(Path("data.bin"));
    T small;
    small.level = 3;
    c.Save(small);
    // Were the new record written over the start of the old one, the file would keep its former
    // length. A smaller size shows that the whole file was replaced.
    EXPECT_LT(fs::file_size(Path("data.bin")), bigSize);
    EXPECT_EQ(Content("data.bin"), toolkit::ToBinaryRecord(small));
    EXPECT_EQ(c.Load(), small);
}

// A record marks its own end, so the reader stops there and pays no attention to the bytes that
// follow. The file built here looks as if a short record had been written over a longer one.
TEST_F(DataControllerTest, BinaryLoadIgnoresAnOldTailAfterTheRecord) {
    using T = Save<1>;
    auto& c = DataController<T>::Instance();
    c.Initialize(SaveType::Binary);
    T small;
    small.level = 3;
    Write("data.bin", toolkit::ToBinaryRecord(small) + toolkit::ToBinaryRecord(Filled<1>()));
    EXPECT_EQ(c.Load(), small);
}

// Makes writes past `bytes` fail as on a full disk (the size limit of the process).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // By default SIGXFSZ ends the process when a write crosses the limit. With the signal
        // ignored, the write returns the error "File too large", which the saver can then report.
        previous_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit r = old_;
        // Lowers the soft limit and leaves the hard one alone, so the destructor can raise the
        // soft limit again without special rights.
        r.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &r);
    }
    // Undoes the steps in reverse: the limit is lifted before the signal handling comes back, so
    // no write can meet the low limit with the default action in force.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, previous_);
    }

private:
    rlimit old_{};
    sighandler_t previous_;
};

TEST_F(DataControllerTest, ASaveThatFailsMidwayKeepsTheOldFileWhole) {
    for (SaveType type : {SaveType::Json, SaveType::Binary}) {
        using T = Save<1>;
        auto& c = DataController<T>::Instance();
        c.Initialize(SaveType::Json);
        // The order matters: Initialize marks the controller first, otherwise the next Save would
        // replace a forced Binary saver with Json. In the second round Initialize merely logs that
        // it was already called.
        c.ForceInitialize(type);
        const std::string file = type == SaveType::Json ? "data.json" : "data.bin";
        const T old = Filled<1>();
        c.Save(old);
        const std::string before = Content(file);
        T huge;
        huge.scores.assign(100000, 7);
        // These tags alone hold 1000 * 100 = 100,000 characters, far more than the 8192 bytes
        // allowed below, so the write is certain to stop partway.
        huge.tags.assign(1000, std::string(100, 'x'));
        engine_.log().Clear();
        {
            // The limit applies to the whole process, so the scope holds nothing but the failing
            // save.
            FileSizeLimit limit(8192);
            EXPECT_THROW(c.Save(huge), DataError);
        }
        // Both savers report the same write error, but the JSON one logs it as a file save failure
        // and the binary one as a serialization failure.
        const char* prefix =
            type == SaveType::Json ? "File save failed due to: cannot write '" : "Serialization failed due to: cannot write '";
        EXPECT_EQ(Lines(LogLevel::Error, std::string(prefix) + Path(file) + "': File too large"), 1u);
        EXPECT_EQ(Content(file), before);
        // A single name in the folder shows that the half-written temporary file was removed too.
        EXPECT_EQ(Files(), std::vector<std::string>{file});
        EXPECT_EQ(c.Load(), old);
        // Without this, data.json from the first round would show up in the Files() check of the
        // second.
        fs::remove(Path(file));
    }
}

// ---- delete ----

TEST_F(DataControllerTest, DeleteRemovesTheFileAndTheNextLoadStartsOver) {
    using T = Save<1>;
    auto& c = DataController<T>::Instance();
    c.Initialize(SaveType::Json);
    c.Delete();  // no file: nothing happens
    EXPECT_TRUE(Files().empty());
    c.Save(Filled<1>());
    c.Delete();
    EXPECT_TRUE(Files().empty());
    EXPECT_EQ(T::inits, 0);
    // With the file gone, this load takes the first-run path again: Init runs once, supplies level
    // 1, and the file is written anew.
    const T fresh = c.Load();
    EXPECT_EQ(T::inits, 1);
    EXPECT_EQ(fresh.level, 1);
    EXPECT_TRUE(Exists("data.json"));
    EXPECT_EQ(engine_.log().Count(LogLevel::Error), 0u);
}

// ---- worker threads ----

TEST_F(DataControllerTest, ConcurrentLoadAndSaveMatchTheirPlainForms) {
    using T = Save<1>;
    auto& c = DataController<T>::Instance();
    c.Initialize(SaveType::Binary);
    // Without a file the worker creates it, using the caller's engine for the path.
    const T first = c.LoadConcurrent();
    // Init ran on the worker, yet the plain counter can be read here because LoadConcurrent does
    // not return until the worker is done.
    EXPECT_EQ(T::inits, 1);
    EXPECT_TRUE(Exists("data.bin"));
    EXPECT_EQ(first, c.Load());
    const T d = Filled<1>();
    c.SaveConcurrent(d);
    // The file can be read back at once, with no waiting, since SaveConcurrent also returns after
    // the write has finished.
    EXPECT_EQ(c.Load(), d);
    EXPECT_EQ(c.LoadConcurrent(), d);
    EXPECT_EQ(engine_.log().Count(LogLevel::Error), 0u);
}

TEST_F(DataControllerTest, AnErrorOnTheSaveWorkerReachesTheCaller) {
    using T = Save<1>;
    auto& c = DataController<T>::Instance();
    c.Initialize(SaveType::Json);
    const T good = Filled<1>();
    c.Save(good);
    T bad;
    // Infinity cannot be written as JSON, which makes the conversion on the worker fail.
    bad.playTime = std::numeric_limits<double>::infinity();
    try {
        c.SaveConcurrent(bad);
        FAIL() << "a failed save must not look like a success";
    } catch (const DataError& e) {
        EXPECT_STREQ(e.what(), "field 'playTime': holds an infinite number, which JSON cannot represent");
    }
    // The error passes through two threads but is logged once; the count would be 2 if the
    // caller's side logged it again.
    EXPECT_EQ(Lines(LogLevel::Error, "Serialization failed due to: field 'playTime'"), 1u);
    EXPECT_EQ(c.Load(), good);
}

TEST_F(DataControllerTest, AnErrorOnTheLoadWorkerReachesTheCallerInsteadOfAFreshObject) {
    using T = Save<1>;
    auto& c = DataController<T>::Instance();
    c.Initialize(SaveType::Json);
    // This is valid JSON, so parsing succeeds and the failure comes from converting the field:
    // `level` needs a number and gets a string.
    Write("data.json", R"({"level":"twelve"})");
    try {
        const T handedOut = c.LoadConcurrent();
        FAIL() << "got an object of level " << handedOut.level;
    } catch (const DataError& e) {
        EXPECT_STREQ(e.what(), "field 'level': expected a number, found string");
    }
    EXPECT_EQ(Lines(LogLevel::Error, "Deserialization failed due to: field 'level': expected a number, found string"), 1u);
    EXPECT_EQ(Content("data.json"), R"({"level":"twelve"})");
}

// A thread without an engine: the calls use the engine the controller belongs to, for the
// data folder and the log, and the worker's error still reaches the caller.
TEST_F(DataControllerTest, ConcurrentAndPlainFormsWorkFromAThreadWithoutAnEngine) {
    using T = Save<1>;
    // The first Instance() call happens here, where engine_ is current, and ties the controller to
    // it. The other thread then uses the reference and never calls Instance() itself.
    auto& c = DataController<T>::Instance();  // on the engine's thread
    const T d = Filled<1>();
    T bad;
    bad.playTime = std::numeric_limits<double>::infinity();
    // Starts with the opposite of the expected value, so the check after the join also fails if
    // the thread never got to assign it.
    bool hadEngine = true;
    T loaded, loadedConcurrently;
    std::string saveError, stray;
    std::thread other([&] {
        // An exception that leaves a std::thread function terminates the process. The outer
        // handler turns an unexpected one into text that can be checked after the join.
        try {
            hadEngine = engine::Engine::HasCurrent();
            c.SaveConcurrent(d);  // also the implicit initialisation
            loadedConcurrently = c.LoadConcurrent();
            loaded = c.Load();
            // The expected failure gets a handler of its own, so it does not end up in `stray`.
            try {
                c.SaveConcurrent(bad);
            } catch (const DataError& e) {
                saveError = e.what();
            }
        } catch (const std::exception& e) {
            stray = e.what();
        }
    });
    // The lambda writes to locals by reference, so they may be read only after the thread has
    // ended.
    other.join();
    EXPECT_FALSE(hadEngine);
    EXPECT_EQ(stray, "");
    EXPECT_EQ(Files(), std::vector<std::string>{"data.json"});
    EXPECT_EQ(loadedConcurrently, d);
    EXPECT_EQ(loaded, d);
    EXPECT_EQ(Lines(LogLevel::Info, kNotInitialized), 1u) << "logged to the controller's engine";
    EXPECT_EQ(saveError, "field 'playTime': holds an infinite number, which JSON cannot represent");
    EXPECT_EQ(Lines(LogLevel::Error, "Serialization failed due to: field 'playTime'"), 1u);
    EXPECT_EQ(c.Load(), d);
}

// ---- one file per data class ----

// A data class with a file name of its own.
struct Settings : Save<3> {
    // Replaces the stem "data" in the paths, giving settings.json and settings.bin.
    static constexpr const char* SaveFileName = "settings";
    // Declared again because the inherited Fields() returns the table for Save<3>, not for
    // Settings.
    static toolkit::DataFields<Settings> Fields() { return sample::SaveGameFields<Settings>(); }
};

// Another one with the same file name.
struct MoreSettings : Save<4> {
    static constexpr const char* SaveFileName = "settings";
    static toolkit::DataFields<MoreSettings> Fields() { return sample::SaveGameFields<MoreSettings>(); }
};

TEST_F(DataControllerTest, ASecondDataClassIsRefusedTheFileOfTheFirst) {
    struct Case {
        SaveType type;
        const char* file;
    };
    for (const Case& k : {Case{SaveType::Json, "data.json"}, Case{SaveType::Binary, "data.bin"}}) {
        SCOPED_TRACE(k.file);
        // While it lives, this engine is the current one, so Instance() returns its controllers
        // and the log entries go to its log instead of engine_'s.
        engine::Engine fresh;  // fresh controllers for each round
        fresh.application().persistentDataPath = dir_;
        using A = Save<1>;
        using B = Save<2>;
        DataController<A>::Instance().Initialize(k.type);
        DataController<A>::Instance().Save(Filled<1>());
        const std::string before = Content(k.file);
        // Both classes report the name "Game.SaveGame", so the name appears twice in the message.
        const std::string text = "DataController cannot keep the data class \"Game.SaveGame\" in '" + Path(k.file) +
                                 "': the data class \"Game.SaveGame\" is kept there. Give one of them its own "
                                 "file: static constexpr const char* SaveFileName = \"<name>\";";
        auto& b = DataController<B>::Instance();
        try {
            b.Initialize(k.type);
            FAIL() << "the second class must not get the first one's file";
        } catch (const DataError& e) {
            EXPECT_EQ(e.what(), text);
        }
        EXPECT_EQ(fresh.log().Count(LogLevel::Error), 1u);
        EXPECT_TRUE(fresh.log().Contains(LogLevel::Error, text));
        // A refused Initialize leaves the controller as it was, uninitialised and without a saver,
        // so it can be tried again later.
        EXPECT_FALSE(b.IsInitialized());
        EXPECT_EQ(b.DataSaver(), nullptr);
        // Nor by force, nor (for the JSON file) through the implicit JSON initialisation.
        if (k.type == SaveType::Json) {
            // Implicit initialisation picks Json, so it collides only in the round where the first
            // class holds data.json. In the binary round that file is free and the save would go
            // through.
            EXPECT_THROW(b.Save(Save<2>{}), DataError);
        }
        EXPECT_THROW(b.ForceInitialize(k.type), DataError);
        EXPECT_EQ(b.DataSaver(), nullptr);
        EXPECT_EQ(Content(k.file), before) << "the first class's file is untouched";
        fs::remove(Path(k.file));
    }
}

TEST_F(DataControllerTest, EachDataClassKeepsItsOwnFile) {
    // Another format is another file.
    DataController<Save<1>>::Instance().Initialize(SaveType::Json);
    DataController<Save<2>>::Instance().Initialize(SaveType::Binary);
    // A class that names its file.
    auto& named = DataController<Settings>::Instance();
    named.Initialize(SaveType::Json);
    EXPECT_EQ(named.DataSaver()->EditorSavePath(), "Assets/settings.json");
    EXPECT_EQ(named.DataSaver()->BuildSavePath(), dir_ + "/settings.json");
    // The other format combines the same stem with its own extension.
    toolkit::BinarySaver<Settings> binary;
    EXPECT_EQ(binary.BuildSavePath(), dir_ + "/settings.bin");

    Settings s;
    s.level = 7;
    DataController<Save<1>>::Instance().Save(Filled<1>());
    DataController<Save<2>>::Instance().Save(Filled<2>());
    named.Save(s);
    EXPECT_EQ(Files(), (std::vector<std::string>{"data.bin", "data.json", "settings.json"}));
    EXPECT_EQ(named.Load().level, 7);
    EXPECT_EQ(DataController<Save<1>>::Instance().Load(), Filled<1>());

    // A controller that changes its saver gives its old file up.
    EXPECT_THROW(DataController<MoreSettings>::Instance().Initialize(SaveType::Json), DataError);
    // Moving to settings.bin releases settings.json. MoreSettings, refused one line earlier, can
    // now take it.
    named.ForceInitialize(SaveType::Binary);
    DataController<MoreSettings>::Instance().Initialize(SaveType::Json);
    EXPECT_EQ(DataController<MoreSettings>::Instance().DataSaver()->GetPath(), dir_ + "/settings.json");
    // The claim works in the other direction as well: MoreSettings now holds settings.json, so
    // `named` cannot go back to it.
    EXPECT_THROW(named.ForceInitialize(SaveType::Json), DataError);
}

TEST_F(DataControllerTest, EachEngineHasItsOwnControllers) {
    DataController<Save<1>>::Instance().Initialize(SaveType::Binary);
    {
        engine::Engine other;
        other.application().persistentDataPath = dir_;
        auto& fresh = DataController<Save<1>>::Instance();
        EXPECT_FALSE(fresh.IsInitialized()) << "a new engine starts with an uninitialised controller";
        EXPECT_EQ(fresh.DataSaver(), nullptr);
        // Picks the other format on purpose: if the two engines shared a controller, the save
        // below would not produce just data.bin.
        fresh.Initialize(SaveType::Json);
    }
    // `other` has been destroyed, so engine_ is current again and Instance() returns its
    // controller with the Binary saver still in place.
    auto& first = DataController<Save<1>>::Instance();
    ASSERT_NE(first.DataSaver(), nullptr);
    first.Save(Filled<1>());
    EXPECT_EQ(Files(), std::vector<std::string>{"data.bin"}) << "the first engine kept its binary saver";
}

// Temporary files that killed runs left beside the save file go at the next save or load;
// those of live processes and other names stay.
TEST_F(DataControllerTest, SaveAndLoadRemoveStaleTemporaryFilesOfTheirOwnFile) {
    // Creates a process number that is known to be dead: the child exits at once and waitpid reaps
    // it. _exit skips the exit handlers and stream flushing that the child inherited from the test
    // program.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string dead = std::to_string(child), live = std::to_string(::getpid());
    struct Case {
        std::string name;
        bool stays;
    };
    // A file is removed only if its name is exactly data.json.tmp-<process>-<number> and that
    // process is gone. The entries that stay each break one condition: a live process, another
    // save file, no number, a letter after the number, extra text in front, or an empty process
    // part.
    const std::vector<Case> cases = {
        {"data.json.tmp-" + dead + "-0", false}, {"data.json.tmp-" + dead + "-17", false},
        {"data.json.tmp-" + live + "-5", true},  {"data.bin.tmp-" + dead + "-0", true},
        {"data.json.tmp-" + dead, true},         {"data.json.tmp-" + dead + "-1x", true},
        {"xdata.json.tmp-" + dead + "-0", true}, {"data.json.tmp--0", true},
    };
    for (const char* op : {"save", "load"}) {
        SCOPED_TRACE(op);
        for (const Case& c : cases) Write(c.name, "partial");
        // In the second round the folder is still there; create_directory then returns false
        // without throwing.
        fs::create_directory(Path("data.json.tmp-" + dead + "-9"));  // not a file: stays
        auto& ctl = DataController<Save<1>>::Instance();
        ctl.Initialize(SaveType::Json);
        if (std::string(op) == "save") ctl.Save(Filled<1>());
        else ctl.Load();
        for (const Case& c : cases) EXPECT_EQ(Exists(c.name), c.stays) << c.name;
        EXPECT_TRUE(fs::is_directory(Path("data.json.tmp-" + dead + "-9")));
        // Clears the names that were meant to stay, so each round starts from the same set.
        // Removing one that is already gone is not an error.
        for (const Case& c : cases) fs::remove(Path(c.name));
    }
    // The binary saver cleans after its own file.
    Write("data.bin.tmp-" + dead + "-0", "partial");
    // The JSON rounds left this same name alone; it goes now because data.bin is the file that
    // this controller saves to.
    DataController<Save<2>>::Instance().Initialize(SaveType::Binary);
    DataController<Save<2>>::Instance().Save(Filled<2>());
    EXPECT_FALSE(Exists("data.bin.tmp-" + dead + "-0"));
}

}  // namespace
