// The browser program: the same game scene as the window build, driven by the page's frames.
//
// The page (index.html) shows the canvas; this program mounts the browser's persistent storage
// (IndexedDB) at /data, waits for its saved files to be read back, then builds the game from
// the packaged /assets and runs one engine step per animation frame. To draw soon, the start
// reads the scene file and only the level it plays; after the first frame the page has the
// other level files read in the browser's idle time (kb_read_levels), so the frames stay
// smooth; a damaged one stops the game with its message, as it would at the start.
// settings.json and
// analytics.jsonl are written exactly as on the desktop; each frame that wrote either of them
// ends with a flush of /data to IndexedDB (a flush asked for while one is running follows it),
// and the page flushes once more when it is hidden or closed. A few functions are exported for
// the browser tests: the game's numbers, where a finger should go for a tap or a clear drag, and
// the sizes of the controls and labels shown.
// The EM_ASM blocks are JavaScript, kept from the C++ formatter (clang-format off/on).
#include <emscripten.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <sstream>
#include <string>

#include "app/bot.h"
#include "app/game_scene.h"
#include "app/run_setup.h"
#include "app/scene_files.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/platform/web/web_window.h"
#include "engine/services/analytics_client.h"
#include "engine/services/settings_store.h"
#include "engine/ui/ui.h"
#include "game/game_manager.h"
#include "game/registry.h"
#include "play/block_manager.h"
#include "presentation/ui_manager.h"

namespace {

struct WebGame {
    engine::Engine engine;
    engine::web::WebWindow window;
    std::unique_ptr<app::GameInstall> install;
    std::unique_ptr<app::Bot> planner;  // plans test gestures only; never touches the pointer
    bool dirty = false;
    double stepMs = 0, drawMs = 0;  // the last frame's game step and drawing call, for measuring
    std::int64_t firstFrameAt = -1;
    bool levelsRead = false;
    bool stopped = false;  // a fatal problem ended the frames
    app::SceneData setup;  // read by kb_start, handed to the game by BuildGame
};

WebGame* running = nullptr;

// Shows a fatal problem on the page and the console.
void Fail(const std::string& what) {
    std::fprintf(stderr, "knockblock: %s\n", what.c_str());
    // clang-format off
    EM_ASM({ if (typeof kbShowError === 'function') kbShowError(UTF8ToString($0)); }, what.c_str());
    // clang-format on
}

void Frame() {
    WebGame& g = *running;
    try {
        g.window.BeginFrame(g.engine);
        double t0 = emscripten_get_now();
        g.engine.Step(g.window.FrameDelta());
        double t1 = emscripten_get_now();
        g.window.EndFrame(g.engine);
        g.stepMs = t1 - t0;
        g.drawMs = emscripten_get_now() - t1;
    } catch (const std::exception& ex) {
        emscripten_cancel_main_loop();
        g.stopped = true;
        Fail(ex.what());
        return;
    }
    if (g.firstFrameAt < 0) {
        g.firstFrameAt = g.engine.clock().frameCount;
        // clang-format off
        EM_ASM({ if (typeof kbFirstFrame === 'function') kbFirstFrame(); });
        // clang-format on
    }
    if (g.dirty) {
        g.dirty = false;
        // clang-format off
        EM_ASM({ kbStorage.flush(); });
        // clang-format on
    }
}

const char* const kSceneFile = "/assets/scenes/game.json";
const char* const kDataFolder = "/data";

// The second step of the start (see kb_start): the data folder, the game, the frames.
void BuildGame(void*) {
    WebGame& g = *running;
    // A problem the game plays on with (a damaged settings file set aside) is shown on the page too.
    std::string why = app::UseDataFolder(g.engine, kDataFolder, [](const std::string& problem) {
        std::fprintf(stderr, "knockblock: %s\n", problem.c_str());
        // clang-format off
        EM_ASM({ kbStorage.notice(UTF8ToString($0)); }, ("Knockblock: " + problem).c_str());
        // clang-format on
    });
    if (!why.empty()) {
        Fail(why);
        return;
    }
    g.engine.settings().SetListener([](const std::string&, const std::optional<engine::SettingsStore::Value>&) { running->dirty = true; });
    g.engine.analytics().SetListener([](const engine::AnalyticsRecord&) { running->dirty = true; });
    g.install = app::StartGame(g.engine, std::move(g.setup), why);
    if (!g.install) {
        Fail(why);
        return;
    }
    g.planner = std::make_unique<app::Bot>(g.engine);
    emscripten_set_main_loop(&Frame, 0, 0);
}

const char* Keep(const std::string& s) {
    static std::string keep;
    keep = s;
    return keep.c_str();
}

}  // namespace

