// app/run_setup.h — an engine set up for a game run; the command line and the browser build
// share it.
//
// A run points its engine at the data folder and at the assets folder (the folder above the
// scene file's own), seeds the shared random source, gives the engine the data folder's
// settings store and analytics client, and installs the game scene. Each problem comes back as
// one line that names the file and the fix, ready to show after "knockblock: "; what a problem
// means for the run (stop, or show it and go on) is the caller's to say.
// The assets folder (scenes/, levels/, resources/, fonts/) is found relative to the program,
// as it is installed (<prefix>/bin/knockblock beside <prefix>/share/knockblock; the build tree
// has the same layout), then in the data directories of $XDG_DATA_DIRS.
// Owns no state; depends on the engine's settings store and analytics client and on
// app/game_scene.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/game_scene.h"
#include "engine/core/engine.h"
#include "engine/services/files.h"

namespace app {

// The assets folder: $KNOCKBLOCK_ASSETS when set; else the first of <program's folder>/../share/
// knockblock and <each of $XDG_DATA_DIRS, default /usr/local/share:/usr/share>/knockblock that
// holds scenes/game.json; else the first of those places (so that a message names where the
// scene file was looked for). The current folder is never looked at.
std::string DefaultAssetsDir();
// The places DefaultAssetsDir looks at without $KNOCKBLOCK_ASSETS, in order.
std::vector<std::string> AssetsDirCandidates();

// Points `e` at `dataDir` and at the assets folder of `sceneFile`, and seeds its random source.
void SetUpRunEngine(engine::Engine& e, const std::string& sceneFile, const std::string& dataDir, std::uint64_t seed);

// Gives `e` the settings store and the analytics client of `dataDir`. Returns "" when the run
// can go on; otherwise why not (the settings file's place holds something that is not a file,
// so no progress could be saved) and nothing is put in place. Problems the run goes on with (a
// damaged settings file kept aside, an analytics file that cannot be written) go to `warn`.
// Stored counts outside their range make the settings file damaged. With `lock`, every save
// first checks that the locked folder is still the one at `dataDir`.
std::string UseDataFolder(engine::Engine& e, const std::string& dataDir, const std::function<void(const std::string&)>& warn,
                          const engine::DataFolder* lock = nullptr);

// Installs the game scene of `setup` in `e` and loads it; null with `error` set when it cannot
// be built.
std::unique_ptr<GameInstall> StartGame(engine::Engine& e, SceneData setup, std::string& error);

}  // namespace app
