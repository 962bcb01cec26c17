#include "engine/platform/web/web_window.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <cctype>
#include <cstdint>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/platform/sdl/gl_renderer.h"
#include "engine/services/haptics.h"

// ---- page side: Web Audio and vibration ----

// The one audio context, made and resumed on the first gesture by the page (index.html).
// The EM_JS bodies are JavaScript, which the C++ formatter would break.
// clang-format off
EM_JS(int, kb_audio_ready, (), { return (typeof kbAudio !== 'undefined' && kbAudio.ctx && kbAudio.ctx.state === 'running') ? 1 : 0; });

// Plays a clip, its samples copied into an AudioBuffer once (keyed by `id`; the page's kbAudio.bufferOf).
EM_JS(void, kb_audio_play, (int id, const float* samples, int count, int rate, float pitch, float volume), {
    if (typeof kbAudio === 'undefined' || !kbAudio.ctx || kbAudio.ctx.state !== 'running' || count <= 0) return;
    var ctx = kbAudio.ctx;
    var src = ctx.createBufferSource();
    src.buffer = kbAudio.bufferOf(id, samples, count, rate);
    src.playbackRate.value = Math.max(0.05, pitch);
    var gain = ctx.createGain();
    gain.gain.value = volume;
    src.connect(gain);
    gain.connect(ctx.destination);
    src.start();
    kbAudio.played++;
});

// Loops a clip (copied into an AudioBuffer once, keyed by `id`) under the effects; a clip
// looping already only takes the new volume.
EM_JS(void, kb_music_play, (int id, const float* samples, int count, int rate, float volume), {
    if (typeof kbAudio === 'undefined' || !kbAudio.ctx || kbAudio.ctx.state !== 'running') return;
    var ctx = kbAudio.ctx;
    if (kbAudio.music && kbAudio.music.id === id) {
        kbAudio.music.gain.gain.value = volume;
        return;
    }
    if (count <= 0) return;
    if (kbAudio.music) kbAudio.music.src.stop();
    var src = ctx.createBufferSource();
    src.buffer = kbAudio.bufferOf(id, samples, count, rate);
    src.loop = true;
    var gain = ctx.createGain();
    gain.gain.value = volume;
    src.connect(gain);
    gain.connect(ctx.destination);
    src.start();
    kbAudio.music = { id: id, src: src, gain: gain };
});

EM_JS(void, kb_music_stop, (), {
    if (typeof kbAudio !== 'undefined' && kbAudio.music) {
        kbAudio.music.src.stop();
        kbAudio.music = null;
    }
});

// `preset` indexes the table, so its order must match the values of HapticPreset. An index outside
// it gives 15 ms. Entries alternate between vibrating and pausing: 20, 60, 20 is two short buzzes
// with a gap.
EM_JS(void, kb_vibrate, (int preset), {
    // Milliseconds per preset: soft, success, failure, warning, light, medium, heavy, rigid, selection.
    var patterns = [[12], [20, 60, 20], [40, 60, 40, 60, 40], [30, 80, 30], [15], [25], [40], [20], [8]];
    if (navigator.vibrate) navigator.vibrate(patterns[preset] || [15]);
});
// clang-format on

namespace engine::web {

namespace {

// Input as the browser reported it. Coordinates stay in CSS pixels until BeginFrame converts them
// with that frame's canvas size.
struct PointerEvent {
    enum Kind { Move, Down, Up } kind;
    float x, y;   // CSS pixels from the canvas's top left
    int touches;  // fingers down after this event; -1 for the mouse
};

}  // namespace

struct WebWindow::Impl {
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE gl = 0;
    engine::sdl::GlRenderer renderer;
    std::string canvas;
    int drawW = 1, drawH = 1;
    double cssW = 1, cssH = 1;
    double last = 0;
    bool first = true;
    bool paused = false;
    // The music to loop, started once the page's audio runs (after the first gesture).
    const AudioClip* music = nullptr;
    float musicVolume = 0;
    bool musicStarted = false;
    void StartMusicWhenReady() {
        if (!music || musicStarted || !kb_audio_ready()) return;
        kb_music_play(static_cast<int>(reinterpret_cast<std::uintptr_t>(music)), music->samples.data(),
                      static_cast<int>(music->samples.size()), music->frequency, musicVolume);
        musicStarted = true;
    }
    std::deque<PointerEvent> queue;
    std::deque<KeyCode> keys;
    long finger = -1;  // identifier of the finger that is the pointer, -1: none
    bool down = false;
    Engine* engine = nullptr;

