// The command line's play run in the SDL window, ended while one of the game's own sounds is
// still playing. The game's clips go with the run, before the window and its audio device; the
// window here holds its own shutdown back a while, as a slow machine would, so its audio thread
// keeps asking for samples after the run has let go of the game. Under the address sanitizer a
// voice still reading a freed clip is reported from that thread. SDL's dummy audio driver stands
// in for a sound card (it runs the audio thread like a real one); the window needs a display,
// so CMake runs this under xvfb-run. Skipped when no window can be opened.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "app/cli.h"
#include "app/window/sdl_window_factory.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/platform/platform.h"
#include "presentation/sound_manager.h"

namespace fs = std::filesystem;

namespace {

// What the lingering window saw.
struct Seen {
    bool opened = false;
    bool played = false;
    std::string audioDriver;
};
Seen seen;

// The SDL window with a slow shutdown. After its first frame it plays the game's level-completed
// chime at the lowest pitch (about 17 s long), so the sound is still playing when the run ends.
class LingeringWindow final : public engine::Platform {
public:
    explicit LingeringWindow(std::unique_ptr<engine::Platform> window) : window_(std::move(window)) {}
    // The window (and its audio device) stays open a while longer before it goes: its audio
    // thread mixes a few dozen more blocks.
    ~LingeringWindow() override { std::this_thread::sleep_for(std::chrono::milliseconds(400)); }
    bool BeginFrame(engine::Engine& e) override { return window_->BeginFrame(e); }
    double FrameDelta() override { return window_->FrameDelta(); }
    void EndFrame(engine::Engine& e) override {
        window_->EndFrame(e);
        if (seen.played) return;
        auto* sounds = engine::Objects::FindObjectOfType<presentation::SoundManager>();
        if (!sounds || !sounds->levelCompletedSound) return;
        e.audio().Play(sounds->levelCompletedSound.get(), 0.05f, 1.0f);
        seen.played = true;
        if (const char* driver = SDL_GetCurrentAudioDriver()) seen.audioDriver = driver;
    }
    void StopSound(engine::Engine& e) override { window_->StopSound(e); }

private:
    std::unique_ptr<engine::Platform> window_;
};

std::unique_ptr<engine::Platform> OpenLingeringWindow(engine::Engine& e, const app::PlayOptions& o, std::string& error) {
    std::unique_ptr<engine::Platform> window = app::OpenSdlWindow(e, o, error);
    if (!window) return nullptr;
    seen.opened = true;
    return std::make_unique<LingeringWindow>(std::move(window));
}

// Plays three frames in the lingering window with SDL's audio driver `driver`; returns the exit
// code, with the error stream in `err`.
int PlayThreeFrames(const char* driver, std::string& err) {
    ::setenv("SDL_AUDIODRIVER", driver, 1);
    seen = {};
    fs::path data = fs::temp_directory_path() / ("kb_window_audio_" + std::to_string(::getpid()));
    fs::remove_all(data);
    app::SetWindowFactory(&OpenLingeringWindow);
    std::ostringstream out, errors;
    int rc = app::RunCommandLine({"play", "--scene", std::string(KB_SOURCE_DIR) + "/assets/scenes/game.json", "--data-dir", data.string(),
                                  "--width", "270", "--height", "480", "--frames", "3"},
                                 out, errors);
    app::SetWindowFactory(nullptr);
    fs::remove_all(data);
    err = errors.str();
    return rc;
}

}  // namespace

TEST(WindowAudio, ASoundPlayingWhenTheRunEndsIsStoppedBeforeTheGameGoes) {
    if (!app::DisplayAvailable()) GTEST_SKIP() << "no display (run under xvfb-run)";
    std::string err;
    int rc = PlayThreeFrames("dummy", err);
    if (!seen.opened) GTEST_SKIP() << "no window could be opened: " << err;
    EXPECT_EQ(rc, 0) << err;
    EXPECT_TRUE(seen.played);
    EXPECT_EQ(seen.audioDriver, "dummy") << "the device was open and its audio thread running";
}

// A machine with no sound output: the window opens without an audio device, plays silently and
// ends cleanly, with nothing said about the missing sound.
TEST(WindowAudio, AMachineWithoutSoundPlaysSilently) {
    if (!app::DisplayAvailable()) GTEST_SKIP() << "no display (run under xvfb-run)";
    std::string err;
    int rc = PlayThreeFrames("kb-no-such-audio-driver", err);
    if (!seen.opened) GTEST_SKIP() << "no window could be opened: " << err;
    EXPECT_EQ(rc, 0) << err;
    EXPECT_TRUE(seen.played);
    EXPECT_EQ(seen.audioDriver, "") << "no audio driver was started";
    EXPECT_EQ(err, "");
}
