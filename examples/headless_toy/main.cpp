// A headless toy on the engine and the toolkit. A crate slides along x (a tween) in a scene; a
// routine waits for the slide and sends a message; the message scores, and the score value is
// bound to a label; a pool hands out a spark for the arrival; a box cast from the crate finds
// the wall ahead; the best score is saved and read back as JSON and as binary. It prints what
// happened and exits 0 when every part did its work.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/physics/box_collider.h"
#include "engine/routine/routine.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "toolkit/data/data_controller.h"
#include "toolkit/message.h"
#include "toolkit/pooling.h"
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

// What is kept between runs: one data class, one save file (data.json or data.bin).
struct Best : toolkit::IData {
    int score = 0;
    std::string player;

    void Init() override { player = "newcomer"; }
    static toolkit::DataFields<Best> Fields() {
        return toolkit::DataFields<Best>("Toy.Best").Library("Toy").Field("score", &Best::score).Field("player", &Best::player);
    }
};

// Saves `best` with `type` and reads it back.
Best SaveAndLoad(toolkit::SaveType type, const Best& best) {
    auto& data = toolkit::DataController<Best>::Instance();
    data.ForceInitialize(type);
    data.Save(best);
    return data.Load();
}

}  // namespace

int main() {
    engine::Engine e;
    char folder[] = "/tmp/headless_toy_XXXXXX";
    if (!::mkdtemp(folder)) return 1;
    e.application().persistentDataPath = folder;

    Crate* crate = nullptr;
    engine::Text* label = nullptr;
    engine::GameObject* spark = nullptr;
    e.RegisterScene(1, [&](engine::Scene& scene) {
        crate = scene.CreateGameObject("Crate")->AddComponent<Crate>();
        crate->gameObject()->AddComponent<engine::BoxCollider>();
        engine::GameObject* wall = scene.CreateGameObject("Wall");
        wall->transform()->SetPosition({6, 0, 0});
        wall->AddComponent<engine::BoxCollider>();
        label = scene.CreateGameObject("Score")->AddComponent<engine::Text>();
        spark = scene.CreateGameObject("Spark");
        spark->SetActive(false);
    });
    e.LoadSceneNow(1);

    // Two sparks made up front, at most four; each goes back to the pool after a second.
    toolkit::ObjectPool sparks("sparks", spark, 2, 4, false, 1.0f, nullptr);
    // The score shows on its label at every change.
    toolkit::Value<int> score(0);
    score.AddChangeListener([&label](int v) { label->SetText("Score: " + std::to_string(v)); });
    std::shared_ptr<toolkit::PoolableObject> shown;
    auto onArrived = [&](int) {
        score.Set(score.Get() + 10);
        shown = sparks.GetObject();
    };
    crate->arrived.AddListener(onArrived);

    for (int frame = 0; frame < 60; ++frame) e.Step(1.0 / 60.0);

    // What lies ahead of the crate: the wall, which a box a little smaller than the crate
    // meets after 2.1 units.
    engine::PhysicsHit ahead;
    const bool seen =
        engine::Physics::BoxCast(crate->transform()->position(), {0.4f, 0.4f, 0.4f}, {1, 0, 0}, ahead, engine::Quaternion::identity(), 10,
                                 engine::Physics::DefaultRaycastLayers, crate->gameObject()->GetComponent<engine::BoxCollider>());

    Best best;
    best.score = score.Get();
    best.player = "toy";
    const Best json = SaveAndLoad(toolkit::SaveType::Json, best);
    const Best binary = SaveAndLoad(toolkit::SaveType::Binary, best);
    const bool saved =
        std::filesystem::exists(std::string(folder) + "/data.json") && std::filesystem::exists(std::string(folder) + "/data.bin");
    std::filesystem::remove_all(folder);

    const float x = crate->transform()->position().x;
    std::cout << "crate at x = " << x << ", label \"" << label->text() << "\", sparks in use " << sparks.InUseCount() << ", wall ahead at "
              << (seen ? ahead.distance : -1) << ", best " << json.score << " (JSON) " << binary.score << " (binary)\n";
    const bool ok = x > 2.99f && label->text() == "Score: 10" && shown && sparks.InUseCount() == 1 && seen &&
                    ahead.transform->gameObject()->name() == "Wall" && json.score == 10 && binary.score == 10 && binary.player == "toy" &&
                    saved;
    return ok ? 0 : 1;
}