    long pixelBudget = 0;

    // Drawing buffer = CSS size x device pixel ratio, or fewer pixels of the same shape when
    // that is over the budget.
    void FollowSize() {
        double w = 0, h = 0;
        emscripten_get_element_css_size(canvas.c_str(), &w, &h);
        double ratio = emscripten_get_device_pixel_ratio();
        const bool capped = pixelBudget > 0 && w * h * ratio * ratio > static_cast<double>(pixelBudget);
        if (capped) ratio = std::sqrt(static_cast<double>(pixelBudget) / (w * h));
        // Capped, rounded down so the buffer stays within the budget.
        auto side = [&](double css) { return std::max(1, static_cast<int>(capped ? std::floor(css * ratio) : std::lround(css * ratio))); };
        int bw = side(w), bh = side(h);
        cssW = std::max(1.0, w);
        cssH = std::max(1.0, h);
        if (bw != drawW || bh != drawH) {
            drawW = bw;
            drawH = bh;
            emscripten_set_canvas_element_size(canvas.c_str(), drawW, drawH);
        }
    }
    Vector2 ToPointer(float x, float y) const {
        return {static_cast<float>(x * drawW / cssW), static_cast<float>(drawH - y * drawH / cssH)};
    }

    static EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* ev, void* self) {
        Impl& m = *static_cast<Impl*>(self);
        int downCount = 0;
        for (int i = 0; i < ev->numTouches; ++i)
            if (type != EMSCRIPTEN_EVENT_TOUCHEND && type != EMSCRIPTEN_EVENT_TOUCHCANCEL) ++downCount;
            else if (!ev->touches[i].isChanged) ++downCount;
        bool multi = m.engine && m.engine->input().multiTouchEnabled;
        for (int i = 0; i < ev->numTouches; ++i) {
            const EmscriptenTouchPoint& t = ev->touches[i];
            if (!t.isChanged) continue;
            float x = static_cast<float>(t.targetX), y = static_cast<float>(t.targetY);
            if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
                if (m.finger >= 0 && !multi) continue;  // the first finger stays the pointer
                m.finger = t.identifier;
                m.queue.push_back({PointerEvent::Down, x, y, downCount});
            } else if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
                if (t.identifier == m.finger) m.queue.push_back({PointerEvent::Move, x, y, downCount});
            } else if (t.identifier == m.finger) {
                m.finger = -1;
                m.queue.push_back({PointerEvent::Up, x, y, downCount});
            }
        }
        return EM_TRUE;  // no scrolling, zooming or emulated mouse events
    }
    static EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* ev, void* self) {
        Impl& m = *static_cast<Impl*>(self);
        float x = static_cast<float>(ev->targetX), y = static_cast<float>(ev->targetY);
        if (type == EMSCRIPTEN_EVENT_MOUSEDOWN && ev->button == 0) m.queue.push_back({PointerEvent::Down, x, y, -1});
        else if (type == EMSCRIPTEN_EVENT_MOUSEUP && ev->button == 0) m.queue.push_back({PointerEvent::Up, x, y, -1});
        else if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) m.queue.push_back({PointerEvent::Move, x, y, -1});
        return EM_TRUE;
    }
    static EM_BOOL OnKey(int, const EmscriptenKeyboardEvent* ev, void* self) {
        Impl& m = *static_cast<Impl*>(self);
        if (ev->repeat) return EM_FALSE;
        std::string name = ev->key;
        if (name.size() == 1) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        KeyCode k = KeyFromName(name.c_str());
        // Esc quits the desktop window; a page has nothing to quit, so it is left to the browser
        // (leaving full screen, say).
        if (k == KeyCode::None || k == KeyCode::Escape) return EM_FALSE;
        m.keys.push_back(k);
        return EM_TRUE;
    }
};

WebWindow::WebWindow() : impl_(std::make_unique<Impl>()) {}

WebWindow::~WebWindow() {
    Impl& m = *impl_;
    // The connected callbacks point into Impl, so they are removed before it is freed. The engine
    // must still exist at this point.
    if (m.engine) DisconnectOutputs(*m.engine);
    if (m.gl) emscripten_webgl_destroy_context(m.gl);
}