extern "C" {

// Builds the game once /data has been read back; called by the page. The work is split in two
// tasks, so the page stays responsive: this one reads the scene file and opens the drawing
// context, the next one (BuildGame) builds the game and starts the frames.
EMSCRIPTEN_KEEPALIVE void kb_start() {
    if (running) return;
    running = new WebGame();
    WebGame& g = *running;
    try {
        g.setup = app::LoadSceneListing(kSceneFile);
    } catch (const std::exception& ex) {
        Fail(ex.what());
        return;
    }
    app::SetUpRunEngine(g.engine, kSceneFile, kDataFolder, static_cast<std::uint64_t>(emscripten_get_now() * 1000.0));
    std::string why;
    if (!g.window.Open(g.engine, {}, why)) {
        Fail("cannot draw: " + why);
        return;
    }
    emscripten_async_call(&BuildGame, nullptr, 0);
}

// Reads the level files not read yet while less than `ms` milliseconds have passed (none for 0);
// the page calls it in the browser's idle time after the first frame (page.js). 1 while some
// are left, 0 when all are read or the game stopped; a damaged file stops the game with its
// message, as it would at the start.
EMSCRIPTEN_KEEPALIVE int kb_read_levels(double ms) {
    if (!running || !running->install || running->stopped || running->levelsRead) return 0;
    WebGame& g = *running;
    try {
        const double until = emscripten_get_now() + ms;
        while (!g.levelsRead && emscripten_get_now() < until) g.levelsRead = !g.install->assets().ReadNextLevel();
    } catch (const std::exception& ex) {
        emscripten_cancel_main_loop();
        g.stopped = true;
        Fail(ex.what());
        return 0;
    }
    return g.levelsRead ? 0 : 1;
}

// The game's numbers as JSON: level, money (stored and shown), moves left, the sound switch, blocks, frames, the
// last frame's step and draw times and the drawing size.
EMSCRIPTEN_KEEPALIVE const char* kb_state() {
    if (!running || !running->install) return "{}";
    std::ostringstream o;
    game::GameManager* gm = running->engine.scene().FindObjectOfType<game::GameManager>();
    std::string shown = "";
    if (presentation::UIManager* ui = running->engine.scene().FindObjectOfType<presentation::UIManager>())
        if (!ui->moneyCountTexts.empty() && ui->moneyCountTexts[0]) shown = ui->moneyCountTexts[0]->text();
    play::BlockManager* bm = running->engine.scene().FindObjectOfType<play::BlockManager>();
    o << "{\"level\":" << game::Registry::LevelIndex() << ",\"money\":" << game::Registry::MoneyCount() << ",\"moneyShown\":\"" << shown
      << "\",\"moves\":" << (gm ? gm->leftMoveCount() : -1) << ",\"passed\":" << (gm && gm->_levelPassed ? "true" : "false")
      << ",\"blocks\":" << (bm ? static_cast<int>(bm->allBlocks.size()) : -1)
      << ",\"sounds\":" << running->engine.settings().GetInt("Sounds", 1) << ",\"frames\":" << running->engine.clock().frameCount
      << ",\"stepMs\":" << running->stepMs << ",\"drawMs\":" << running->drawMs << ",\"width\":" << running->engine.screen().width
      << ",\"height\":" << running->engine.screen().height << "}";
    return Keep(o.str());
}

// Where to tap the named UI object now, as "[x,y]" in CSS pixels from the canvas's top left; "" when it cannot be tapped.
EMSCRIPTEN_KEEPALIVE const char* kb_tap_point(const char* name) {
    if (!running || !running->planner) return "";
    engine::Vector2 p;
    if (!running->planner->TapPoint(name, p)) return "";
    double k = running->window.CssPerPixel();
    std::ostringstream o;
    o << "[" << p.x * k << "," << (running->engine.screen().height - p.y) * k << "]";
    return Keep(o.str());
}

// A drag that takes out a block whose path is clear, as "[[x,y],...]" in CSS pixels; "[]" when none.
EMSCRIPTEN_KEEPALIVE const char* kb_clear_drag() {
    if (!running || !running->planner) return "[]";
    double k = running->window.CssPerPixel();
    std::ostringstream o;
    o << "[";
    bool first = true;
    for (const engine::Vector2& p : running->planner->PlanClearDrag()) {
        o << (first ? "" : ",") << "[" << p.x * k << "," << (running->engine.screen().height - p.y) * k << "]";
        first = false;
    }
    o << "]";
    return Keep(o.str());
}

// The interface as shown now, in CSS pixels from the canvas's top left: every button of the
// game's canvas that is on screen with its box, and each label's text height, as
// {"controls":[{"name":"undo","x":..,"y":..,"w":..,"h":..},...],"texts":{"MoveCountText":24.9,...}}.
EMSCRIPTEN_KEEPALIVE const char* kb_ui() {
    if (!running || !running->install) return "{}";
    engine::GameObject* root = running->engine.scene().Find("Canvas");
    engine::Canvas* canvas = root ? root->GetComponent<engine::Canvas>() : nullptr;
    if (!canvas) return "{}";
    const double k = running->window.CssPerPixel(), height = running->engine.screen().height;
    auto under = [root](engine::GameObject* go) {
        for (engine::Transform* t = go->transform(); t; t = t->parent())
            if (t == root->transform()) return true;
        return false;
    };
    std::ostringstream o;
    o << "{\"controls\":[";
    bool first = true;
    for (engine::Button* b : running->engine.scene().FindObjectsOfType<engine::Button>()) {
        const engine::Rect r = b->GetComponent<engine::RectTransform>()->screenRect();
        if (!under(b->gameObject()) || r.width <= 0 || r.height <= 0) continue;
        o << (first ? "" : ",") << "{\"name\":\"" << b->gameObject()->name() << "\",\"x\":" << r.x * k
          << ",\"y\":" << (height - r.y - r.height) * k << ",\"w\":" << r.width * k << ",\"h\":" << r.height * k << "}";
        first = false;
    }
    o << "],\"texts\":{";
    first = true;
    for (engine::Text* t : running->engine.scene().FindObjectsOfType<engine::Text>()) {
        if (!under(t->gameObject())) continue;
        o << (first ? "" : ",") << "\"" << t->gameObject()->name() << "\":" << t->fontSize * canvas->scaleFactor() * k;
        first = false;
    }
    o << "}}";
    return Keep(o.str());
}

}  // extern "C"

int main() {
    // /data lives in IndexedDB; read it back before the game reads its settings.
    // clang-format off
    EM_ASM({
        FS.mkdir('/data');
        // clang-format on
        FS.mount(IDBFS, {}, '/data');
        kbStorage.start(kbTakingOver());
    });
    return 0;
}
