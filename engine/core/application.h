// engine/core/application.h — facts about the running program.
//
// The target frame rate, the persistent data directory (where settings, analytics and save
// files live), the assets directory (scene, level and resource files), and whether the game
// runs inside an editor (never, for this program; tests may switch it). Owned by the Engine;
// reached through the `Application` facade.
#pragma once

#include <atomic>
#include <string>

namespace engine {

struct ApplicationInfo {
    int targetFrameRate = -1;
    std::string persistentDataPath = ".";
    std::string assetsPath = "assets";
    bool isEditor = false;
    bool quitRequested = false;
};

namespace Application {
int targetFrameRate();
void SetTargetFrameRate(int fps);
const std::string& persistentDataPath();
const std::string& assetsPath();
bool isEditor();
void Quit();
// Set (from a signal handler: a lock-free atomic is safe there) when the process is asked to
// quit; work the frame waits for gives up when it is set.
std::atomic<bool>& QuitSignalled();
}  // namespace Application

}  // namespace engine
