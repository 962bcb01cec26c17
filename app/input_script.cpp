/*
 * Turns the text of an input script into timed events and later feeds them to the engine's input
 * state, frame by frame. The parser checks a line in full before storing its event and refuses
 * times that run backwards, which lets the player walk the list with one index and stop at the
 * first event not yet due. Button names are looked up only when a press is played, against the UI
 * as it is in that frame, so the parser accepts a name that no button has.
 */
#include "app/input_script.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "engine/core/scene.h"
#include "engine/ui/ui.h"

namespace app {

std::vector<ScriptEvent> ParseInputScript(std::istream& in, const std::string& source) {
    std::vector<ScriptEvent> out;
    std::string text;
    int lineNo = 0;
    // Throws on every call, so the code after a failed check can rely on the value it tested.
    // lineNo is captured by reference and therefore names the line being read.
    auto fail = [&](const std::string& why) { throw std::runtime_error(source + ":" + std::to_string(lineNo) + ": " + why); };
    while (std::getline(in, text)) {
        ++lineNo;
        auto hash = text.find('#');
        // The cut comes before the line is split into words, so a "#" ends the line even inside a
        // button name.
        if (hash != std::string::npos) text.erase(hash);
        std::istringstream ls(text);
        std::string word;
        if (!(ls >> word)) continue;
        if (word != "at") fail("expected \"at SECONDS ...\", got \"" + word + "\"");
        ScriptEvent e{};
        e.line = lineNo;
        std::string secs;
        if (!(ls >> secs)) fail("missing SECONDS after \"at\"");
        try {
            std::size_t used = 0;
            e.at = std::stod(secs, &used);
            // stod stops at the first character it cannot use: "1.5s" gives used = 3 of 4
            // characters and is refused. This throw ends in the same catch as stod's own errors.
            if (used != secs.size()) throw std::invalid_argument("");
        } catch (const std::exception&) {
            fail("SECONDS \"" + secs + "\" is not a number");
        }
        // stod also accepts "nan" and "inf", which would break the order check below and the due
        // test in Act.
        if (!std::isfinite(e.at) || e.at < 0) fail("SECONDS must be a finite number of at least 0");
        std::string verb;
        if (!(ls >> verb)) fail("missing the event (down, move, up, key or press)");
        auto readPoint = [&] {
            double x = 0, y = 0;
            if (!(ls >> x >> y)) fail("\"" + verb + "\" needs X and Y screen pixels");
            // Far-off points would overflow the drag and camera maths; the player also clamps
            // every point to the screen it plays on.
            if (!std::isfinite(x) || !std::isfinite(y) || x < 0 || y < 0 || x > kMaxScriptPixel || y > kMaxScriptPixel)
                fail("X and Y must be screen pixels from 0 to " + std::to_string(static_cast<int>(kMaxScriptPixel)));
            e.point = {static_cast<float>(x), static_cast<float>(y)};
        };
        if (verb == "down") {
            e.kind = ScriptEvent::Down;
            readPoint();
        } else if (verb == "move") {
            e.kind = ScriptEvent::Move;
            readPoint();
        } else if (verb == "up") {
            e.kind = ScriptEvent::Up;
        } else if (verb == "key") {
            e.kind = ScriptEvent::Key;
            std::string k;
            if (!(ls >> k)) fail("\"key\" needs a key name");
            e.key = engine::KeyFromName(k.c_str());
            if (e.key == engine::KeyCode::None) fail("unknown key \"" + k + "\"");
        } else if (verb == "press") {
            e.kind = ScriptEvent::Press;
            if (!(ls >> e.name)) fail("\"press\" needs a button name");
        } else {
            fail("unknown event \"" + verb + "\" (use down, move, up, key or press)");
        }
        std::string extra;
        if (ls >> extra) fail("unexpected \"" + extra + "\" at the end of the line");
        // Equal times pass and keep their order in the file.
        if (!out.empty() && e.at < out.back().at) fail("times must not go backwards");
        out.push_back(e);
    }
    return out;
}

namespace {
// The centre of the UI object `name` when a tap there reaches it: it is active, has an area on
// screen (a closed panel is scaled to nothing) and nothing else lies over its centre.
bool CenterOfButton(engine::Engine& e, const std::string& name, engine::Vector2& c) {
    engine::GameObject* go = e.scene().Find(name);
    auto* r = go ? go->GetComponent<engine::RectTransform>() : nullptr;
    if (!r) return false;
    const engine::Rect rect = r->screenRect();
    if (!(rect.width > 0.5f && rect.height > 0.5f)) return false;
    // c is written before the cover test, so it holds a point even when the result is false; use
    // it only on true.
    c = rect.center();
    engine::GameObject* hit = e.eventSystem().RaycastAt(c);
    // The hit may be a child of the button, such as its label, so the walk goes up through the
    // parents until it meets the button or runs out.
    for (engine::Transform* t = hit ? hit->transform() : nullptr; t; t = t->parent())
        if (t == go->transform()) return true;
    return false;
}
}  // namespace

engine::Vector2 ClampToScreen(engine::Vector2 p, const engine::ScreenInfo& screen) {
    auto clamp = [](float v, int size) {
        // A width of 1920 gives 1919 as the last pixel; a size of 0 gives 0, not -1.
        float hi = static_cast<float>(std::max(size - 1, 0));
        // NaN needs its own test because its comparisons are false, so max and min would hand it
        // on unchanged.
        return std::isnan(v) ? 0.0f : std::min(std::max(v, 0.0f), hi);
    };
    return {clamp(p.x, screen.width), clamp(p.y, screen.height)};
}

void ScriptPlayer::Act(engine::Engine& e) {
    engine::InputState& in = e.input();
    // The release of a press takes a whole frame: events due by now wait for the next call, so the
    // UI sees the button held for one frame.
    if (releasePending_) {
        in.SetPointerDown(false);
        releasePending_ = false;
        return;
    }
    // The coming frame's game time (headless frames are fixed steps).
    double t = e.clock().time + e.clock().fixedStep * e.clock().timeScale + 1e-9;
    // The 1e-9 in t keeps an event on its frame when the added-up steps come out a hair below the
    // time written in the script.
    while (next_ < events_.size() && events_[next_].at <= t) {
        const ScriptEvent& ev = events_[next_];
        switch (ev.kind) {
            case ScriptEvent::Down:
                in.SetPointerPosition(ClampToScreen(ev.point, e.screen()));
                in.SetPointerDown(true);
                break;
            case ScriptEvent::Move: in.SetPointerPosition(ClampToScreen(ev.point, e.screen())); break;
            case ScriptEvent::Up: in.SetPointerDown(false); break;
            case ScriptEvent::Key: in.PressKey(ev.key); break;
            case ScriptEvent::Press: {
                engine::Vector2 c;
                if (CenterOfButton(e, ev.name, c)) {
                    in.SetPointerPosition(c);
                    in.SetPointerDown(true);
                    releasePending_ = true;
                } else {
                    const std::string warning =
                        "Input script line " + std::to_string(ev.line) + ": no button \"" + ev.name + "\" on screen";
                    e.log().Write(engine::LogLevel::Warning, warning);
                    if (warn_) warn_(warning);
                }
                break;
            }
        }
        ++next_;
        // One pointer change per frame keeps down and up apart.
        if (ev.kind != ScriptEvent::Move && ev.kind != ScriptEvent::Key) break;
    }
}

}  // namespace app
