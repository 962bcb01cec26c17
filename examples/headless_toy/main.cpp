// A headless toy on the engine and the toolkit: a scene with one crate, a tween that slides it,
// a routine that waits for the tween and then sends a message, and a score value bound to a
// label. It prints what happened and exits 0 when every part did its work.
#include <iostream>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/routine/routine.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "toolkit/message.h"
#include "toolkit/value.h"

namespace {

// The crate's behaviour: slides to x = 3 over half a second, then tells whoever listens.
class Crate : public engine::Behaviour {
public:
    toolkit::Message<int> arrived;  // sent with the frame count when the slide has ended

    void Start() override { StartCoroutine(Slide()); }

private:
    engine::Routine Slide() {
        engine::Tween slide = engine::Tweens::Move(transform(), {3, 0, 0}, 0.5f);
        co_await engine::WaitForTween{slide};
        arrived.Send(static_cast<int>(engine::Time::frameCount()));
    }
};

}  // namespace

int main() {
    engine::Engine e;
    Crate* crate = nullptr;
    engine::Text* label = nullptr;
    e.RegisterScene(1, [&](engine::Scene& scene) {
        crate = scene.CreateGameObject("Crate")->AddComponent<Crate>();
        label = scene.CreateGameObject("Score")->AddComponent<engine::Text>();
    });
    e.LoadSceneNow(1);

    // The score shows on its label at every change.
    toolkit::Value<int> score(0);
    score.AddChangeListener([&label](int v) { label->SetText("Score: " + std::to_string(v)); });
    auto onArrived = [&score](int) { score.Set(score.Get() + 10); };
    crate->arrived.AddListener(onArrived);

    for (int frame = 0; frame < 60; ++frame) e.Step(1.0 / 60.0);

    const float x = crate->transform()->position().x;
    std::cout << "crate at x = " << x << ", label \"" << label->text() << "\"\n";
    return x > 2.99f && label->text() == "Score: 10" ? 0 : 1;
}
