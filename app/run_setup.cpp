/*
 * Locates the assets folder and fits an engine with paths, a seed, storage services and the game
 * scene. The assets search tries an ordered list of places and falls back to its first entry.
 * Failures reach the caller as text: UseDataFolder returns it, while StartGame fills its error
 * argument and returns null.
 */
#include "app/run_setup.h"

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <sstream>
#include <utility>

#include "engine/services/analytics_client.h"
#include "engine/services/settings_store.h"
#include "game/registry.h"

namespace app {

namespace fs = std::filesystem;

namespace {
// The folder of the running program, or empty when the system does not say.
fs::path ProgramFolder() {
    // The error_code overload turns a failed read, as on a system without /proc, into an empty
    // path instead of an exception.
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}
}  // namespace

std::vector<std::string> AssetsDirCandidates() {
    std::vector<std::string> places;
    // A program at /opt/kb/bin/knockblock gives /opt/kb/share/knockblock.
    if (fs::path bin = ProgramFolder(); !bin.empty())
        places.push_back((bin.parent_path() / "share" / "knockblock").lexically_normal().string());
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    // An empty variable counts as unset.
    std::istringstream list(dirs && *dirs ? dirs : "/usr/local/share:/usr/share");
    // Relative entries are ignored, as the data directories' rules ask.
    for (std::string dir; std::getline(list, dir, ':');)
        if (fs::path(dir).is_absolute()) places.push_back((fs::path(dir) / "knockblock").lexically_normal().string());
    return places;
}

std::string DefaultAssetsDir() {
    if (const char* env = std::getenv("KNOCKBLOCK_ASSETS"); env && *env) return env;
    const std::vector<std::string> places = AssetsDirCandidates();
    for (const std::string& dir : places) {
        // A place that cannot be examined counts as a miss, and the search moves on.
        std::error_code ec;
        if (fs::is_regular_file(fs::path(dir) / "scenes" / "game.json", ec)) return dir;
    }
    return places.empty() ? "assets" : places.front();
}

void SetUpRunEngine(engine::Engine& e, const std::string& sceneFile, const std::string& dataDir, std::uint64_t seed) {
    e.application().persistentDataPath = dataDir;
    // The file name goes first, then its folder: data/scenes/game.json gives data, but
    // scenes/game.json gives an empty path.
    e.application().assetsPath = std::filesystem::path(sceneFile).parent_path().parent_path().string();
    e.random().Seed(seed);
}

std::string UseDataFolder(engine::Engine& e, const std::string& dataDir, const std::function<void(const std::string&)>& warn,
                          const engine::DataFolder* lock) {
    auto store = std::make_unique<engine::FileSettingsStore>(dataDir, game::Registry::StoredRanges(), lock);
    // Checked before either Set call, so a refusal leaves the engine's services unchanged.
    if (store->refused())
        return "settings file " + store->path() + " " + store->loadError() + "; move it away so that progress can be saved";
    if (!store->loadError().empty())
        warn("settings file " + store->path() + " is damaged (" + store->loadError() +
             "); starting with defaults; the damaged file is kept as " + store->damagedCopy());
    e.SetSettingsStore(std::move(store));
    auto analytics = std::make_unique<engine::FileAnalyticsClient>(dataDir);
    if (std::string problem = analytics->Problem(); !problem.empty()) warn(problem);
    e.SetAnalyticsClient(std::move(analytics));
    return "";
}

std::unique_ptr<GameInstall> StartGame(engine::Engine& e, SceneData setup, std::string& error) {
    try {
        return std::make_unique<GameInstall>(e, std::move(setup));
    } catch (const std::exception& ex) {
        // On success, error keeps whatever the caller had in it, so test the returned pointer
        // instead.
        error = std::string("cannot build the game scene: ") + ex.what();
        return nullptr;
    }
}

}  // namespace app
