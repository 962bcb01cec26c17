#include "engine/platform/sdl/sdl_window.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <SDL2/SDL.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/platform/sdl/display_check.h"
#include "engine/platform/sdl/gl_renderer.h"
#include "engine/platform/sdl/png.h"
#include "engine/services/haptics.h"

namespace engine::sdl {

namespace {

// Runs `open` with the standard error stream sent nowhere: the sound libraries print lines of
// their own about every device they cannot open, and the window logs one line instead. Only
// the main thread writes to it while the window opens.
template <typename F>
void WithoutErrorOutput(F open) {
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    const int nowhere = ::open("/dev/null", O_WRONLY);
    if (saved >= 0 && nowhere >= 0) ::dup2(nowhere, STDERR_FILENO);
    open();
    std::fflush(stderr);
    if (saved >= 0) ::dup2(saved, STDERR_FILENO);
    if (saved >= 0) ::close(saved);
    if (nowhere >= 0) ::close(nowhere);
}

// Mixes overlapping one-shots on SDL's audio thread. A voice reads its clip's samples in place
// (no copy per play): the clip must stay until the voice ends or Clear has dropped it.
class Mixer {
public:
    // One music voice loops under the one-shots; the pause holds the one-shots only (the music
    // has its own switch upstream).
    struct Voice {
        const std::vector<float>* samples;
        double pos;
        double step;
        float volume;
    };
    static void Callback(void* self, Uint8* stream, int len) {
        static_cast<Mixer*>(self)->Fill(reinterpret_cast<float*>(stream), static_cast<std::size_t>(len) / sizeof(float));
    }
    void Fill(float* out, std::size_t n) {
        std::fill(out, out + n, 0.0f);
        std::lock_guard<std::mutex> g(lock_);
        if (music_.samples && music_.samples->size() > 1) {
            const double end = static_cast<double>(music_.samples->size() - 1);
            for (std::size_t i = 0; i < n; ++i) {
                const std::size_t k = static_cast<std::size_t>(music_.pos);
                const double f = music_.pos - static_cast<double>(k);
                out[i] += static_cast<float>((*music_.samples)[k] * (1 - f) + (*music_.samples)[k + 1] * f) * music_.volume;
                music_.pos += music_.step;
                if (music_.pos >= end) music_.pos -= end;
            }
        }
        if (paused_) {
            for (std::size_t i = 0; i < n; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
            return;
        }
        for (Voice& v : voices_) {
            for (std::size_t i = 0; i < n; ++i) {
                std::size_t k = static_cast<std::size_t>(v.pos);
                if (k + 1 >= v.samples->size()) {
                    v.pos = static_cast<double>(v.samples->size());
                    break;
                }
                double f = v.pos - static_cast<double>(k);
                float s = static_cast<float>((*v.samples)[k] * (1 - f) + (*v.samples)[k + 1] * f);
                out[i] += s * v.volume;
                v.pos += v.step;
            }
        }
        voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                     [](const Voice& v) { return v.pos + 1 >= static_cast<double>(v.samples->size()); }),
                      voices_.end());
        for (std::size_t i = 0; i < n; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
    }
    void Play(const AudioClip* clip, float pitch, float volume, int deviceRate) {
        if (!clip || clip->samples.empty()) return;
        std::lock_guard<std::mutex> g(lock_);
        if (voices_.size() > 32) voices_.erase(voices_.begin());
        voices_.push_back({&clip->samples, 0.0, static_cast<double>(clip->frequency) / deviceRate * std::max(0.05f, pitch), volume});
    }
    void SetPaused(bool p) {
        std::lock_guard<std::mutex> g(lock_);
        paused_ = p;
    }
    // Loops `clip` (null: no music); the clip playing already only takes the new volume.
    void SetMusic(const AudioClip* clip, float volume, int deviceRate) {
        std::lock_guard<std::mutex> g(lock_);
        if (!clip || clip->samples.empty()) {
            music_ = {};
            return;
        }
        if (music_.samples != &clip->samples) music_ = {&clip->samples, 0.0, static_cast<double>(clip->frequency) / deviceRate, volume};
        music_.volume = volume;
    }
    // Drops every voice and the music: no clip is read after this returns.
    void Clear() {
        std::lock_guard<std::mutex> g(lock_);
        voices_.clear();
        music_ = {};
    }

private:
    std::mutex lock_;
    std::vector<Voice> voices_;
    Voice music_{nullptr, 0.0, 1.0, 0.0f};
    bool paused_ = false;
};

}  // namespace

struct SdlWindow::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    SDL_AudioDeviceID audio = 0;
    // Replaced in Open by the rate the device reports; Play needs it to work out each voice's
    // step.
    int audioRate = 44100;
    Mixer mixer;
    GlRenderer renderer;
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
    bool first = true;
    bool vsync = true;
    bool hold = true;
    float pulse = 0;
    // Size in pixels, which on a high-density display is larger than the window size SDL reports.
    int drawW = 0, drawH = 0;
    double drawCpuMs = 0;
    // Not owned, and set only at the end of Open. The destructor uses it to disconnect, so the
    // engine must still exist then.
    Engine* engine = nullptr;

