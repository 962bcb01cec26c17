#include "app/cli.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <optional>
#include <sstream>

#include <signal.h>

#include "app/bot.h"
#include "app/game_scene.h"
#include "app/input_script.h"
#include "app/level_tools.h"
#include "app/scene_files.h"
#include "app/trace.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/services/analytics_client.h"
#include "engine/services/files.h"
#include "engine/services/settings_store.h"
#include "game/game_manager.h"
#include "game/registry.h"
#include "play/block.h"
#include "play/block_manager.h"

#ifndef KB_DEFAULT_ASSETS
#define KB_DEFAULT_ASSETS "assets"
#endif

namespace app {

namespace fs = std::filesystem;

namespace {
WindowFactory windowFactory = nullptr;

const char* kTopHelp =
    "usage: knockblock [play] [options]\n"
    "       knockblock levels check [--solution] [FILES...]\n"
    "       knockblock levels new [options]\n"
    "\n"
    "A 3D block puzzle. With no arguments it plays: in a window when a display is there,\n"
    "otherwise headless with the bot for three levels, printing a short play log.\n"
    "Run a subcommand with --help for its options.\n";

const char* kPlayHelp =
    "usage: knockblock play [options]\n"
    "\n"
    "  --scene FILE       scene file (default: assets/scenes/game.json)\n"
    "  --data-dir DIR     where settings.json and analytics.jsonl live (docs/data-folder.md)\n"
    "                     (default: $XDG_DATA_HOME/knockblock or ~/.local/share/knockblock)\n"
    "  --headless         no window, even when a display is there\n"
    "  --bot              a bot plays through the pointer\n"
    "  --levels N         stop after N levels have ended (passed or failed); without it\n"
    "                     the bot plays until interrupted (Ctrl-C), then exits 0\n"
    "  --input FILE       replay an input script (docs/input-script.md)\n"
    "  --trace FILE       write every observable event as one JSON line (docs/trace.md)\n"
    "  --seed N           seed the shared random source\n"
    "  --width W          screen width in pixels (default 1080)\n"
    "  --height H         screen height in pixels (default 1920)\n"
    "  --dev              show the developer tools\n"
    "  --screenshot FILE  write a PNG of the last frame (window only)\n"
    "  --frames N         stop after N frames\n"
    "  --bench-frames N   print the median and worst frame time, game step and renderer CPU\n"
    "                     time over N frames (window only)\n"
    "\n"
    "Environment: KNOCKBLOCK_FONT and KNOCKBLOCK_BOLD_FONT replace the UI font (DejaVu Sans),\n"
    "KNOCKBLOCK_ASSETS the folder of scene and level files.\n"
    "\n"
    "Files: scene and level files in docs/levels.md, the settings file's keys in\n"
    "docs/settings.md, analytics.jsonl in docs/analytics.md, the trace in docs/trace.md.\n"
    "Exit codes: 0 done, 1 the run failed, 2 bad input (a refused file or argument, or a\n"
    "data folder that cannot be written), 3 the data folder is in use by another game.\n";

// The largest input script read.
constexpr std::size_t kMaxInputScriptBytes = 64 << 20;

// Digits only (no sign, no spaces), at most `hi`; false for anything else.
bool ParseDigits(const std::string& v, std::uint64_t hi, std::uint64_t& n) {
    if (v.empty() || v.size() > 20) return false;
    n = 0;
    for (char c : v) {
        if (c < '0' || c > '9') return false;
        std::uint64_t d = static_cast<std::uint64_t>(c - '0');
        if (d > hi || n > (hi - d) / 10) return false;
        n = n * 10 + d;
    }
    return true;
}

}  // namespace

int ParseWholeNumber(const std::string& opt, const std::string& v, int lo, int hi) {
    std::uint64_t n = 0;
    if (!ParseDigits(v, static_cast<std::uint64_t>(hi), n) || n < static_cast<std::uint64_t>(lo))
        throw UsageError(opt + " needs a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                         " (digits only), got \"" + v + "\"");
    return static_cast<int>(n);
}

namespace {

PlayOptions ParsePlay(const std::vector<std::string>& a, std::size_t i, bool& help) {
    PlayOptions o;
    auto value = [&](const std::string& opt) -> std::string {
        if (i + 1 >= a.size()) throw UsageError(opt + " needs a value");
        return a[++i];
    };
    // A file or folder option: an empty value would quietly mean the default place.
    auto path = [&](const std::string& opt) -> std::string {
        std::string v = value(opt);
        if (v.empty()) throw UsageError(opt + " needs a file or folder name, got an empty value");
        return v;
    };
    for (; i < a.size(); ++i) {
        const std::string& s = a[i];
        if (s == "--help" || s == "-h") help = true;
        else if (s == "--scene") o.scene = path(s);
        else if (s == "--data-dir") o.dataDir = path(s);
        else if (s == "--headless") o.headless = true;
        else if (s == "--bot") o.bot = true;
        else if (s == "--levels") o.levels = ParseWholeNumber(s, value(s), 1, 1000000);
        else if (s == "--input") o.input = path(s);
        else if (s == "--trace") o.trace = path(s);
        else if (s == "--seed") {
            std::string v = value(s);
            if (!ParseDigits(v, UINT64_MAX, o.seed))
                throw UsageError("--seed needs a whole number from 0 to " + std::to_string(UINT64_MAX) +
                                 " (digits only), got \"" + v + "\"");
            o.seeded = true;
        } else if (s == "--width") o.width = ParseWholeNumber(s, value(s), 64, 16384);
        else if (s == "--height") o.height = ParseWholeNumber(s, value(s), 64, 16384);
        else if (s == "--dev") o.dev = true;
        else if (s == "--screenshot") o.screenshot = path(s);
        else if (s == "--frames") o.frames = ParseWholeNumber(s, value(s), 1, 100000000);
        else if (s == "--bench-frames") o.benchFrames = ParseWholeNumber(s, value(s), 1, 100000000);
        else throw UsageError("unknown option \"" + s + "\" for play (see knockblock play --help)");
    }
    if (o.bot && !o.input.empty()) throw UsageError("--bot and --input cannot be used together");
    return o;
}

// ---- the play log ------------------------------------------------------------------------

// Whether an analytics call ends a level (passed or failed).
bool EndsLevel(const engine::AnalyticsRecord& r) {
    return r.call == engine::AnalyticsCall::LevelCompleted || r.call == engine::AnalyticsCall::LevelFailed;
}

class PlayLog {
public:
    explicit PlayLog(std::ostream& out) : out_(out) {}
    // Called with every analytics call; the line is printed after the frame (Poll).
    void OnCall(const engine::AnalyticsRecord& r) {
        if (EndsLevel(r)) ended_.push_back(r.call == engine::AnalyticsCall::LevelCompleted);
    }
    void OnScene(engine::Engine& e) {
        if (!e.scene().FindObjectOfType<game::GameManager>()) return;
        game::GameManager* gm = game::GameManager::Instance();
        boss_ = game::Registry::IsBossLevel();
        number_ = gm->LevelNumber();
        game::Level* t = boss_ ? gm->CurrentBossLevel() : gm->CurrentLevel();
        budget_ = t ? t->totalMoveCount : -1;
        blocks_ = static_cast<int>(play::BlockManager::Instance()->allBlocks.size());
        if (!blocks_)
            if (auto* copy = e.scene().FindObjectOfType<game::Level>())
                blocks_ = static_cast<int>(copy->GetComponentsInChildren<play::Block>().size());
        ended_.clear();
    }
    void Poll(engine::Engine& e) {
        for (bool passed : ended_) {
            game::GameManager* gm = game::GameManager::Instance();
            std::ostringstream line;
            line << (boss_ ? "Boss level " : "Level ") << number_ << " (" << blocks_ << " blocks, "
                 << (budget_ < 0 ? std::string("no move limit") : std::to_string(budget_) + " moves") << "): ";
            if (passed && budget_ >= 0)
                line << "passed in " << gm->movesMade << " moves, +" << gm->income << " coins";
            else if (passed)
                line << "passed, +" << gm->income << " coins";
            else
                line << "failed, out of moves";
            line << "  [t=" << std::fixed << std::setprecision(1) << e.clock().time << "s]";
            out_ << line.str() << "\n";
        }
        ended_.clear();
    }

private:
    std::ostream& out_;
    bool boss_ = false;
    int number_ = 0, budget_ = -1, blocks_ = 0;
    std::vector<bool> ended_;  // the levels that ended this frame: passed or not
};

// Set by SIGINT or SIGTERM during a headless run: the run ends at the next frame, as asked.
volatile std::sig_atomic_t interrupted = 0;
extern "C" void OnInterrupt(int) { interrupted = 1; }

// Installs the interrupt handlers for as long as it lives.
class InterruptGuard {
public:
    InterruptGuard() {
        interrupted = 0;
        struct sigaction sa {};
        sa.sa_handler = OnInterrupt;
        sigemptyset(&sa.sa_mask);
        ::sigaction(SIGINT, &sa, &oldInt_);
        ::sigaction(SIGTERM, &sa, &oldTerm_);
    }
    ~InterruptGuard() {
        ::sigaction(SIGINT, &oldInt_, nullptr);
        ::sigaction(SIGTERM, &oldTerm_, nullptr);
    }

private:
    struct sigaction oldInt_ {}, oldTerm_ {};
};

// The trace file: lines gathered in memory and written in large pieces to a temporary file,
// put in place by Finish; a failed write leaves an older trace of the same name as it was.
class TraceFile {
public:
    // Throws std::runtime_error when the file cannot be made.
    explicit TraceFile(const std::string& path) : file_(path) {}
    void Line(const std::string& line) {
        if (!error_.empty()) return;
        buffer_ += line;
        buffer_ += '\n';
        if (buffer_.size() >= 1 << 16) Flush();
    }
    // Puts the file in place; false with `error` set when some write failed.
    bool Finish(std::string& error) {
        Flush();
        if (error_.empty()) {
            try {
                file_.Commit();
            } catch (const std::exception& e) {
                error_ = e.what();
            }
        }
        error = error_;
        return error_.empty();
    }

private:
    void Flush() {
        if (!error_.empty()) return;
        try {
            file_.Write(buffer_);
        } catch (const std::exception& e) {
            error_ = e.what();  // the run goes on; Finish reports it
        }
        buffer_.clear();
    }
    engine::AtomicFile file_;
    std::string buffer_, error_;
};

int RunPlay(PlayOptions o, std::ostream& out, std::ostream& err) {
    if (o.scene.empty()) o.scene = (fs::path(DefaultAssetsDir()) / "scenes" / "game.json").string();
    if (o.dataDir.empty()) o.dataDir = DefaultDataDir();

    // Everything that can be refused is read before anything is written to the data dir.
    SceneData setup;
    try {
        setup = LoadSceneFile(o.scene);
    } catch (const DataError& e) {
        err << "knockblock: " << e.what() << "\n";
        return 2;
    }
    setup.dev = o.dev;
    std::vector<ScriptEvent> script;
    if (!o.input.empty()) {
        // A regular file of bounded size: a FIFO or a device must not hang the run or fill memory.
        std::string text, problem;
        if (!engine::ReadRegularFile(o.input, kMaxInputScriptBytes, text, problem)) {
            err << "knockblock: the input script " << o.input << " " << problem << "\n";
            return 2;
        }
        std::istringstream in(text);
        try {
            script = ParseInputScript(in, o.input);
        } catch (const std::exception& e) {
            err << "knockblock: " << e.what() << "\n";
            return 2;
        }
    }
    // The data folder is locked for the whole run: a second game on it would overwrite the
    // first one's progress. A folder that cannot be written is found now, not at the first save.
    engine::DataFolder dataFolder;
    std::string folderProblem;
    switch (dataFolder.Open(o.dataDir, folderProblem)) {
        case engine::DataFolder::Status::Ready: break;
        case engine::DataFolder::Status::InUse: err << "knockblock: " << folderProblem << "\n"; return kExitDataFolderInUse;
        case engine::DataFolder::Status::Unusable: err << "knockblock: " << folderProblem << "\n"; return 2;
    }
    std::unique_ptr<TraceFile> traceFile;
    if (!o.trace.empty()) {
        try {
            traceFile = std::make_unique<TraceFile>(o.trace);
        } catch (const std::exception& ex) {
            err << "knockblock: trace file: " << ex.what() << "\n";
            return 2;
        }
    }

    engine::Engine e;
    e.screen().width = o.width;
    e.screen().height = o.height;
    e.application().persistentDataPath = o.dataDir;
    e.application().assetsPath = fs::path(o.scene).parent_path().parent_path().string();
    e.random().Seed(o.seeded ? o.seed : static_cast<std::uint64_t>(
                                              std::chrono::steady_clock::now().time_since_epoch().count()));

    // The window, when asked for and possible.
    std::unique_ptr<FrameDriver> window;
    bool wantWindow = !o.headless && DisplayAvailable() && windowFactory;
    if (!o.screenshot.empty() || o.benchFrames > 0) wantWindow = !o.headless && windowFactory;
    if (wantWindow) {
        std::string why;
        window = windowFactory(e, o, why);
        if (!window) {
            if (!o.screenshot.empty() || o.benchFrames > 0) {
                err << "knockblock: cannot open a window: " << why << "\n";
                return 1;
            }
            err << "knockblock: no window (" << why << "); running headless\n";
        }
    }
    if (!window && (!o.screenshot.empty() || o.benchFrames > 0)) {
        err << "knockblock: --screenshot and --bench-frames need the window front end\n";
        return 2;
    }

    auto store = std::make_unique<engine::FileSettingsStore>(o.dataDir);
    if (store->refused()) {
        err << "knockblock: settings file " << store->path() << " " << store->loadError()
            << "; move it away so that progress can be saved\n";
        return 2;
    }
    if (!store->loadError().empty())
        err << "knockblock: settings file " << store->path() << " is damaged (" << store->loadError()
            << "); starting with defaults; the damaged file is kept as " << store->damagedCopy() << "\n";
    e.SetSettingsStore(std::move(store));
    auto analytics = std::make_unique<engine::FileAnalyticsClient>(o.dataDir);
    if (std::string problem = analytics->Problem(); !problem.empty()) err << "knockblock: " << problem << "\n";
    e.SetAnalyticsClient(std::move(analytics));

    std::unique_ptr<TraceWriter> trace;
    if (traceFile) trace = std::make_unique<TraceWriter>(e, [&traceFile](const std::string& line) { traceFile->Line(line); });
    PlayLog log(out);
    // Levels end with a level-completed or level-failed call.
    int ended = 0;
    double lastEnd = 0;
    e.analytics().AddListener([&](const engine::AnalyticsRecord& r) {
        if (!EndsLevel(r)) return;
        ++ended;
        lastEnd = e.clock().time;
        if (o.playLog) log.OnCall(r);
    });
    e.SetSceneLoadedHook([&](int) {
        if (trace) trace->OnSceneLoaded();
        if (o.playLog) log.OnScene(e);
    });

    std::unique_ptr<GameInstall> install;
    try {
        install = std::make_unique<GameInstall>(e, setup);
    } catch (const std::exception& ex) {
        err << "knockblock: cannot build the game scene: " << ex.what() << "\n";
        return 1;
    }
    if (o.playLog) log.OnScene(e);

    Bot bot(e);
    ScriptPlayer player(script);
    int frames = 0;
    double idleSince = -1;
    int loadsAtEnd = -1;  // scene loads when the last level asked for ended
    // Longer than the success panel's pop-in, the count-up and the reload fade together.
    constexpr double kLastScreenWait = 4.0;
    std::vector<double> frameTimes, stepTimes, drawTimes;
    auto frameStart = std::chrono::steady_clock::now();
    // A bound on headless runs so a stuck run ends: ten minutes of game time without a level
    // ending. Without --levels the bot plays until interrupted.
    const double stuckAfter = 600.0;
    std::optional<InterruptGuard> interrupts;
    if (!window) interrupts.emplace();
    int failure = 0;
    while (true) {
        if (window && !window->BeginFrame(e)) break;
        if (o.bot) bot.Act();
        else if (!script.empty()) player.Act(e);
        auto start = std::chrono::steady_clock::now();
        try {
            e.Step(window ? window->FrameDelta() : -1);
        } catch (const std::exception& ex) {
            // A save that failed (a full disk, say): the run stops; the files on disk stay whole.
            err << "knockblock: " << ex.what() << "\n";
            failure = 1;
            break;
        }
        auto stop = std::chrono::steady_clock::now();
        if (trace) trace->Poll();
        if (o.playLog) log.Poll(e);
        if (window) {
            window->EndFrame(e);
            if (o.benchFrames > 0) {
                auto now = std::chrono::steady_clock::now();
                frameTimes.push_back(std::chrono::duration<double, std::milli>(now - frameStart).count());
                stepTimes.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
                drawTimes.push_back(window->LastDrawCpuMs());
                frameStart = now;
            }
        }
        ++frames;
        if (o.levels > 0 && ended >= o.levels) {
            // The last level's screen plays out: the run ends when the scene reloads (the money
            // count-up has finished, or the restart was tapped). Headless with no bot and a
            // finished script nobody will tap again: a short wait lets a tap already made finish.
            if (loadsAtEnd < 0) loadsAtEnd = e.sceneLoadCount();
            if (e.sceneLoadCount() != loadsAtEnd) break;
            if (!window && !o.bot && player.done()) {
                if (idleSince < 0) idleSince = e.clock().time;
                if (e.clock().time - idleSince >= kLastScreenWait) break;
            }
        }
        if (o.frames > 0 && frames >= o.frames) break;
        if (o.benchFrames > 0 && frames >= o.benchFrames) break;
        if (!window && !o.bot && player.done() && o.frames == 0 && o.levels == 0) break;
        if (interrupted) break;
        if (!window && (o.bot || o.levels > 0) && e.clock().time - lastEnd > stuckAfter) {
            err << "knockblock: stopped: no level ended in " << static_cast<int>(stuckAfter) << " s of game time\n";
            failure = 1;
            break;
        }
    }
    interrupts.reset();
    // The trace is put in place however the run ended: it shows what happened.
    if (traceFile) {
        std::string why;
        trace.reset();
        if (!traceFile->Finish(why)) {
            err << "knockblock: trace file: " << why << "\n";
            return 1;
        }
    }
    if (failure) return failure;
    if (window && !o.screenshot.empty()) {
        std::string why;
        if (!window->Screenshot(o.screenshot, why)) {
            err << "knockblock: cannot write " << o.screenshot << ": " << why << "\n";
            return 1;
        }
    }
    if (o.benchFrames > 0 && !frameTimes.empty()) {
        // The first frames load shaders and fonts: leave them out of the statistics.
        std::size_t skip = std::min<std::size_t>(frameTimes.size() / 10, 10);
        frameTimes.erase(frameTimes.begin(), frameTimes.begin() + static_cast<std::ptrdiff_t>(skip));
        stepTimes.erase(stepTimes.begin(), stepTimes.begin() + static_cast<std::ptrdiff_t>(skip));
        drawTimes.erase(drawTimes.begin(), drawTimes.begin() + static_cast<std::ptrdiff_t>(skip));
        std::sort(frameTimes.begin(), frameTimes.end());
        std::sort(stepTimes.begin(), stepTimes.end());
        std::sort(drawTimes.begin(), drawTimes.end());
        out << std::fixed << std::setprecision(3) << "frames " << frameTimes.size() << ": frame time median "
            << frameTimes[frameTimes.size() / 2] << " ms, worst " << frameTimes.back() << " ms; game step median "
            << stepTimes[stepTimes.size() / 2] << " ms, worst " << stepTimes.back() << " ms";
        if (drawTimes.front() >= 0)
            out << "; renderer CPU median " << drawTimes[drawTimes.size() / 2] << " ms, worst " << drawTimes.back()
                << " ms";
        out << "\n";
    }
    if (o.playLog) {
        out << "Money: " << game::Registry::MoneyCount() << " coins. Progress is saved in " << o.dataDir << "\n";
    }
    return 0;
}

}  // namespace

void SetWindowFactory(WindowFactory factory) { windowFactory = factory; }

bool DisplayAvailable() {
    const char* d = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (d && *d) || (w && *w);
}

std::string DefaultAssetsDir() {
    if (const char* env = std::getenv("KNOCKBLOCK_ASSETS"); env && *env) return env;
    std::error_code ec;
    if (fs::is_directory("assets/scenes", ec)) return "assets";
    return KB_DEFAULT_ASSETS;
}

std::string DefaultDataDir() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return (fs::path(x) / "knockblock").string();
    if (const char* h = std::getenv("HOME"); h && *h) return (fs::path(h) / ".local" / "share" / "knockblock").string();
    return ".knockblock";
}

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    try {
        std::size_t i = 0;
        if (!args.empty() && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
            out << kTopHelp;
            return 0;
        }
        if (!args.empty() && args[0] == "levels") return RunLevelsCommand(args, 1, out, err);
        bool implicit = args.empty();
        if (!args.empty() && args[0] == "play") i = 1;
        else if (!args.empty() && args[0].rfind("--", 0) != 0)
            throw UsageError("unknown command \"" + args[0] + "\" (use play or levels; see knockblock --help)");
        bool help = false;
        PlayOptions o = ParsePlay(args, i, help);
        if (help) {
            out << kPlayHelp;
            return 0;
        }
        // No arguments and no window: the bot plays three levels and says what happened.
        bool bare = implicit || (args.size() == 1 && args[0] == "play");
        if (bare && (!DisplayAvailable() || !windowFactory)) {
            o.headless = true;
            o.bot = true;
            o.levels = 3;
            o.playLog = true;
            out << "knockblock: no display, so the bot plays three levels headless.\n";
        } else if (o.bot && o.headless) {
            o.playLog = true;
        }
        return RunPlay(o, out, err);
    } catch (const UsageError& e) {
        err << "knockblock: " << e.what() << "\n";
        return 2;
    }
}

}  // namespace app
