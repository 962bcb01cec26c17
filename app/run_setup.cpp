#include "app/run_setup.h"

#include <exception>
#include <filesystem>
#include <utility>

#include "engine/services/analytics_client.h"
#include "engine/services/settings_store.h"
#include "game/registry.h"

namespace app {

void SetUpRunEngine(engine::Engine& e, const std::string& sceneFile, const std::string& dataDir, std::uint64_t seed) {
    e.application().persistentDataPath = dataDir;
    e.application().assetsPath = std::filesystem::path(sceneFile).parent_path().parent_path().string();
    e.random().Seed(seed);
}

std::string UseDataFolder(engine::Engine& e, const std::string& dataDir, const std::function<void(const std::string&)>& warn,
                          const engine::DataFolder* lock) {
    auto store = std::make_unique<engine::FileSettingsStore>(dataDir, game::Registry::StoredRanges(), lock);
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
        error = std::string("cannot build the game scene: ") + ex.what();
        return nullptr;
    }
}

}  // namespace app