    // Unhooks the engine's sound from the mixer, closes the device (SDL_CloseAudioDevice returns
    // once the audio thread has stopped: no callback runs after it) and drops every voice, so
    // that no clip is read again. Sound stays off for the rest of the window's life.
    void StopSound() {
        if (engine) DisconnectOutputs(*engine);
        engine = nullptr;
        if (audio) SDL_CloseAudioDevice(audio);
        audio = 0;
        mixer.Clear();
    }

    ~Impl() {
        StopSound();
        if (gl) SDL_GL_DeleteContext(gl);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }
};

SdlWindow::SdlWindow() : impl_(std::make_unique<Impl>()) {}
SdlWindow::~SdlWindow() = default;

bool SdlWindow::Open(Engine& e, const WindowConfig& c, std::string& error) {
    Impl& m = *impl_;
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (std::string problem = DisplayProblem(); !problem.empty()) {
        error = problem;
        return false;
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("SDL_Init: ") + SDL_GetError();
        return false;
    }
    // Without a display SDL falls back to drivers that draw nowhere: a window no one sees.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (!(asked && *asked) && (driver == "offscreen" || driver == "dummy")) {
        error = "no display to open (only SDL's " + driver + " driver started)";
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

    // Portrait, scaled down to fit the display when it is smaller.
    int w = c.width, h = c.height;
    SDL_Rect usable;
    if (!c.exactSize && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0) {
        float s = std::min(1.0f, std::min(static_cast<float>(usable.w) * 0.95f / w, static_cast<float>(usable.h) * 0.92f / h));
        w = static_cast<int>(static_cast<float>(w) * s);
        h = static_cast<int>(static_cast<float>(h) * s);
    }
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (c.hidden) flags |= SDL_WINDOW_HIDDEN;
    m.window = SDL_CreateWindow(c.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!m.window) {
        error = std::string("SDL_CreateWindow: ") + SDL_GetError();
        return false;
    }
    m.gl = SDL_GL_CreateContext(m.window);
    if (!m.gl) {
        error = std::string("OpenGL 3.3 context: ") + SDL_GetError();
        return false;
    }
    m.vsync = c.vsync;
    m.hold = c.holdFrameRate;
    SDL_GL_SetSwapInterval(c.vsync ? 1 : 0);
    std::string font = c.fontPath.empty() ? "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf" : c.fontPath;
    std::string bold = c.boldFontPath.empty() ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf" : c.boldFontPath;
    if (!m.renderer.Init(font, bold, error)) return false;
    SDL_GL_GetDrawableSize(m.window, &m.drawW, &m.drawH);
    e.screen().width = m.drawW;
    e.screen().height = m.drawH;

    // Sound: optional (a machine without an audio device still plays, silently).
    std::string soundProblem;
    WithoutErrorOutput([&m, &soundProblem] {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            soundProblem = SDL_GetError();
            return;
        }
        SDL_AudioSpec want{}, have{};
        want.freq = 44100;
        want.format = AUDIO_F32SYS;
        want.channels = 1;
        want.samples = 512;
        want.callback = &Mixer::Callback;
        want.userdata = &m.mixer;
        m.audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (m.audio) m.audioRate = have.freq;
        else soundProblem = SDL_GetError();
    });
    if (m.audio) SDL_PauseAudioDevice(m.audio, 0);
    else e.log().Write(LogLevel::Info, "No sound device (" + soundProblem + "): sound is off");
    m.engine = &e;
    Impl* self = &m;
    ConnectOutputs(e, {[self](const AudioClip* clip, float pitch, float volume) {
                           if (self->audio) self->mixer.Play(clip, pitch, volume, self->audioRate);
                       },
                       [self](bool p) { self->mixer.SetPaused(p); },
                       [self](HapticPreset p) { self->pulse = p == HapticPreset::SoftImpact ? 0.5f : 1.0f; },
                       [self](const AudioClip* clip, float volume) {
                           if (self->audio) self->mixer.SetMusic(clip, volume, self->audioRate);
                       }});
    return true;
}

