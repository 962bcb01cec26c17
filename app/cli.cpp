#include "app/cli.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>

#include "app/bot.h"
#include "app/game_scene.h"
#include "app/input_script.h"
#include "app/level_tools.h"
#include "app/quit_signals.h"
#include "app/run_setup.h"
#include "app/scene_files.h"
#include "app/trace.h"
#include "engine/core/build_info.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/platform/headless/headless_platform.h"
#include "engine/services/analytics_client.h"
#include "engine/services/analytics_sender.h"
#include "engine/services/files.h"
#include "engine/services/settings_store.h"
#include "game/game_manager.h"
#include "game/registry.h"
#include "play/block.h"
#include "play/block_manager.h"
#ifdef KB_HAVE_COLLECTOR
#include "collector/collect_command.h"
#endif

namespace app {

namespace fs = std::filesystem;

namespace {
WindowFactory windowFactory = nullptr;

const char* kTopHelp =
    "usage: knockblock [play] [options]\n"
    "       knockblock play --level FILE [--level FILE ...]\n"
    "       knockblock levels check [--solution] [FILES...]\n"
    "       knockblock levels new [options]\n"
    "       knockblock levels daily --date YYYY-MM-DD [--out FILE]\n"
    "       knockblock collect [options]\n"
    "\n"
    "A 3D block puzzle. With no arguments it plays: in a window when a display is there,\n"
    "otherwise headless with the bot for three levels, printing a short play log.\n"
    "Run a subcommand with --help for its options; --version prints the version.\n";

const char* kPlayHelp =
    "usage: knockblock play [options]\n"
    "\n"
    "  --scene FILE       scene file (default: scenes/game.json in the assets folder)\n"
    "  --level FILE       play this level file (again for more, played in order) instead of\n"
    "                     the scene's levels: no boss levels, the scene's tuning values, and\n"
    "                     a fresh data folder that is removed at the end unless --data-dir\n"
    "                     is given; headless, the bot plays each file once\n"
    "  --data-dir DIR     where settings.json and analytics.jsonl live (docs/data-folder.md)\n"
    "                     (default: $XDG_DATA_HOME/knockblock or ~/.local/share/knockblock)\n"
    "  --headless         no window, even when a display is there (then --bot, --input or\n"
    "                     --frames says what to play)\n"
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
    "  --analytics-url URL  send the analytics calls to the collector at URL\n"
    "                     (http://HOST:PORT; docs/analytics.md)\n"
    "  --version          print the version and the build id\n"
    "\n"
    "Without a window (no display, one that cannot be opened, or --headless) the run prints a\n"
    "play log: one line per level ended, then the money. Without a display and with nothing\n"
    "else to play, the bot plays (three levels); --headless with nothing to play is refused.\n"
    "In the window, Esc or Q quits.\n"
    "\n"
    "Environment: KNOCKBLOCK_FONT and KNOCKBLOCK_BOLD_FONT replace the UI font (DejaVu Sans),\n"
    "KNOCKBLOCK_ASSETS the assets folder (default: ../share/knockblock beside the program,\n"
    "then knockblock in each of $XDG_DATA_DIRS).\n"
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

std::string OptionValue(const std::vector<std::string>& a, std::size_t& i, const std::string& opt) {
    if (i + 1 >= a.size()) throw UsageError(opt + " needs a value");
    const std::string& v = a[i + 1];
    if (v.rfind("--", 0) == 0) throw UsageError(opt + " needs a value, got the option \"" + v + "\"");
    ++i;
    return v;
}

int ParseWholeNumber(const std::string& opt, const std::string& v, int lo, int hi) {
    std::uint64_t n = 0;
    if (!ParseDigits(v, static_cast<std::uint64_t>(hi), n) || n < static_cast<std::uint64_t>(lo))
        throw UsageError(opt + " needs a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) + " (digits only), got \"" +
                         v + "\"");
    return static_cast<int>(n);
}

namespace {

// What a play command line asks besides a run.
struct PlayAsk {
    bool help = false;
    bool version = false;
};

PlayOptions ParsePlay(const std::vector<std::string>& a, std::size_t i, PlayAsk& ask) {
    PlayOptions o;
    auto value = [&](const std::string& opt) { return OptionValue(a, i, opt); };
    // A file or folder option: an empty value would quietly mean the default place.
    auto path = [&](const std::string& opt) -> std::string {
        std::string v = value(opt);
        if (v.empty()) throw UsageError(opt + " needs a file or folder name, got an empty value");
        return v;
    };
    for (; i < a.size(); ++i) {
        const std::string& s = a[i];
        if (s == "--help" || s == "-h") ask.help = true;
        else if (s == "--version") ask.version = true;
        else if (s == "--scene") o.scene = path(s);
        else if (s == "--level") o.levelFiles.push_back(path(s));
        else if (s == "--data-dir") o.dataDir = path(s);
        else if (s == "--headless") o.headless = true;
        else if (s == "--bot") o.bot = true;
        else if (s == "--levels") o.levels = ParseWholeNumber(s, value(s), 1, 1000000);
        else if (s == "--input") o.input = path(s);
        else if (s == "--trace") o.trace = path(s);
        else if (s == "--seed") {
            std::string v = value(s);
            if (!ParseDigits(v, UINT64_MAX, o.seed))
                throw UsageError("--seed needs a whole number from 0 to " + std::to_string(UINT64_MAX) + " (digits only), got \"" + v +
                                 "\"");
            o.seeded = true;
        } else if (s == "--width") o.width = ParseWholeNumber(s, value(s), 64, 16384);
        else if (s == "--height") o.height = ParseWholeNumber(s, value(s), 64, 16384);
        else if (s == "--dev") o.dev = true;
        else if (s == "--screenshot") o.screenshot = path(s);
        else if (s == "--frames") o.frames = ParseWholeNumber(s, value(s), 1, 100000000);
        else if (s == "--bench-frames") o.benchFrames = ParseWholeNumber(s, value(s), 1, 100000000);
        else if (s == "--analytics-url") {
            std::string why;
            o.analyticsUrl = engine::AnalyticsSender::CheckUrl(value(s), why);
            if (o.analyticsUrl.empty()) throw UsageError("--analytics-url: " + why);
        } else throw UsageError("unknown option \"" + s + "\" for play (see knockblock play --help)");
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
        game::GameManager* gm = e.scene().FindObjectOfType<game::GameManager>();
        if (!gm) return;
        boss_ = game::Registry::IsBossLevel();
        number_ = gm->LevelNumber();
        game::Level* t = boss_ ? gm->CurrentBossLevel() : gm->CurrentLevel();
        budget_ = t ? t->totalMoveCount : -1;
        auto* blocks = e.scene().FindObjectOfType<play::BlockManager>();
        blocks_ = blocks ? static_cast<int>(blocks->allBlocks.size()) : 0;
        if (!blocks_)
            if (auto* copy = e.scene().FindObjectOfType<game::Level>())
                blocks_ = static_cast<int>(copy->GetComponentsInChildren<play::Block>().size());
        ended_.clear();
    }
    void Poll(engine::Engine& e) {
        game::GameManager* gm = e.scene().FindObjectOfType<game::GameManager>();
        if (!gm) ended_.clear();
        for (bool passed : ended_) {
            std::ostringstream line;
            line << (boss_ ? "Boss level " : "Level ") << number_ << " (" << blocks_ << " blocks, "
                 << (budget_ < 0 ? std::string("no move limit") : std::to_string(budget_) + " moves") << "): ";
            if (passed && budget_ >= 0) line << "passed in " << gm->movesMade << " moves, +" << gm->income << " coins";
            else if (passed) line << "passed, +" << gm->income << " coins";
            else line << "failed, out of moves";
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

// A run stopped before its frames: the line to show after "knockblock: " and the exit code.
struct RunStop : std::runtime_error {
    RunStop(int exitCode, const std::string& what) : std::runtime_error(what), code(exitCode) {}
    int code;
};

// What a run reads before it writes anything: the scene and the input script.
struct PlayInputs {
    SceneData scene;
    std::vector<ScriptEvent> script;
};

// The scene of --level: the scene file's tuning values (the defaults when no --scene was given
// and the default scene file is not there), the level files in order, and no boss level.
SceneData LevelFilesScene(const PlayOptions& o, bool sceneGiven) {
    std::error_code ec;
    SceneData scene = sceneGiven || fs::exists(o.scene, ec) ? LoadSceneTuning(o.scene) : SceneData{};
    scene.bossLevels.clear();
    scene.bossLevelFrequency = 0;
    for (const std::string& f : o.levelFiles) {
        LevelData level = LoadLevelFile(f);
        // The identifier comes from the file's name: two files of one name would be one level
        // to the stored level order.
        for (const LevelData& other : scene.levels)
            if (other.file == level.file)
                throw DataError(f, "", "another --level file has the same file name " + level.file + "; rename one of them");
        scene.levels.push_back(std::move(level));
    }
    return scene;
}

// The scene (or the level files) and input script of `o`; a refused one stops the run (exit
// code 2).
PlayInputs ReadPlayInputs(const PlayOptions& o, bool sceneGiven) {
    PlayInputs in;
    try {
        in.scene = o.levelFiles.empty() ? LoadSceneFile(o.scene) : LevelFilesScene(o, sceneGiven);
    } catch (const DataError& e) {
        throw RunStop(2, e.what());
    }
    in.scene.dev = o.dev;
    if (o.input.empty()) return in;
    // A regular file of bounded size: a FIFO or a device must not hang the run or fill memory.
    std::string text, problem;
    if (!engine::ReadRegularFile(o.input, kMaxInputScriptBytes, text, problem))
        throw RunStop(2, "the input script " + o.input + " " + problem);
    std::istringstream script(text);
    try {
        in.script = ParseInputScript(script, o.input);
    } catch (const std::exception& e) {
        throw RunStop(2, e.what());
    }
    return in;
}

// Locks the data folder for the whole run: a second game on it would overwrite the first one's
// progress. A folder that cannot be written is found now, not at the first save.
void LockDataFolder(engine::DataFolder& folder, const std::string& dir) {
    std::string problem;
    switch (folder.Open(dir, problem)) {
        case engine::DataFolder::Status::Ready: return;
        case engine::DataFolder::Status::InUse: throw RunStop(kExitDataFolderInUse, problem);
        case engine::DataFolder::Status::Unusable: throw RunStop(2, problem);
    }
}

// The trace file of --trace, or null without it.
std::unique_ptr<TraceFile> OpenTraceFile(const PlayOptions& o) {
    if (o.trace.empty()) return nullptr;
    try {
        return std::make_unique<TraceFile>(o.trace);
    } catch (const std::exception& ex) {
        throw RunStop(2, std::string("trace file: ") + ex.what());
    }
}

// The window when it is asked for and can be opened, else the headless platform; `windowed`
// says which. --screenshot and --bench-frames need the window.
std::unique_ptr<engine::Platform> OpenPlatform(engine::Engine& e, const PlayOptions& o, std::ostream& err, bool& windowed) {
    const bool needsWindow = !o.screenshot.empty() || o.benchFrames > 0;
    std::unique_ptr<engine::Platform> window;
    bool wantWindow = !o.headless && DisplayAvailable() && windowFactory;
    if (needsWindow) wantWindow = !o.headless && windowFactory;
    if (wantWindow) {
        std::string why;
        window = windowFactory(e, o, why);
        if (!window) {
            if (needsWindow) throw RunStop(1, "cannot open a window: " + why);
            err << "knockblock: no window (" << why << ")\n";
        }
    }
    windowed = window != nullptr;
    if (windowed) return window;
    if (needsWindow) throw RunStop(2, "--screenshot and --bench-frames need the window front end");
    return std::make_unique<engine::HeadlessPlatform>();
}

// The frame times of a --bench-frames run, in milliseconds.
class FrameStats {
public:
    // Starts the first frame's clock now.
    void Start() { frameStart_ = std::chrono::steady_clock::now(); }
    // Adds the frame that ends now, with its game step and drawing times.
    void Add(double stepMs, double drawMs) {
        auto now = std::chrono::steady_clock::now();
        frame_.push_back(std::chrono::duration<double, std::milli>(now - frameStart_).count());
        step_.push_back(stepMs);
        draw_.push_back(drawMs);
        frameStart_ = now;
    }
    // Prints the median and worst of each; nothing when no frame was added.
    void Print(std::ostream& out) {
        if (frame_.empty()) return;
        // The first frames load shaders and fonts: leave them out of the statistics.
        std::size_t skip = std::min<std::size_t>(frame_.size() / 10, 10);
        for (std::vector<double>* times : {&frame_, &step_, &draw_}) {
            times->erase(times->begin(), times->begin() + static_cast<std::ptrdiff_t>(skip));
            std::sort(times->begin(), times->end());
        }
        out << std::fixed << std::setprecision(3) << "frames " << frame_.size() << ": frame time median " << frame_[frame_.size() / 2]
            << " ms, worst " << frame_.back() << " ms; game step median " << step_[step_.size() / 2] << " ms, worst " << step_.back()
            << " ms";
        if (draw_.front() >= 0) out << "; renderer CPU median " << draw_[draw_.size() / 2] << " ms, worst " << draw_.back() << " ms";
        out << "\n";
    }

private:
    std::vector<double> frame_, step_, draw_;
    std::chrono::steady_clock::time_point frameStart_ = std::chrono::steady_clock::now();
};

// One run of the game on a platform, frame by frame, from the scene's install to what the run
// leaves behind (the trace in place, the screenshot, the statistics, the last play-log line).
class PlayRun {
public:
    // Hooks the trace, the play log and the level count into `e`.
    PlayRun(engine::Engine& e, engine::Platform& platform, bool windowed, const PlayOptions& o, std::unique_ptr<TraceFile> traceFile,
            std::ostream& out, std::ostream& err)
        : e_(e),
          platform_(platform),
          windowed_(windowed),
          o_(o),
          traceFile_(std::move(traceFile)),
          out_(out),
          err_(err),
          log_(out),
          bot_(e) {
        if (traceFile_) {
            TraceFile* file = traceFile_.get();
            trace_ = std::make_unique<TraceWriter>(e, [file](const std::string& line) { file->Line(line); });
        }
        // Levels end with a level-completed or level-failed call.
        e.analytics().AddListener([this](const engine::AnalyticsRecord& r) {
            if (!EndsLevel(r)) return;
            ++ended_;
            lastEnd_ = e_.clock().time;
            if (o_.playLog) log_.OnCall(r);
        });
        e.SetSceneLoadedHook([this](int) {
            if (trace_) trace_->OnSceneLoaded();
            if (o_.playLog) log_.OnScene(e_);
        });
    }

    // The run owns the game's assets, the sound clips among them (GameInstall), and the
    // platform's mixer may still be playing them: its sound is stopped for good first, then the
    // members go (the assets with them), and only after the run the platform itself.
    ~PlayRun() { platform_.StopSound(e_); }
    PlayRun(const PlayRun&) = delete;
    PlayRun& operator=(const PlayRun&) = delete;

    // Builds the game scene of `scene` and loads it; a scene that cannot be built stops the run.
    void Install(SceneData scene) {
        std::string why;
        install_ = StartGame(e_, std::move(scene), why);
        if (!install_) throw RunStop(1, why);
        if (o_.playLog) log_.OnScene(e_);
    }

    // Plays frames with the bot or `script` until a reason to stop; returns 0, or 1 when the run
    // failed (the reason on the error stream).
    int PlayFrames(const std::vector<ScriptEvent>& script) {
        ScriptPlayer player(script, [this](const std::string& warning) { err_ << "knockblock: " << warning << "\n"; });
        const bool scripted = !script.empty();
        stats_.Start();
        int failure = 0;
        while (true) {
            if (!PlayFrame(player, scripted, failure)) break;
            if (LastLevelPlayedOut(player) || FrameLimitReached() || QuitRequested()) break;
            if (!windowed_ && !o_.bot && player.done() && o_.frames == 0 && o_.levels == 0) break;
            if (Stuck()) {
                err_ << "knockblock: stopped: no level ended in " << static_cast<int>(kStuckAfter) << " s of game time\n";
                failure = 1;
                break;
            }
        }
        return failure;
    }

    // Puts the trace in place however the run ended (it shows what happened), then, after a run
    // that did not fail, writes the screenshot, the frame statistics and the money line.
    // Returns the run's exit code.
    int Finish(int failure) {
        if (traceFile_) {
            std::string why;
            trace_.reset();
            if (!traceFile_->Finish(why)) {
                err_ << "knockblock: trace file: " << why << "\n";
                return 1;
            }
        }
        if (failure) return failure;
        if (windowed_ && !o_.screenshot.empty()) {
            std::string why;
            if (!platform_.Screenshot(o_.screenshot, why)) {
                err_ << "knockblock: cannot write " << o_.screenshot << ": " << why << "\n";
                return 1;
            }
        }
        if (o_.benchFrames > 0) stats_.Print(out_);
        if (o_.playLog && o_.trialData)
            out_ << "Money: " << game::Registry::MoneyCount() << " coins. A trial of level files: nothing is kept\n";
        else if (o_.playLog) out_ << "Money: " << game::Registry::MoneyCount() << " coins. Progress is saved in " << o_.dataDir << "\n";
        return 0;
    }

private:
    // A bound on headless runs so a stuck run ends: ten minutes of game time without a level
    // ending. Without --levels the bot plays until interrupted.
    static constexpr double kStuckAfter = 600.0;
    // Longer than the success panel's pop-in, the count-up and the reload fade together.
    static constexpr double kLastScreenWait = 4.0;

    // One frame: the platform's events, the bot's or the script's pointer, the engine's step,
    // the trace and the play log, the frame shown. False when the window closed or the step
    // failed (then `failure` is 1).
    bool PlayFrame(ScriptPlayer& player, bool scripted, int& failure) {
        if (!platform_.BeginFrame(e_)) return false;
        if (o_.bot) bot_.Act();
        else if (scripted) player.Act(e_);
        auto start = std::chrono::steady_clock::now();
        try {
            e_.Step(platform_.FrameDelta());
        } catch (const std::exception& ex) {
            // A save that failed (a full disk, say): the run stops; the files on disk stay whole.
            err_ << "knockblock: " << ex.what() << "\n";
            failure = 1;
            return false;
        }
        auto stop = std::chrono::steady_clock::now();
        if (trace_) trace_->Poll();
        if (o_.playLog) log_.Poll(e_);
        platform_.EndFrame(e_);
        if (o_.benchFrames > 0) stats_.Add(std::chrono::duration<double, std::milli>(stop - start).count(), platform_.LastDrawCpuMs());
        ++frames_;
        return true;
    }

    // With --levels, once the last level asked for has ended: its screen plays out and the run
    // ends when the scene reloads (the money count-up has finished, or the restart was tapped).
    // Headless with no bot and a finished script nobody will tap again: a short wait lets a tap
    // already made finish.
    bool LastLevelPlayedOut(const ScriptPlayer& player) {
        if (o_.levels == 0 || ended_ < o_.levels) return false;
        if (loadsAtEnd_ < 0) loadsAtEnd_ = e_.sceneLoadCount();
        if (e_.sceneLoadCount() != loadsAtEnd_) return true;
        if (windowed_ || o_.bot || !player.done()) return false;
        if (idleSince_ < 0) idleSince_ = e_.clock().time;
        return e_.clock().time - idleSince_ >= kLastScreenWait;
    }

    // --frames or --bench-frames frames have been played.
    bool FrameLimitReached() const { return (o_.frames > 0 && frames_ >= o_.frames) || (o_.benchFrames > 0 && frames_ >= o_.benchFrames); }

    // A headless run that plays on its own has gone too long without a level ending.
    bool Stuck() const { return !windowed_ && (o_.bot || o_.levels > 0) && e_.clock().time - lastEnd_ > kStuckAfter; }

    engine::Engine& e_;
    engine::Platform& platform_;
    const bool windowed_;
    const PlayOptions& o_;
    std::unique_ptr<TraceFile> traceFile_;
    std::ostream& out_;
    std::ostream& err_;
    std::unique_ptr<TraceWriter> trace_;
    PlayLog log_;
    FrameStats stats_;
    int ended_ = 0;       // levels ended (passed or failed)
    double lastEnd_ = 0;  // game time the last one ended
    int frames_ = 0;
    int loadsAtEnd_ = -1;    // scene loads when the last level asked for ended
    double idleSince_ = -1;  // game time the closing wait began
    std::unique_ptr<GameInstall> install_;
    Bot bot_;
};

// A seed that differs from run to run.
std::uint64_t ClockSeed() { return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()); }

// "three levels"
std::string LevelCount(int n) {
    static const char* const kWords[] = {"no", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten"};
    std::string count = n >= 0 && n <= 10 ? kWords[n] : std::to_string(n);
    return count + (n == 1 ? " level" : " levels");
}

// A data folder of its own for a run of level files, so that they play from the first and
// the game's own progress stays as it was; removed with everything in it when the run ends.
class TrialDataFolder {
public:
    // Throws RunStop when no folder can be made.
    TrialDataFolder() {
        std::error_code ec;
        std::string pattern = (fs::temp_directory_path(ec) / "knockblock-levels-XXXXXX").string();
        if (ec || !::mkdtemp(pattern.data())) throw RunStop(1, "cannot make a data folder for the level files in " + pattern);
        path_ = pattern;
    }
    ~TrialDataFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TrialDataFolder(const TrialDataFolder&) = delete;
    TrialDataFolder& operator=(const TrialDataFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Without a window the play log is printed; with nobody to play (no bot, no script, no frame
// count, and no --headless that asked for exactly that) the bot plays, as with no display.
void PlayWithoutWindow(PlayOptions& o, std::ostream& out) {
    o.playLog = true;
    if (!o.bot && o.input.empty() && o.frames == 0 && !o.headless) {
        o.bot = true;
        if (o.levels == 0) o.levels = o.levelFiles.empty() ? 3 : static_cast<int>(o.levelFiles.size());
        out << "knockblock: no display, so the bot plays " << LevelCount(o.levels) << " headless.\n";
    }
    // The bot plays each level file once.
    if (o.bot && o.levels == 0 && o.frames == 0 && !o.levelFiles.empty()) o.levels = static_cast<int>(o.levelFiles.size());
}

int RunPlay(PlayOptions o, std::ostream& out, std::ostream& err) {
    const bool sceneGiven = !o.scene.empty();
    if (o.scene.empty()) o.scene = (fs::path(DefaultAssetsDir()) / "scenes" / "game.json").string();
    // Before anything is opened: a quit signal from now on ends the run between frames.
    QuitSignals quitSignals;
    try {
        std::optional<TrialDataFolder> trial;
        if (o.dataDir.empty() && !o.levelFiles.empty()) o.dataDir = trial.emplace().path();
        if (o.dataDir.empty()) o.dataDir = DefaultDataDir();
        o.trialData = trial.has_value();
        // Everything that can be refused is read before anything is written to the data dir.
        PlayInputs inputs = ReadPlayInputs(o, sceneGiven);
        engine::DataFolder dataFolder;
        LockDataFolder(dataFolder, o.dataDir);
        std::unique_ptr<TraceFile> traceFile = OpenTraceFile(o);

        engine::Engine e;
        e.screen().width = o.width;
        e.screen().height = o.height;
        SetUpRunEngine(e, o.scene, o.dataDir, o.seeded ? o.seed : ClockSeed());
        bool windowed = false;
        std::unique_ptr<engine::Platform> platform = OpenPlatform(e, o, err, windowed);
        if (!windowed) PlayWithoutWindow(o, out);
        std::string refused = UseDataFolder(
            e, o.dataDir, [&err](const std::string& problem) { err << "knockblock: " << problem << "\n"; }, &dataFolder);
        if (!refused.empty()) throw RunStop(2, refused);
        if (auto* client = dynamic_cast<engine::FileAnalyticsClient*>(&e.analytics()); client && !o.analyticsUrl.empty())
            client->SendTo(o.analyticsUrl, engine::Settings::GetInt("Send", 1) != 0);

        // The order of shutdown is the reverse of the declarations: the run stops the
        // platform's sound, then frees the game (its assets and sound clips), then the platform
        // goes (the window, the audio device), then the engine. A mixer voice never outlives
        // the clip it reads.
        PlayRun run(e, *platform, windowed, o, std::move(traceFile), out, err);
        run.Install(std::move(inputs.scene));
        return run.Finish(run.PlayFrames(inputs.script));
    } catch (const RunStop& stop) {
        err << "knockblock: " << stop.what() << "\n";
        return stop.code;
    }
}

}  // namespace

void SetWindowFactory(WindowFactory factory) { windowFactory = factory; }

bool DisplayAvailable() {
    const char* d = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (d && *d) || (w && *w);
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
#ifdef KB_HAVE_COLLECTOR
        if (!args.empty() && args[0] == "collect") return collector::RunCollect({args.begin() + 1, args.end()}, out, err);
#endif
        if (!args.empty() && args[0] == "play") i = 1;
        else if (!args.empty() && args[0].rfind("--", 0) != 0)
            throw UsageError("unknown command \"" + args[0] + "\" (use play, levels or collect; see knockblock --help)");
        PlayAsk ask;
        PlayOptions o = ParsePlay(args, i, ask);
        if (ask.help) {
            out << kPlayHelp;
            return 0;
        }
        if (ask.version) {
            out << "knockblock " << engine::BuildVersion() << " (build " << engine::BuildId() << ")\n";
            return 0;
        }
        // --headless asks for no window: something else has to play.
        if (o.headless && !o.bot && o.input.empty() && o.frames == 0 && o.benchFrames == 0 && o.screenshot.empty())
            throw UsageError(
                "play --headless has nothing to play: add --bot (the bot plays), --input FILE (a script "
                "plays) or --frames N (N frames of the game left to itself)");
        return RunPlay(o, out, err);
    } catch (const UsageError& e) {
        err << "knockblock: " << e.what() << "\n";
        return 2;
    }
}

}  // namespace app
