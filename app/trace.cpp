/*
 * Turns what happens in a running game into a trace of JSON objects, each handed as one string to
 * the output function. Settings, log, analytics, sound and haptic events are written as their
 * listeners fire, while moves, undos, stars, music and panels are found by Poll, which compares
 * the game's present state with what it saw last. OnSceneLoaded writes the scene's opening lines,
 * resets most of that remembered state and polls once to set a new baseline.
 */
#include "app/trace.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "engine/audio/audio.h"
#include "engine/core/scene.h"
#include "engine/services/analytics_client.h"
#include "engine/services/haptics.h"
#include "engine/services/settings_store.h"
#include "game/game_manager.h"
#include "game/registry.h"
#include "play/block_manager.h"
#include "presentation/ui_manager.h"

namespace app {

using nlohmann::json;

// Each listener captures this, so the writer must stay at one address for as long as they are
// registered.
TraceWriter::TraceWriter(engine::Engine& e, std::function<void(const std::string&)> out) : e_(e), out_(std::move(out)) {
    e_.settings().SetListener([this](const std::string& key, const std::optional<engine::SettingsStore::Value>& v) {
        json j{{"event", "setting"}, {"t", e_.clock().time}, {"key", key}};
        // A setting without a value is written as null. Anything but a 32-bit integer is taken as
        // a string, and std::get throws if the variant holds another type.
        if (!v) j["value"] = nullptr;
        else if (auto* i = std::get_if<std::int32_t>(&*v)) j["value"] = *i;
        else j["value"] = std::get<std::string>(*v);
        Emit(j.dump());
    });
    logListener_ = e_.log().AddListener([this](const engine::LogEntry& l) {
        // Indexed by the entry's numeric level, so the names must keep that enum's order and cover
        // its values.
        static const char* levels[] = {"info", "warning", "error"};
        Emit(json{{"event", "log"}, {"t", e_.clock().time}, {"level", levels[static_cast<int>(l.level)]}, {"text", l.text}}.dump());
    });
    analyticsListener_ = e_.analytics().AddListener([this](const engine::AnalyticsRecord& r) {
        json j{{"event", "analytics"}, {"t", e_.clock().time}, {"call", engine::AnalyticsCallName(r.call)}, {"level", r.level}};
        if (r.call == engine::AnalyticsCall::Event) j["name"] = r.name;
        Emit(j.dump());
    });
    soundListener_ = e_.audio().AddListener([this](const engine::AudioPlay& p) {
        // A sound played while the sounds are switched off (the global pause) is not heard.
        Emit(json{{"event", "sound"}, {"t", e_.clock().time}, {"type", p.clip}, {"pitch", p.pitch}, {"heard", !p.paused}}.dump());
    });
    hapticListener_ = e_.haptics().AddListener([this](const engine::HapticPlay& p) {
        Emit(json{{"event", "haptic"}, {"t", e_.clock().time}, {"preset", engine::HapticPresetName(p.preset)}}.dump());
    });
}

// Calls into the engine, which must therefore still exist when the writer is destroyed.
TraceWriter::~TraceWriter() {
    e_.settings().SetListener({});
    e_.log().RemoveListener(logListener_);
    e_.analytics().RemoveListener(analyticsListener_);
    e_.audio().RemoveListener(soundListener_);
    e_.haptics().RemoveListener(hapticListener_);
}

void TraceWriter::Emit(const std::string& line) {
    if (out_) out_(line);
}

void TraceWriter::OnSceneLoaded() {
    double t = e_.clock().time;
    // The first load is not a reload, so its trace starts with scene_start.
    if (loads_ > 0) Emit(json{{"event", "reload"}, {"t", t}}.dump());
    ++loads_;
    // The scene-start step has run: the level it plays is known.
    if (game::GameManager* gm = e_.scene().FindObjectOfType<game::GameManager>()) {
        json j{{"event", "scene_start"}, {"t", t}, {"level", gm->LevelNumber()}, {"boss", game::Registry::IsBossLevel()}};
        // A side level names itself: the stored progress it leaves alone is what level and boss say.
        if (gm->InSidePlay()) {
            j["side"] = gm->sidePlay->kind == game::SidePlay::Kind::Daily ? "daily" : "replay";
            j["title"] = gm->sidePlay->title;
        }
        Emit(j.dump());
    }
    // -1 means no baseline yet: the Poll below records both counts without reporting a move or an
    // undo. music_ is kept, so music playing across a reload is not announced again.
    moves_ = -1;
    applied_ = -1;
    win_ = lose_ = ask_ = map_ = starsShown_ = false;
    Poll();
}

void TraceWriter::Poll() {
    double t = e_.clock().time;
    game::GameManager* gm = e_.scene().FindObjectOfType<game::GameManager>();
    if (!gm) return;
    // Several moves between two polls give one line, with the count left after the last.
    if (moves_ >= 0 && gm->movesMade > moves_) Emit(json{{"event", "move"}, {"t", t}, {"left", gm->leftMoveCount()}}.dump());
    moves_ = gm->movesMade;
    if (gm->_levelPassed && !starsShown_) {
        Emit(json{{"event", "stars"}, {"t", t}, {"stars", gm->starsEarned()}, {"best", std::max(gm->starsEarned(), gm->starsBefore())}}
                 .dump());
        starsShown_ = true;
    }
    const bool music = e_.audio().music() != nullptr;
    if (music != music_) Emit(json{{"event", "music"}, {"t", t}, {"playing", music}}.dump());
    music_ = music;
    // A move taken back shortens the board's history.
    if (auto* blocks = e_.scene().FindObjectOfType<play::BlockManager>()) {
        const auto applied = static_cast<long>(blocks->board().history().size());
        // One line per step the history lost: from 5 to 3, n runs over 3 and 4 and writes two
        // lines, both with the present count left.
        for (long n = applied; applied_ >= 0 && n < applied_; ++n)
            Emit(json{{"event", "undo"}, {"t", t}, {"left", gm->leftMoveCount()}}.dump());
        applied_ = applied;
    }

    presentation::UIManager* ui = e_.scene().FindObjectOfType<presentation::UIManager>();
    if (!ui) return;
    auto panel = [&](const engine::Ref<engine::GameObject>& go, bool& shown, const char* name, bool byScale) {
        // With byScale, an active panel at zero scale counts as hidden. Only the change to shown
        // is written; hiding just lets the next opening be reported.
        bool now = go && go->activeInHierarchy() && (!byScale || go->transform()->localScale().x > 0);
        if (now && !shown) Emit(json{{"event", "panel"}, {"t", t}, {"name", name}}.dump());
        shown = now;
    };
    panel(ui->winPanel, win_, "success", true);
    panel(ui->losePanel, lose_, "failure", true);
    panel(ui->askForBossPanel, ask_, "boss_offer", false);
    if (gm->levelMap) panel(gm->levelMap->panel, map_, "level_map", false);
}

}  // namespace app