bool SdlWindow::BeginFrame(Engine& e) {
    Impl& m = *impl_;
    InputState& in = e.input();
    SDL_Event ev;
    int winW = 1, winH = 1;
    SDL_GetWindowSize(m.window, &winW, &winH);
    SDL_GL_GetDrawableSize(m.window, &m.drawW, &m.drawH);
    e.screen().width = m.drawW;
    e.screen().height = m.drawH;
    float sx = static_cast<float>(m.drawW) / std::max(1, winW), sy = static_cast<float>(m.drawH) / std::max(1, winH);
    auto toPointer = [&](float x, float y) { return Vector2{x * sx, static_cast<float>(m.drawH) - y * sy}; };
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
            case SDL_QUIT: return false;
            case SDL_MOUSEMOTION: in.SetPointerPosition(toPointer(static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y))); break;
            case SDL_MOUSEBUTTONDOWN:
                if (ev.button.button == SDL_BUTTON_LEFT) {
                    in.SetPointerPosition(toPointer(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y)));
                    in.SetPointerDown(true);
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (ev.button.button == SDL_BUTTON_LEFT) in.SetPointerDown(false);
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // The first finger is the pointer; others are ignored unless multi-touch is on.
                SDL_TouchID touch = ev.tfinger.touchId;
                SDL_Finger* first = SDL_GetNumTouchFingers(touch) > 0 ? SDL_GetTouchFinger(touch, 0) : nullptr;
                if (ev.type != SDL_FINGERUP && first && first->id != ev.tfinger.fingerId && !in.multiTouchEnabled) break;
                in.SetPointerPosition({ev.tfinger.x * static_cast<float>(m.drawW), (1.0f - ev.tfinger.y) * static_cast<float>(m.drawH)});
                if (ev.type == SDL_FINGERDOWN) in.SetPointerDown(true);
                if (ev.type == SDL_FINGERUP) in.SetPointerDown(false);
                in.SetTouchCount(SDL_GetNumTouchFingers(touch));
                break;
            }
            case SDL_MOUSEWHEEL: in.SetScroll({static_cast<float>(ev.wheel.x), static_cast<float>(ev.wheel.y)}); break;
            case SDL_KEYDOWN: {
                if (ev.key.repeat) break;
                // Esc and Q quit, as closing the window does.
                if (ev.key.keysym.sym == SDLK_ESCAPE || ev.key.keysym.sym == SDLK_q) return false;
                const char* name = SDL_GetKeyName(ev.key.keysym.sym);
                KeyCode k = KeyFromName(name);
                if (k != KeyCode::None) in.PressKey(k);
                break;
            }
            default: break;
        }
    }
    return true;
}

double SdlWindow::FrameDelta() {
    Impl& m = *impl_;
    auto now = std::chrono::steady_clock::now();
    double dt = std::chrono::duration<double>(now - m.last).count();
    m.last = now;
    // The first interval would include the time since construction, such as loading, so a nominal
    // frame is returned instead.
    if (m.first) {
        m.first = false;
        return 1.0 / 60.0;
    }
    // A stall (a dragged window, a breakpoint) must not jump the game ahead.
    return std::min(dt, 0.1);
}

void SdlWindow::EndFrame(Engine& e) {
    Impl& m = *impl_;
    m.renderer.SetPulse(m.pulse);
    // Fades per frame, not per second, after the current value was handed over. A full pulse shows
    // for nine frames (1.0 down to 0.04) and a soft one of 0.5 for five.
    m.pulse = std::max(0.0f, m.pulse - 0.12f);
    // Thread CPU time: the renderer's own work, not the rasteriser's threads or waits for them.
    auto cpuNow = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
    };
    const double drawStart = cpuNow();
    m.renderer.Draw(e, m.drawW, m.drawH);
    m.drawCpuMs = cpuNow() - drawStart;
    SDL_GL_SwapWindow(m.window);
    int fps = e.application().targetFrameRate;
    // `last` was stamped by FrameDelta, so the wait covers only what remains of the frame. At 60
    // frames a second with 5 ms spent, it sleeps about 11.7 ms. With vsync on, pacing is left to
    // the swap.
    if (!m.vsync && m.hold && fps > 0) {
        auto frame = std::chrono::duration<double>(1.0 / fps);
        auto spent = std::chrono::steady_clock::now() - m.last;
        if (spent < frame) std::this_thread::sleep_for(frame - spent);
    }
}

double SdlWindow::LastDrawCpuMs() const { return impl_->drawCpuMs; }

void SdlWindow::StopSound(Engine& e) {
    DisconnectOutputs(e);
    impl_->StopSound();
}

bool SdlWindow::Screenshot(const std::string& path, std::string& error) {
    Impl& m = *impl_;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(m.drawW) * m.drawH * 4);
    // The front buffer's content is not reliable after a swap: draw the frame again into the
    // back buffer and read that.
    if (m.engine) m.renderer.Draw(*m.engine, m.drawW, m.drawH);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, m.drawW, m.drawH, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // Rows come bottom first; the PNG wants the top row first.
    std::vector<std::uint8_t> flipped(pixels.size());
    std::size_t row = static_cast<std::size_t>(m.drawW) * 4;
    for (int y = 0; y < m.drawH; ++y)
        std::copy_n(pixels.data() + static_cast<std::size_t>(m.drawH - 1 - y) * row, row,
                    flipped.data() + static_cast<std::size_t>(y) * row);
    for (std::size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
    return WritePng(path, m.drawW, m.drawH, flipped, error);
}

}  // namespace engine::sdl
