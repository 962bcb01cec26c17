// app/cli.h — the `knockblock` command line.
//
//   knockblock [play] [options]         play the game (headless with the bot when no display)
//   knockblock play --level FILE ...    play those level files, in order
//   knockblock --version                the version and the build id
//   knockblock levels check [FILES...]  prove each level can be cleared within its budget
//   knockblock levels new [options]     generate a level file that passes the check
//   knockblock collect [options]        the publisher's analytics collector (collector/)
// Every subcommand has --help. Exit codes: 0 done, 1 a level cannot be cleared or the run
// failed, 2 bad input (a refused scene, level, script or argument, or a data folder that cannot
// be written), 3 the data folder is in use by another game; each with one line on stderr.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {
class Engine;
class Platform;
}

namespace app {

// The exit code of a game started on a data folder that another game is using.
constexpr int kExitDataFolderInUse = 3;

// Runs the command line; returns the exit code. `out` and `err` receive the output.
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// `--data-dir`, else $XDG_DATA_HOME/knockblock, else ~/.local/share/knockblock.
std::string DefaultDataDir();

// A wrong argument: reported as one line and exit code 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The value after a[i] for option `opt`, moving `i` onto it. A missing value, or one that starts with
// "--" (the next option, taken for a value by mistake), raises a UsageError naming the option.
std::string OptionValue(const std::vector<std::string>& a, std::size_t& i, const std::string& opt);

// The value of option `opt`: digits only (no sign or spaces), from `lo` (at least 0) to `hi`;
// anything else raises a UsageError that gives the range.
int ParseWholeNumber(const std::string& opt, const std::string& v, int lo, int hi);

// ---- play ----
struct PlayOptions {
    std::string scene;                    // scene file
    std::vector<std::string> levelFiles;  // --level: these files in order, not the scene's lists
    std::string dataDir;                  // where settings.json and analytics.jsonl live
    bool headless = false;                // force the headless backend
    bool bot = false;
    int levels = 0;     // stop after this many levels ended (0: until interrupted)
    std::string input;  // input script
    std::string trace;  // trace file
    std::uint64_t seed = 0;
    bool seeded = false;
    int width = 1080, height = 1920;
    bool dev = false;          // developer tools shown
    std::string screenshot;    // write a PNG of the last frame
    int frames = 0;            // stop after this many frames (0: no limit)
    int benchFrames = 0;       // print frame-time statistics over this many frames
    bool playLog = false;      // print a short readable log of each level (set without a window)
    bool trialData = false;    // the data folder is a throwaway one (a run of --level files)
    std::string analyticsUrl;  // the collector the analytics calls are sent to (empty: none)
};

// Opens the window platform (engine/platform/platform.h) for `options`; null with `error` set
// when no window can be opened. Without one, play runs on the headless platform.
using WindowFactory = std::unique_ptr<engine::Platform> (*)(engine::Engine& e, const PlayOptions& options, std::string& error);
// Installs the window front end (main does this when the program was built with one).
void SetWindowFactory(WindowFactory factory);
// True when a display looks available ($DISPLAY or $WAYLAND_DISPLAY set).
bool DisplayAvailable();

}  // namespace app