bool WebWindow::Open(Engine& e, const WebConfig& c, std::string& error) {
    Impl& m = *impl_;
    m.canvas = c.canvas;
    m.pixelBudget = c.pixelBudget;
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    attrs.alpha = EM_FALSE;
    attrs.depth = EM_TRUE;
    // Multisampling only where pixels are large: at two or more device pixels per CSS pixel the
    // edges are already fine, and four samples a pixel would quadruple the fill of a phone screen.
    attrs.antialias = emscripten_get_device_pixel_ratio() < 2.0 ? EM_TRUE : EM_FALSE;
    attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    m.gl = emscripten_webgl_create_context(m.canvas.c_str(), &attrs);
    if (m.gl <= 0) {
        error = "this browser cannot make a WebGL 2 context";
        return false;
    }
    emscripten_webgl_make_context_current(m.gl);
    if (!m.renderer.Init(c.fontPath, c.boldFontPath, error)) return false;
    m.FollowSize();
    e.screen().width = m.drawW;
    e.screen().height = m.drawH;

    const char* target = m.canvas.c_str();
    emscripten_set_touchstart_callback(target, &m, EM_FALSE, &Impl::OnTouch);
    emscripten_set_touchmove_callback(target, &m, EM_FALSE, &Impl::OnTouch);
    emscripten_set_touchend_callback(target, &m, EM_FALSE, &Impl::OnTouch);
    emscripten_set_touchcancel_callback(target, &m, EM_FALSE, &Impl::OnTouch);
    emscripten_set_mousedown_callback(target, &m, EM_FALSE, &Impl::OnMouse);
    emscripten_set_mousemove_callback(target, &m, EM_FALSE, &Impl::OnMouse);
    // A release outside the canvas still ends the drag.
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &m, EM_FALSE, &Impl::OnMouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &m, EM_FALSE, &Impl::OnKey);

    m.engine = &e;
    Impl* self = &m;
    ConnectOutputs(e, {[self](const AudioClip* clip, float pitch, float volume) {
                           if (self->paused || !clip || clip->samples.empty() || !kb_audio_ready()) return;
                           kb_audio_play(static_cast<int>(reinterpret_cast<std::uintptr_t>(clip)), clip->samples.data(),
                                         static_cast<int>(clip->samples.size()), clip->frequency, pitch, volume);
                       },
                       [self](bool p) { self->paused = p; }, [](HapticPreset p) { kb_vibrate(static_cast<int>(p)); },
                       [self](const AudioClip* clip, float volume) {
                           if (!clip || clip->samples.empty()) {
                               kb_music_stop();
                               self->music = nullptr;
                               self->musicStarted = false;
                               return;
                           }
                           if (clip != self->music) self->musicStarted = false;
                           self->music = clip;
                           self->musicVolume = volume;
                           if (self->musicStarted)
                               kb_music_play(static_cast<int>(reinterpret_cast<std::uintptr_t>(clip)), nullptr, 0, clip->frequency, volume);
                           self->StartMusicWhenReady();
                       }});
    return true;
}

bool WebWindow::BeginFrame(Engine& e) {
    Impl& m = *impl_;
    m.FollowSize();
    m.StartMusicWhenReady();
    e.screen().width = m.drawW;
    e.screen().height = m.drawH;
    InputState& in = e.input();
    // Moves up to and including the next press or release; later events wait for the next frame.
    while (!m.queue.empty()) {
        PointerEvent ev = m.queue.front();
        m.queue.pop_front();
        in.SetPointerPosition(m.ToPointer(ev.x, ev.y));
        if (ev.touches >= 0) in.SetTouchCount(ev.touches);
        if (ev.kind == PointerEvent::Down && !m.down) {
            m.down = true;
            in.SetPointerDown(true);
            break;
        }
        if (ev.kind == PointerEvent::Up && m.down) {
            m.down = false;
            in.SetPointerDown(false);
            break;
        }
    }
    while (!m.keys.empty()) {
        in.PressKey(m.keys.front());
        m.keys.pop_front();
    }
    return true;
}

double WebWindow::FrameDelta() {
    Impl& m = *impl_;
    double now = emscripten_get_now() / 1000.0;
    double dt = now - m.last;
    m.last = now;
    // `last` starts at 0, so the first difference would be the page's whole age; a nominal frame
    // is returned instead.
    if (m.first) {
        m.first = false;
        return 1.0 / 60.0;
    }
    return std::clamp(dt, 0.0, 0.1);
}

void WebWindow::EndFrame(Engine& e) {
    Impl& m = *impl_;
    m.renderer.Draw(e, m.drawW, m.drawH);
}

// Taken from the width as measured by the last FollowSize: 400 CSS pixels over an 800-pixel buffer
// give 0.5.
double WebWindow::CssPerPixel() const { return impl_->cssW / impl_->drawW; }

}  // namespace engine::web
