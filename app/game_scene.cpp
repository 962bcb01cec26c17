#include "app/game_scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>

#include "app/bot.h"
#include "app/daily_level.h"
#include "app/screen_layout.h"
#include "app/sounds.h"
#include "devtools/debug_manager.h"
#include "devtools/developer_tools.h"
#include "devtools/fps_counter.h"
#include "devtools/gizmos.h"
#include "devtools/gui_debugger.h"
#include "engine/core/build_info.h"
#include "engine/core/string_hash.h"
#include "engine/core/time.h"
#include "game/registry.h"
#include "toolkit/canvas_scaler.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/box_sweep.h"
#include "engine/render/renderer.h"
#include "engine/services/analytics_client.h"
#include "engine/ui/ui.h"
#include "game/game_manager.h"
#include "play/block.h"
#include "play/dead_end.h"
#include "play/block_manager.h"
#include "play/input_manager.h"
#include "play/input_panel.h"
#include "play/play_controls.h"
#include "play/stone_fade.h"
#include "play/tutorial_progress.h"
#include "presentation/analytics.h"
#include "presentation/level_map.h"
#include "presentation/sound_effects.h"
#include "presentation/sound_manager.h"
#include "presentation/ui_manager.h"

namespace app {

using engine::Color;
using engine::GameObject;
using engine::Transform;
using engine::Vector2;
using engine::Vector3;

std::int32_t StableId(const std::string& text) { return static_cast<std::int32_t>(engine::StringHash(text)); }

// ---- level templates ---------------------------------------------------------------------

namespace {
const Color kObstacleColor{0.46f, 0.47f, 0.50f, 1};
const Color kArrowColor{1, 1, 1, 1};
// Every block's model is drawn with a dark outline along its edges, the stones without: a pale
// block without arrows still never looks like a stone.
constexpr float kBlockOutline = 1.0f;

void SetColors(engine::Renderer* r, Color c) {
    engine::Material* m = r->material();
    m->SetColor("_BaseColor", c);
    m->SetColor("_Color", c);
}
}  // namespace

game::Level* MakeLevelShell(const LevelData& setup) {
    engine::Scene& store = engine::Engine::Current().templates();
    GameObject* root = store.CreateGameObject("Level " + setup.file);
    auto* level = root->AddComponent<game::Level>();
    level->SetInstanceID(StableId(setup.file));
    level->fileId = StableId(setup.file);
    SetLevelNumbers(*level, setup);
    return level;
}

void SetLevelNumbers(game::Level& level, const LevelData& setup) {
    level.totalMoveCount = setup.totalMoveCount;
    level.levelIncome = setup.levelIncome;
    level.fewest = setup.fewest;
    level.hint = setup.hint;
    level.blockCount = static_cast<int>(setup.blocks.size());
}

void FillLevelTemplate(game::Level& level, const LevelData& setup) {
    engine::Scene& store = engine::Engine::Current().templates();
    GameObject* root = level.gameObject();
    for (std::size_t i = 0; i < setup.blocks.size(); ++i) {
        const BlockData& b = setup.blocks[i];
        GameObject* go = store.CreateGameObject("Block " + std::to_string(i), root->transform());
        go->transform()->SetLocalPosition(b.position);
        go->transform()->SetLocalEulerAngles(b.rotation);
        auto* block = go->AddComponent<play::Block>();
        block->blockVariant = b.variant;

        const std::vector<PieceData> pieces = PiecesOf(b);
        for (std::size_t p = 0; p < pieces.size(); ++p) {
            GameObject* piece = store.CreateGameObject("Piece " + std::to_string(p), go->transform());
            piece->SetLayer(play::kBlockLayer);
            piece->transform()->SetLocalPosition(pieces[p].offset);
            piece->transform()->SetLocalScale(pieces[p].size);
            piece->AddComponent<engine::BoxCollider>();
            piece->AddComponent<play::PieceCollider>();
        }

        GameObject* model = store.CreateGameObject("Model", go->transform());
        auto* mr = model->AddComponent<engine::MeshRenderer>();
        for (const PieceData& p : pieces) mr->parts.push_back({p.offset, p.size});
        mr->outline = kBlockOutline;
        SetColors(mr, b.color);

        if (b.arrows) {
            auto* arrow = go->AddComponent<play::Arrow>();
            // One marker per axis, on the arrow layer so it never fades; the renderer draws
            // it on the faces of the block along that axis.
            const char* names[3] = {"Arrow Up", "Arrow Right", "Arrow Forward"};
            const Vector3 axes[3] = {Vector3::up(), Vector3::right(), Vector3::forward()};
            GameObject* markers[3];
            for (int a = 0; a < 3; ++a) {
                markers[a] = store.CreateGameObject(names[a], model->transform());
                markers[a]->SetLayer(play::kArrowLayer);
                markers[a]->transform()->SetLocalRotation(
                    engine::Quaternion::LookRotation(axes[a], a == 0 ? Vector3::forward() : Vector3::up()));
                auto* ar = markers[a]->AddComponent<engine::MeshRenderer>();
                ar->mesh = engine::MeshKind::Arrow;
                for (const PieceData& p : pieces) ar->parts.push_back({p.offset, p.size});
                SetColors(ar, kArrowColor);
            }
            arrow->upArrows = markers[0];
            arrow->rightArrows = markers[1];
            arrow->forwardArrows = markers[2];
        }
    }

    for (std::size_t i = 0; i < setup.obstacles.size(); ++i) {
        const ObstacleData& o = setup.obstacles[i];
        GameObject* go = store.CreateGameObject("Obstacle " + std::to_string(i), root->transform());
        go->SetLayer(game::kObstacleLayer);
        go->transform()->SetLocalPosition(o.position);
        go->transform()->SetLocalEulerAngles(o.rotation);
        go->transform()->SetLocalScale(o.size);
        go->AddComponent<engine::BoxCollider>();
        auto* r = go->AddComponent<engine::MeshRenderer>();
        r->bevel = 0.02f;
        SetColors(r, kObstacleColor);
    }
}

void EmptyLevelTemplate(game::Level& level) {
    engine::Scene& store = engine::Engine::Current().templates();
    for (Transform* child : level.transform()->children()) engine::Object::Destroy(child->gameObject());
    store.FlushDestroys(engine::Engine::Current().clock().time);
}

game::Level* MakeLevelTemplate(const LevelData& setup) {
    game::Level* level = MakeLevelShell(setup);
    FillLevelTemplate(*level, setup);
    return level;
}

GameAssets::GameAssets(SceneData& setup) : readLevel_(setup.readLevel) {
    // Every level starts as an empty template over its parsed data; BuildTemplate fills the
    // one about to be played.
    auto list = [&](std::vector<LevelData>& from, bool boss, std::vector<game::Level*>& to) {
        for (std::size_t i = 0; i < from.size(); ++i) {
            to.push_back(MakeLevelShell(from[i]));
            entries_[to.back()] = {&from[i], boss, i, !readLevel_};
        }
    };
    list(setup.levels, false, levels);
    list(setup.bossLevels, true, bossLevels);
    // Read here, once: a missing resource is reported once per run, not at every scene start.
    if (setup.dev)
        inspectorSettings =
            std::make_shared<devtools::GUIDebugSettings>(devtools::GUIDebugSettings::Load(devtools::GUIDebugger::kSettingsResource));
}

void GameAssets::MakeAudio() {
    while (!MakeAudioStep()) {}
}

bool GameAssets::effectsMade() const { return sounds.size() == std::size(presentation::kSoundEffects); }

bool GameAssets::MakeAudioStep() {
    if (!effectsMade()) {
        // The effects are short (a few seconds of samples in all): made in one piece, first.
        for (const presentation::SoundEffect& e : presentation::kSoundEffects)
            sounds.push_back(std::make_unique<engine::AudioClip>(e.name, SynthesizeEffect(e.type)));
        return false;
    }
    if (music) return true;
    if (!musicMaker) musicMaker = std::make_unique<MusicLoopMaker>();
    if (!musicMaker->Step()) return false;
    music = std::make_unique<engine::AudioClip>("Music", musicMaker->Take(), kMusicSampleRate);
    musicMaker.reset();
    return true;
}

std::string GameAssets::FileOf(const game::Level* level) const {
    if (auto it = entries_.find(level); it != entries_.end()) return it->second.data->file;
    for (const auto& [day, daily] : daily_)
        if (daily.level == level) return DailyFileName(*game::DayOfNumber(day));
    return {};
}

void GameAssets::Read(game::Level* level, Entry& entry) {
    if (entry.read) return;
    *entry.data = readLevel_(entry.boss, entry.index);
    entry.read = true;
    SetLevelNumbers(*level, *entry.data);
}

bool GameAssets::ReadNextLevel() {
    for (; nextUnread_ < levels.size() + bossLevels.size(); ++nextUnread_) {
        game::Level* level = nextUnread_ < levels.size() ? levels[nextUnread_] : bossLevels[nextUnread_ - levels.size()];
        Entry& entry = entries_.at(level);
        if (entry.read) continue;
        Read(level, entry);
        return true;
    }
    return false;
}

void GameAssets::BuildTemplate(game::Level& level) {
    if (built_ == &level) return;
    const LevelData* data = nullptr;
    if (auto it = entries_.find(&level); it != entries_.end()) {
        Read(&level, it->second);
        data = it->second.data;
    }
    for (const auto& [day, daily] : daily_)
        if (daily.level == &level) data = &daily.data;
    // A template made elsewhere (whole already) is left as it is.
    if (!data) return;
    if (built_) EmptyLevelTemplate(*built_);
    FillLevelTemplate(level, *data);
    built_ = &level;
}

game::Level* GameAssets::DailyTemplate(const game::Day& day) {
    const int key = game::DayNumber(day);
    if (auto it = daily_.find(key); it != daily_.end()) return it->second.level;
    try {
        LevelData data = MakeDailyLevel(day);
        DailyEntry& entry = daily_[key];
        entry.data = std::move(data);
        entry.level = MakeLevelShell(entry.data);
        return entry.level;
    } catch (const puzzle::GeneratorError& e) {
        engine::Engine::Current().log().Write(engine::LogLevel::Error, std::string("Daily puzzle: ") + e.what());
        return nullptr;
    }
}

// ---- the scene ---------------------------------------------------------------------------

namespace {

// Frames the level's cluster at its first frame and after a change of the screen's size: the
// pivot at the centre of the box around the level's boxes (moved by the scene's pivotPosition),
// and the camera's distance behind it so that the cluster fills the screen's shorter side at the
// starting turn and keeps clear of the interface at every turn (app/screen_layout.h:
// FrameGoalFor). Closer for small clusters, farther for large ones.
class CameraFit : public engine::Behaviour {
public:
    // The scene's pivotPosition, and whether it is measured from the cluster's centre (else
    // from the world's origin).
    Vector3 offset;
    bool fromClusterCentre = true;
    // The interface moves to side columns on a landscape screen (not with the developer tools).
    bool sideColumns = true;

    // Takes the corners of the level's boxes as it starts, and frames them.
    void Start() override {
        game::Level* level = engine::Objects::FindObjectOfType<game::Level>();
        if (!level) return;
        for (engine::BoxCollider* c : level->GetComponentsInChildren<engine::BoxCollider>()) AppendCorners(c->shape(), corners_);
        Fit();
    }
    // A resized window is framed as one started at its size: the same boxes, framed again.
    void Update() override {
        const engine::ScreenInfo& s = engine::Engine::Current().screen();
        if (s.width != width_ || s.height != height_) Fit();
    }

private:
    void Fit() {
        const engine::ScreenInfo& s = engine::Engine::Current().screen();
        width_ = s.width;
        height_ = s.height;
        auto* cam = GetComponentInChildren<engine::Camera>();
        if (!cam || corners_.empty()) return;
        const ClusterFraming f = FrameCluster(corners_, offset, fromClusterCentre, transform()->eulerAngles(), cam->fieldOfView,
                                              cam->nearClipPlane, width_, height_, sideColumns);
        transform()->SetPosition(f.pivot);
        cam->transform()->SetLocalPosition({0, 0, -f.distance});
    }

    std::vector<Vector3> corners_;  // the corners of the level's boxes at the start (world)
    int width_ = 0, height_ = 0;    // the screen the camera was last framed for
};

// Hands the sound manager its effects and the options the music, once they are made.
void HandOutAudio(const GameAssets& assets, presentation::SoundManager* sm, presentation::Options* options) {
    if (sm && assets.effectsMade())
        for (const presentation::SoundEffect& e : presentation::kSoundEffects)
            sm->*e.clip = assets.sounds[static_cast<std::size_t>(e.type)].get();
    if (options) options->musicClip = assets.music.get();
}

// Makes the sound clips and the music once the run's first frame is done, and hands them out:
// synthesising them takes a while, and the game shows without waiting for it (no touch can
// reach a block before the first frame). Made once per run; a later scene gets them at its start.
class AudioAfterFirstFrame : public engine::Behaviour {
public:
    GameAssets* assets = nullptr;
    engine::Ref<presentation::SoundManager> soundManager;
    engine::Ref<presentation::Options> options;

    void Update() override {
        if (!firstFrameDone_) {
            firstFrameDone_ = true;
            return;
        }
        if (!assets) {
            SetEnabled(false);
            return;
        }
        // Where real time paces the frames, a piece per frame (the longest, a held chord tone of
        // the music, takes a few milliseconds); where frames advance by fixed steps, all at once.
        const bool effectsBefore = assets->effectsMade();
        const bool done = engine::Engine::Current().clock().fixedSteps ? (assets->MakeAudio(), true) : assets->MakeAudioStep();
        if (!done && (effectsBefore || !assets->effectsMade())) return;
        // The effects play as soon as they are made; the music follows when it is whole.
        HandOutAudio(*assets, soundManager.get(), options.get());
        if (!done) return;
        SetEnabled(false);
        if (presentation::Options* o = options.get(); o && o->musicOn)
            engine::Engine::Current().audio().PlayMusic(o->musicClip.get(), o->musicVolume);
    }

private:
    bool firstFrameDone_ = false;
};

// Ties the developer tools to the game at every scene start (they know nothing of it): the
// level's file in both level-name lines, and an axes gizmo on every block and on the camera
// pivot for the gizmo switch.
class DeveloperWiring : public engine::Behaviour {
public:
    engine::Ref<devtools::DebugManager> debugManager;
    engine::Ref<devtools::FPSCounter> fpsCounter;
    engine::Ref<Transform> pivot;
    engine::Ref<game::GameManager> gameManager;
    const GameAssets* assets = nullptr;

    static constexpr float kBlockAxis = 1.3f, kBlockAxisThickness = 0.07f;
    static constexpr float kPivotAxis = 3.0f, kPivotAxisThickness = 0.12f;

    void Start() override {
        game::GameManager* gm = gameManager.get();
        const game::Level* played = gm ? gm->PlayedTemplate() : nullptr;
        const std::string name = assets ? assets->FileOf(played) : std::string();
        devtools::DebugManager* dm = debugManager.get();
        if (dm) dm->SetCurrentLevelName(name);
        if (devtools::FPSCounter* fps = fpsCounter.get()) fps->UpdateLevelText(name);
        if (!dm) return;
        engine::Scene& scene = engine::Engine::Current().scene();
        if (game::Level* level = engine::Objects::FindObjectOfType<game::Level>())
            for (play::Block* b : level->GetComponentsInChildren<play::Block>(true))
                dm->gizmoObjects.emplace_back(devtools::AddAxesGizmo(scene, b->transform(), kBlockAxis, kBlockAxisThickness));
        if (Transform* p = pivot.get()) dm->gizmoObjects.emplace_back(devtools::AddAxesGizmo(scene, p, kPivotAxis, kPivotAxisThickness));
        dm->ChangeGizmoVisibility(dm->gizmosVisibility == devtools::DebugState::On);
    }
};

struct Ui {
    engine::Scene& scene;

    GameObject* Make(const std::string& name, Transform* parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 pos, Vector2 size) {
        GameObject* go = scene.CreateGameObject(name, parent);
        auto* r = go->AddComponent<engine::RectTransform>();
        r->anchorMin = anchorMin;
        r->anchorMax = anchorMax;
        r->sizeDelta = size;
        r->SetAnchoredPosition(pos);
        return go;
    }
    GameObject* At(const std::string& name, Transform* parent, Vector2 anchor, Vector2 pos, Vector2 size) {
        return Make(name, parent, anchor, anchor, pos, size);
    }
    GameObject* Stretch(const std::string& name, Transform* parent) { return Make(name, parent, {0, 0}, {1, 1}, {0, 0}, {0, 0}); }
    static engine::Image* Img(GameObject* go, Color c, const std::string& sprite = "", bool raycast = false) {
        auto* i = go->AddComponent<engine::Image>();
        i->color = c;
        i->sprite = sprite;
        i->raycastTarget = raycast;
        return i;
    }
    // Text on the background is outlined dark so it reads on the pale top of the sky.
    static engine::Text* Label(GameObject* go, const std::string& text, int size, bool bold, Color c, bool outline) {
        auto* t = go->AddComponent<engine::Text>();
        t->SetText(text);
        t->fontSize = size;
        t->bold = bold;
        t->color = c;
        t->outline = outline;
        t->outlineColor = {0.10f, 0.13f, 0.22f, 0.9f};
        return t;
    }
    // A button whose click calls `onClick` while `owner` (the manager it talks to) lives.
    template <class F>
    static engine::Button* Btn(GameObject* go, const engine::Object* owner, F&& onClick) {
        auto* b = go->AddComponent<engine::Button>();
        b->onClick.AddPersistentListener(engine::Callback<void()>::For(owner, std::forward<F>(onClick)));
        return b;
    }
    // A rounded button named `name` with a bold white label (`name` + "_text" unless `labelName`
    // is given), anchored at `anchor`; a click calls `onClick` while `owner` lives.
    template <class F>
    GameObject* TextButton(const std::string& name, Transform* parent, Vector2 anchor, Vector2 pos, Vector2 size, Color fill,
                           const std::string& label, int fontSize, bool outline, const engine::Object* owner, F&& onClick,
                           const std::string& labelName = "") {
        GameObject* go = At(name, parent, anchor, pos, size);
        Img(go, fill, "", true)->cornerRadius = size.y / 2;
        Btn(go, owner, std::forward<F>(onClick));
        Label(At(labelName.empty() ? name + "_text" : labelName, go->transform(), {0.5f, 0.5f}, {0, 0}, size - Vector2{10, 20}), label,
              fontSize, true, Color{1, 1, 1, 1}, outline);
        return go;
    }
};

// ---- the tutorial hand's gestures -----------------------------------------------------------

// The first hint's gesture: a drag that takes a block out of the cluster along its free
// direction, from where the press really picks that block.
bool BlockDragGesture(Vector2& from, Vector2& to) {
    engine::Engine& e = engine::Engine::Current();
    FreeDrag d;
    if (!FindFreeDrag(e, d)) return false;
    const float length = 0.2f * static_cast<float>(std::min(e.screen().width, e.screen().height));
    from = d.press;
    to = d.press + d.direction * length;
    return true;
}

// The second hint's gesture: a sideways swipe across empty space, low in the play area above
// the hint's line of text (`floor`, reference pixels from the bottom), with the whole hand
// (`hand` reference pixels square, its fingertip at the top) clear of every block and
// obstacle along the way; false when no such row is free.
bool SwipeGesture(float floor, float hand, Vector2& from, Vector2& to) {
    engine::Engine& e = engine::Engine::Current();
    engine::Camera* cam = engine::Camera::main();
    auto* canvas = engine::Objects::FindObjectOfType<engine::Canvas>();
    if (!cam || !canvas) return false;
    const float scale = canvas->transform()->localScale().x;
    const float w = static_cast<float>(e.screen().width), h = static_cast<float>(e.screen().height);
    const float size = hand * scale, step = std::max(8.0f, size / 6);
    const float left = w * 0.3f, right = w * 0.7f;
    auto clear = [&](float y) {
        for (float py = y - size; py <= y + step * 0.5f; py += step)
            for (float px = left - size * 0.5f; px <= right + size * 0.5f; px += step) {
                engine::PhysicsHit hit;
                if (engine::Physics::Raycast(cam->ScreenPointToRay({px, py, 0}), hit, engine::Mathf::Infinity)) return false;
            }
        return true;
    };
    for (float y = (floor + hand) * scale; y < h * 0.8f; y += step) {
        if (!clear(y)) continue;
        from = {left, y};
        to = {right, y};
        return true;
    }
    return false;
}

const Color kWhite{1, 1, 1, 1};
const Color kDark{0.16f, 0.18f, 0.24f, 1};
const Color kPanel{0.98f, 0.97f, 0.95f, 1};
const Color kPrimary{0.20f, 0.62f, 0.36f, 1};
const Color kSecondary{0.30f, 0.36f, 0.50f, 1};
const Color kCoin{0.98f, 0.78f, 0.20f, 1};

// A tutorial hint's line of text sits kHintLine reference pixels above the bottom; its hand is
// kHandSize square, the fingertip at the hand object's position (the sprites hang below it).
constexpr float kHintLine = 420, kHandSize = 230;

// The objects one part of the scene hands to the parts built after it.
struct GameSceneParts {
    GameObject* pivot = nullptr;
    engine::Camera* cam = nullptr;
    play::DeadEndWatch* deadEnd = nullptr;
    play::PlayControls* controls = nullptr;
    play::HintControl* hintControl = nullptr;
    play::InputManager* input = nullptr;
    play::BlockManager* blocks = nullptr;
    game::GameManager* gm = nullptr;
    presentation::Options* options = nullptr;
    presentation::UIManager* ui = nullptr;
    GameObject* moneyBox = nullptr;
};

// The camera under its pivot, fitted to each level's cluster.
void AddCamera(engine::Scene& scene, const SceneData& setup, GameSceneParts& parts) {
    parts.pivot = scene.CreateGameObject("CameraPivot");
    parts.pivot->transform()->SetPosition(setup.pivotPosition);
    parts.pivot->transform()->SetEulerAngles(setup.pivotRotation);
    GameObject* camGo = scene.CreateGameObject("Main Camera", parts.pivot->transform());
    camGo->SetTag("MainCamera");
    camGo->transform()->SetLocalPosition({0, 0, -setup.cameraDistance});
    parts.cam = camGo->AddComponent<engine::Camera>();
    parts.cam->fieldOfView = setup.fieldOfView;
    auto* fit = parts.pivot->AddComponent<CameraFit>();
    fit->offset = setup.pivotPosition;
    fit->fromClusterCentre = setup.pivotAtClusterCentre;
    fit->sideColumns = !setup.dev;
}

// The level flow, the block and input controllers, the sound manager with its clips, analytics,
// the options and the UI manager.
void AddManagers(engine::Scene& scene, const SceneData& setup, GameAssets& assets, GameSceneParts& parts) {
    auto* gm = scene.CreateGameObject("GameManager")->AddComponent<game::GameManager>();
    gm->levels = assets.levels;
    gm->bossLevels = assets.bossLevels;
    gm->buildTemplate = [&assets](game::Level& level) { assets.BuildTemplate(level); };
    gm->bossLevelFrequency = setup.bossLevelFrequency;
    gm->blockModelHitDuration = setup.blockModelHitDuration;
    gm->controlForNewBlockFrequency = setup.controlForNewBlockFrequency;
    gm->obstacleDestroyDelay = setup.obstacleDestroyDelay;
    gm->developerKeys = setup.dev;
    gm->sidePlay = &assets.sidePlay;
    parts.gm = gm;

    parts.blocks = scene.CreateGameObject("BlockManager")->AddComponent<play::BlockManager>();
    parts.blocks->gameManager = gm;

    auto* im = scene.CreateGameObject("InputManager")->AddComponent<play::InputManager>();
    play::InputSettings input;
    input.firstTouchSensitivity = setup.firstTouchSensitivity;
    input.firstTouchShortSideShare = setup.firstTouchShortSideShare;
    input.moveSensitivity = setup.moveSensitivity;
    input.dragAlongAxisImage = setup.dragAlongAxisImage;
    input.cameraRotateSensitivity = setup.cameraRotateSensitivity;
    input.cameraAfterTurnStrength = setup.cameraAfterTurnStrength;
    im->Configure(input);
    im->cam = parts.cam;
    im->blockManager = parts.blocks;
    im->gameManager = gm;
    parts.input = im;

    GameObject* soundGo = scene.CreateGameObject("SoundManager");
    auto* source = soundGo->AddComponent<engine::AudioSource>();
    auto* sm = soundGo->AddComponent<presentation::SoundManager>();
    sm->audioSource = source;
    sm->playReleaseTime = setup.playReleaseTime;
    im->soundManager = sm;
    parts.blocks->soundManager = sm;

    auto* analytics = scene.CreateGameObject("Analytics")->AddComponent<presentation::Analytics>();
    parts.options = scene.CreateGameObject("Options")->AddComponent<presentation::Options>();
    HandOutAudio(assets, sm, parts.options);
    if (!assets.music) {  // not all made yet (a scene that starts while they are being made goes on with them)
        auto* later = soundGo->AddComponent<AudioAfterFirstFrame>();
        later->assets = &assets;
        later->soundManager = sm;
        later->options = parts.options;
    }
    parts.options->musicVolume = setup.musicVolume;
    parts.hintControl->price = setup.hintPrice;
    parts.ui = scene.CreateGameObject("UIManager")->AddComponent<presentation::UIManager>();
    // The level flow drives these three; it is handed them (it makes none itself).
    gm->uiManager = parts.ui;
    gm->soundManager = sm;
    gm->analytics = analytics;

    auto* tutorial = scene.CreateGameObject("TutorialProgress")->AddComponent<play::TutorialProgress>();
    tutorial->input = im;
    tutorial->ui = parts.ui;
    tutorial->gameManager = gm;

    // The dead-end watch and the hint read the board, the level flow and the orbit.
    const play::BoardWatchers watchers{gm, parts.blocks, im, parts.ui};
    parts.deadEnd->scene = watchers;
    parts.hintControl->scene = watchers;
    parts.controls->blockManager = parts.blocks;
    parts.controls->gameManager = gm;
    parts.controls->input = im;
    parts.controls->ui = parts.ui;
}

// The stones that hide a block from the camera turn see-through; they read the live board,
// the camera and the level flow.
void AddStoneFade(engine::Scene& scene, const GameSceneParts& parts) {
    auto* fade = scene.CreateGameObject("StoneFade")->AddComponent<play::StoneFade>();
    fade->blockManager = parts.blocks;
    fade->cam = parts.cam;
    fade->gameManager = parts.gm;
}

// The canvas, scaled to the screen; returns its root.
Transform* AddCanvas(engine::Scene& scene, const SceneData& setup) {
    const engine::ScreenInfo& screen = engine::Engine::Current().screen();
    GameObject* canvasGo = scene.CreateGameObject("Canvas");
    auto* canvas = canvasGo->AddComponent<engine::Canvas>();
    canvas->SetScaleFactor(std::min(screen.width / setup.referenceResolution.x, screen.height / setup.referenceResolution.y));
    // The reference scaler keeps the canvas fitted to the screen (also after a resize).
    toolkit::AddCanvasReferenceScaler(canvasGo, setup.referenceResolution, setup.canvasMatchWidthOrHeight);
    return canvasGo->transform();
}

// The play area: under everything else, so buttons and panels take their touches first.
void AddPlayArea(Ui& u, Transform* root, GameSceneParts& parts) {
    GameObject* panelGo = u.Stretch("InputPanel", root);
    Ui::Img(panelGo, {1, 1, 1, 0}, "", true);
    parts.input->panel = panelGo->AddComponent<play::InputPanel>();
}

// Top band: a row for the boss close control (left) and the money box (right), then the title
// and the moves counter centred below it, so a long title never runs into the money box however
// narrow the screen.
void AddTopBand(Ui& u, Transform* root, GameSceneParts& parts) {
    presentation::UIManager* ui = parts.ui;
    GameObject* title = u.At("LevelText", root, {0.5f, 1}, {0, -275}, {1100, 160});
    ui->levelTexts.emplace_back(Ui::Label(title, "Level 1", 110, true, kWhite, true));
    GameObject* moves = u.At("MoveCountText", root, {0.5f, 1}, {0, -395}, {900, 90});
    ui->moveCountText = Ui::Label(moves, "", 64, true, kWhite, true);

    // Money box, top right.
    GameObject* moneyBox = u.At("MoneyBox", root, {1, 1}, {-230, -110}, {360, 120});
    Ui::Img(moneyBox, {0.10f, 0.13f, 0.22f, 0.45f})->cornerRadius = 60;
    GameObject* coin = u.At("MoneyIcon", moneyBox->transform(), {0, 0.5f}, {70, 0}, {90, 90});
    Ui::Img(coin, kCoin, "coin");
    GameObject* money = u.At("MoneyText", moneyBox->transform(), {0.5f, 0.5f}, {40, 0}, {220, 100});
    ui->moneyCountTexts.emplace_back(Ui::Label(money, "0", 64, true, kWhite, true));
    ui->moneyCountContainer = moneyBox->transform();
    ui->moneyImageTransform = coin->transform();
    parts.moneyBox = moneyBox;
}

// A round switch named `name` showing `spriteOn` or `spriteOff` (its `indicators`); a click calls
// `onClick` while `owner` lives.
template <class F>
void AddSwitch(Ui& u, Transform* root, const std::string& name, Vector2 anchor, Vector2 pos, const std::string& spriteOn,
               const std::string& spriteOff, std::array<engine::Ref<GameObject>, 2>& indicators, const engine::Object* owner, F onClick) {
    GameObject* b = u.At(name, root, anchor, pos, {170, 170});
    Ui::Img(b, {0, 0, 0, 0.25f}, "", true)->cornerRadius = 85;
    Ui::Btn(b, owner, onClick);
    // A sprite name of "text:..." shows that text instead of an icon.
    auto indicator = [&](const std::string& part, const std::string& sprite) {
        const bool text = sprite.rfind("text:", 0) == 0;
        GameObject* go = u.At(name + part, b->transform(), {0.5f, 0.5f}, {0, 0}, text ? Vector2{160, 110} : Vector2{110, 110});
        if (text) Ui::Label(go, sprite.substr(5), 52, true, kWhite, true);
        else Ui::Img(go, kWhite, sprite);
        return go;
    };
    GameObject* on = indicator("_on", spriteOn);
    GameObject* off = indicator("_off", spriteOff);
    off->SetActive(false);
    indicators[0] = on;
    indicators[1] = off;
}

// Sound and vibration switches, bottom corners, and the switch for sending the level events.
void AddSwitches(Ui& u, Transform* root, presentation::Options* options) {
    AddSwitch(u, root, "sounds", {0, 0}, {130, 130}, "sound_on", "sound_off", options->sounds, options,
              [options] { options->ChangeSounds(); });
    AddSwitch(u, root, "vibrations", {1, 0}, {-130, 130}, "vibration_on", "vibration_off", options->vibrations, options,
              [options] { options->ChangeVibrations(); });
    // The music's switch stands above the sound switch.
    AddSwitch(u, root, "music", {0, 0}, {130, 330}, "music_on", "music_off", options->music, options,
              [options] { options->ChangeMusic(); });
    // Sending the level events to the publisher, above the music switch.
    AddSwitch(u, root, "send", {0, 0}, {130, 530}, "text:Stats", "text:Off", options->send, options, [options] { options->ChangeSend(); });
    // Which build this is, small above the switches (for a player's report).
    const std::string build = std::string(engine::BuildVersion()) + " · " + std::string(engine::BuildId());
    Ui::Label(u.At("build_id", root, {0, 0}, {360, 660}, {640, 64}), build, 52, false, Color{1, 1, 1, 0.75f}, false)->alignment =
        engine::TextAnchor::MiddleLeft;
}

// The level map's and the daily puzzle's controls, side by side in the middle of the top row,
// between the boss close control and the money box (clear of the title however narrow the
// screen, and of the developer tools below the band).
void AddSideControls(Ui& u, Transform* root, const GameSceneParts& parts, GameAssets& assets) {
    game::GameManager* gm = parts.gm;
    const Color shade{0, 0, 0, 0.25f};
    u.TextButton("levels", root, {0.5f, 1}, {-110, -110}, {200, 120}, shade, "Levels", 52, true, gm, [gm] { gm->OpenLevelMap(); });
    u.TextButton("daily", root, {0.5f, 1}, {110, -110}, {200, 120}, shade, "Daily", 52, true, gm, [gm, a = &assets] {
        const game::Day day = a->today();
        if (game::Level* level = a->DailyTemplate(day))
            gm->StartSidePlay({game::SidePlay::Kind::Daily, level, "Daily " + game::DayText(day), day});
    });
}

// `count` stars in a row centred at `pos` under `parent`, `size` apart: dim ones, and over each
// a lit one (returned, in order) that shows when the star is earned.
std::vector<GameObject*> AddStars(Ui& u, Transform* parent, const std::string& name, Vector2 anchor, Vector2 pos, float size) {
    std::vector<GameObject*> lit;
    for (int i = 0; i < game::kMaxStars; ++i) {
        const Vector2 at = pos + Vector2{(static_cast<float>(i) - 1) * size * 1.15f, 0};
        Ui::Img(u.At(name + "_dim_" + std::to_string(i + 1), parent, anchor, at, {size, size}), {0, 0, 0, 0.18f}, "star");
        GameObject* on = u.At(name + "_" + std::to_string(i + 1), parent, anchor, at, {size, size});
        Ui::Img(on, kCoin, "star");
        on->SetActive(false);
        lit.push_back(on);
    }
    return lit;
}

// The level map: a full-screen panel over everything but the cover, its column of entries
// scrolled by a drag, a header over the column with the close control.
void AddLevelMap(Ui& u, Transform* root, const SceneData& setup, const GameSceneParts& parts) {
    GameObject* panel = u.Stretch("LevelMap", root);
    Ui::Img(panel, {0.93f, 0.95f, 0.98f, 1}, "", true);
    auto* map = panel->AddComponent<presentation::LevelMap>();
    map->panel = panel;
    constexpr float kHeader = 300;
    // The column's top sits under the header; the scroll moves its content up.
    GameObject* column = u.At("LevelMapColumn", panel->transform(), {0.5f, 1}, {0, -kHeader}, {1000, 10});
    GameObject* content = u.At("LevelMapContent", column->transform(), {0.5f, 1}, {0, 0}, {1000, 10});
    map->content = content->GetComponent<engine::RectTransform>();
    map->viewHeight = setup.referenceResolution.y - kHeader;
    map->makeEntry = [u, map = engine::Ref<presentation::LevelMap>(map)](const presentation::MapEntry& e, int index,
                                                                         Transform* parent) mutable -> GameObject* {
        const std::string name = e.next ? "map_next" : (e.boss ? "map_boss_" : "map_level_") + std::to_string(e.number);
        GameObject* b = u.At(name, parent, {0.5f, 1}, {0, 0}, {900, 190});
        Ui::Img(b, e.next ? kPrimary : (e.boss ? kDark : kSecondary), "", true)->cornerRadius = 60;
        Ui::Btn(b, map.get(), [map, index] {
            if (map) map->Choose(index);
        });
        const std::string label = e.next ? e.label + " — play" : e.label;
        Ui::Label(u.At(name + "_text", b->transform(), {0, 0.5f}, {e.next ? 450.0f : 290.0f, 0}, {e.next ? 840.0f : 520.0f, 150}), label,
                  64, true, kWhite, false);
        if (!e.next) {
            const std::vector<GameObject*> lit = AddStars(u, b->transform(), name + "_star", {1, 0.5f}, {-190, 0}, 90);
            for (int i = 0; i < e.stars && i < static_cast<int>(lit.size()); ++i) lit[static_cast<std::size_t>(i)]->SetActive(true);
        }
        return b;
    };
    GameObject* header = u.Make("LevelMapHeader", panel->transform(), {0, 1}, {1, 1}, {0, -kHeader / 2}, {0, kHeader});
    Ui::Img(header, {0.93f, 0.95f, 0.98f, 1}, "", true);
    Ui::Label(u.At("LevelMap_title", header->transform(), {0.5f, 0.5f}, {0, -20}, {900, 140}), "Levels", 96, true, kDark, false);
    GameObject* close = u.At("map_close", header->transform(), {1, 0.5f}, {-125, -20}, {150, 150});
    Ui::Img(close, kWhite, "close", true)->cornerRadius = 75;
    Ui::Btn(close, map, [map] { map->Close(); });
    panel->SetActive(false);
    parts.gm->levelMap = map;
}

// A tutorial hand named `name` under `parent` that shows `gesture`.
GameObject* AddHand(Ui& u, const std::string& name, Transform* parent, std::function<bool(Vector2&, Vector2&)> gesture) {
    GameObject* handGo = u.At(name, parent, {0, 0}, {768, 700}, {kHandSize, kHandSize});
    auto* hand = handGo->AddComponent<presentation::Hand>();
    hand->gesture = std::move(gesture);
    const Vector2 tip{kHandSize * 0.05f, -kHandSize * 0.38f};  // from the fingertip to the sprite's centre
    GameObject* press = u.At("press", handGo->transform(), {0.5f, 0.5f}, tip, {kHandSize, kHandSize});
    hand->handSpriteRenderers[0] = Ui::Img(press, kWhite, "hand_press");
    GameObject* rest = u.At("rest", handGo->transform(), {0.5f, 0.5f}, tip, {kHandSize, kHandSize});
    hand->handSpriteRenderers[1] = Ui::Img(rest, kWhite, "hand_rest");
    return handGo;
}

// A tutorial hint under `tutorial`: its line of text and its hand; starts hidden.
GameObject* AddHint(Ui& u, Transform* tutorial, const std::string& name, const std::string& text,
                    std::function<bool(Vector2&, Vector2&)> gesture) {
    GameObject* h = u.Stretch(name, tutorial);
    GameObject* line = u.At(name + "_text", h->transform(), {0.5f, 0}, {0, kHintLine}, {1300, 120});
    Ui::Label(line, text, 60, true, kWhite, true);
    AddHand(u, name + "_hand", h->transform(), std::move(gesture));
    h->SetActive(false);
    return h;
}

// The bottom row's hint button (centred: the next move of a shortest way, for a free hint) with
// its count and its hand, undo and restart beside it, and the tutorial hints (inside the tutorial panel, which starts on and shows nothing itself).
void AddHints(Ui& u, Transform* root, const GameSceneParts& parts) {
    play::HintControl* hintControl = parts.hintControl;
    presentation::UIManager* ui = parts.ui;
    GameObject* hintButton = u.At("hint", root, {0.5f, 0}, {0, 130}, {170, 170});
    Ui::Img(hintButton, {0, 0, 0, 0.25f}, "", true)->cornerRadius = 85;
    Ui::Btn(hintButton, hintControl, [hintControl] { hintControl->Ask(); });
    GameObject* hintMark = u.At("hint_text", hintButton->transform(), {0.5f, 0.5f}, {0, 0}, {150, 150});
    Ui::Label(hintMark, "?", 96, true, kWhite, true);
    // The free hints left, on a badge at the button's top right.
    GameObject* badge = u.At("hint_count", hintButton->transform(), {1, 1}, {-10, -10}, {80, 80});
    Ui::Img(badge, kPrimary)->cornerRadius = 40;
    GameObject* count = u.At("hint_count_text", badge->transform(), {0.5f, 0.5f}, {0, 0}, {80, 80});
    hintControl->countText = Ui::Label(count, "", 52, true, kWhite, false);
    // With no free hint left: the price in coins, on a tag over the button's lower edge.
    GameObject* tag = u.At("hint_price", hintButton->transform(), {0.5f, 0}, {0, 0}, {150, 64});
    Ui::Img(tag, kCoin)->cornerRadius = 32;
    hintControl->priceText =
        Ui::Label(u.At("hint_price_text", tag->transform(), {0.5f, 0.5f}, {0, 0}, {140, 64}), "", 54, true, kDark, false);
    tag->SetActive(false);
    hintControl->priceTag = tag;
    // Said above the button when a hint cannot be had.
    GameObject* none = u.At("hint_none", root, {0.5f, 0}, {0, 290}, {900, 90});
    hintControl->noteText = Ui::Label(none, "Not enough coins", 60, true, kWhite, true);
    none->SetActive(false);
    hintControl->noHintsNote = none;

    // Undo (left of the hint) and restart (right of it).
    play::PlayControls* controls = parts.controls;
    const Color shade{0, 0, 0, 0.25f};
    u.TextButton("undo", root, {0.5f, 0}, {-250, 130}, {260, 130}, shade, "Undo", 56, true, controls, [controls] { controls->Undo(); });
    u.TextButton("restart_play", root, {0.5f, 0}, {250, 130}, {260, 130}, shade, "Restart", 50, true, controls,
                 [controls] { controls->RestartLevel(); });

    GameObject* tutorial = u.Stretch("TutorialPanel", root);
    ui->tutorialPanel = tutorial;
    // The hint button's hand: shows the hinted drag while a hint is under way.
    GameObject* hintHand = AddHand(u, "HintHand", root, [hc = engine::Ref<play::HintControl>(hintControl)](Vector2& from, Vector2& to) {
        return hc && hc->HintedDrag(from, to);
    });
    hintHand->SetActive(false);
    hintControl->hand = hintHand;
    ui->tutorialPlay = AddHint(u, tutorial->transform(), "TutorialPlay", "Drag a block to slide it out", BlockDragGesture);
    ui->tutorialPlayPhaseTwo = AddHint(u, tutorial->transform(), "TutorialPlayPhaseTwo", "Drag empty space to turn",
                                       [](Vector2& from, Vector2& to) { return SwipeGesture(kHintLine + 60, kHandSize, from, to); });
    ui->tutorialBossLevel =
        AddHint(u, tutorial->transform(), "TutorialBossLevel", "Boss level: clear it for a big reward", BlockDragGesture);
    ui->tutorialLevelHint = AddHint(u, tutorial->transform(), "TutorialLevelHint", "", BlockDragGesture);
}

// The control that leaves a boss level, top left; starts hidden.
void AddBossClose(Ui& u, Transform* root, const GameSceneParts& parts) {
    game::GameManager* gm = parts.gm;
    GameObject* closeBoss = u.At("boss_close", root, {0, 1}, {125, -110}, {150, 150});
    Ui::Img(closeBoss, kWhite, "close", true)->cornerRadius = 75;  // a white cross on a dark disc
    Ui::Btn(closeBoss, gm, [gm] { gm->ReloadScene(false); });
    closeBoss->SetActive(false);
    parts.ui->closeBossLevelButton = closeBoss;
}

// A rounded panel with a soft shadow and its heading, centred in `parent`.
GameObject* AddPanel(Ui& u, Transform* parent, const std::string& name, const std::string& heading) {
    GameObject* p = u.At(name, parent, {0.5f, 0.5f}, {0, 0}, {1150, 900});
    Ui::Img(p, kPanel, "", true)->cornerRadius = 60;
    p->GetComponent<engine::Image>()->shadow = true;
    GameObject* h = u.At(name + "_title", p->transform(), {0.5f, 1}, {0, -150}, {1000, 140});
    Ui::Label(h, heading, 96, true, kDark, false);
    return p;
}

// Success: the whole panel is the tap target (but for its way to the level map). Top to
// bottom: the heading, the stars, the result, the best stars, the pay, the share text, the buttons.
void AddSuccessPanel(Ui& u, Transform* root, const GameSceneParts& parts) {
    presentation::UIManager* ui = parts.ui;
    GameObject* win = AddPanel(u, root, "success", "Level Passed!");
    Ui::Btn(win, ui, [ui] { ui->LevelSuccessPhase(); });
    const std::vector<GameObject*> stars = AddStars(u, win->transform(), "SuccessStar", {0.5f, 0.5f}, {0, 180}, 100);
    for (std::size_t i = 0; i < stars.size(); ++i) ui->starImages[i] = stars[i];
    GameObject* result = u.At("Result", win->transform(), {0.5f, 0.5f}, {0, 90}, {1050, 80});
    ui->resultText = Ui::Label(result, "", 60, false, kDark, false);
    ui->bestStarsText = Ui::Label(u.At("BestStars", win->transform(), {0.5f, 0.5f}, {0, 22}, {1050, 60}), "", 54, false, kDark, false);
    GameObject* gained = u.At("GainedMoney", win->transform(), {0.5f, 0.5f}, {0, -62}, {600, 100});
    ui->gainedMoneyCountTexts.emplace_back(Ui::Label(gained, "0", 96, true, kDark, false));
    GameObject* gainedCoin = u.At("GainedCoin", win->transform(), {0.5f, 0.5f}, {-260, -62}, {100, 100});
    Ui::Img(gainedCoin, kCoin, "coin");
    GameObject* share = u.At("ShareText", win->transform(), {0.5f, 0.5f}, {0, -182}, {1080, 130});
    ui->shareText = Ui::Label(share, "", 54, false, kDark, false);
    share->SetActive(false);
    GameObject* cont = u.At("Continue", win->transform(), {0.5f, 0}, {180, 120}, {560, 150});
    Ui::Img(cont, kPrimary)->cornerRadius = 75;
    GameObject* contText = u.At("ContinueText", cont->transform(), {0.5f, 0.5f}, {0, 0}, {540, 140});
    Ui::Label(contText, "Continue", 80, true, kWhite, false);
    game::GameManager* gm = parts.gm;
    u.TextButton("success_levels", win->transform(), {0.5f, 0}, {-330, 120}, {360, 150}, kSecondary, "Levels", 70, false, gm,
                 [gm] { gm->OpenLevelMap(); });
    // The celebration of a clear in the fewest moves: a ribbon over the panel's top edge.
    GameObject* perfect = u.At("Perfect", win->transform(), {0.5f, 1}, {0, 20}, {640, 150});
    Ui::Img(perfect, kCoin, "", false)->cornerRadius = 75;
    Ui::Label(u.At("PerfectText", perfect->transform(), {0.5f, 0.5f}, {0, 0}, {620, 140}), "Perfect!", 88, true, kWhite, true);
    perfect->SetActive(false);
    ui->perfectBanner = perfect;
    win->transform()->SetLocalScale(Vector3::zero());
    ui->winPanel = win;
}

// Failure: what happened, and the way on.
void AddFailurePanel(Ui& u, Transform* root, const GameSceneParts& parts) {
    presentation::UIManager* ui = parts.ui;
    GameObject* lose = AddPanel(u, root, "LosePanel", "Out of Moves");
    GameObject* left = u.At("BlocksLeftText", lose->transform(), {0.5f, 0.5f}, {0, 40}, {1000, 130});
    ui->blocksLeftText = Ui::Label(left, "", 80, true, kDark, false);
    ui->blocksLeft = [blocks = engine::Ref<play::BlockManager>(parts.blocks)] { return blocks ? blocks->BlocksLeft() : 0; };
    // Why a dead end is one; shown only for a dead end.
    GameObject* reason = u.At("LosePanel_reason", lose->transform(), {0.5f, 0.5f}, {0, -90}, {1080, 90});
    ui->loseReasonText = Ui::Label(reason, "", 56, false, kDark, false);
    reason->SetActive(false);
    if (Transform* title = lose->transform()->Find("LosePanel_title")) ui->loseTitleText = title->GetComponent<engine::Text>();
    // Undo (the board before the last move) beside Restart.
    play::PlayControls* controls = parts.controls;
    u.TextButton(
        "lose_undo", lose->transform(), {0.5f, 0}, {-255, 200}, {470, 170}, kSecondary, "Undo", 80, false, controls,
        [controls] { controls->Undo(); }, "LoseUndoText");
    u.TextButton(
        "restart", lose->transform(), {0.5f, 0}, {255, 200}, {470, 170}, kPrimary, "Restart", 80, false, ui, [ui] { ui->OnRestart(); },
        "RestartText");
    lose->transform()->SetLocalScale(Vector3::zero());
    ui->losePanel = lose;
}

// Boss offer: a dimmed full-screen cover that takes every touch, so nothing reaches the play
// area (or the controls beneath) until one of the offer's own buttons is tapped.
void AddBossOffer(Ui& u, Transform* root, const GameSceneParts& parts) {
    game::GameManager* gm = parts.gm;
    presentation::UIManager* ui = parts.ui;
    GameObject* askCover = u.Stretch("AskForBossPanel", root);
    Ui::Img(askCover, {0.10f, 0.12f, 0.18f, 0.45f}, "", true);
    GameObject* ask = AddPanel(u, askCover->transform(), "AskForBossBox", "Boss Level");
    GameObject* reward = u.At("BossReward", ask->transform(), {0.5f, 0.5f}, {40, 60}, {600, 130});
    ui->bossLevelGainText = Ui::Label(reward, "0", 96, true, kDark, false);
    GameObject* rewardCoin = u.At("BossRewardCoin", ask->transform(), {0.5f, 0.5f}, {-220, 60}, {100, 100});
    Ui::Img(rewardCoin, kCoin, "coin");
    GameObject* play = u.At("boss_play", ask->transform(), {0.5f, 0}, {0, 250}, {620, 170});
    Ui::Img(play, kPrimary, "", true)->cornerRadius = 85;
    Ui::Btn(play, ui, [ui] { ui->CloseAskForBossLevelPanel(); });
    GameObject* playText = u.At("PlayText", play->transform(), {0.5f, 0.5f}, {0, 0}, {600, 150});
    Ui::Label(playText, "Play", 80, true, kWhite, false);
    GameObject* decline = u.At("boss_decline", ask->transform(), {0.5f, 0}, {0, 90}, {420, 100});
    Ui::Img(decline, {0, 0, 0, 0}, "", true);
    Ui::Btn(decline, gm, [gm] { gm->ReloadScene(false); });
    GameObject* declineText = u.At("NoThanksText", decline->transform(), {0.5f, 0.5f}, {0, 0}, {420, 100});
    Ui::Label(declineText, "No thanks", 56, false, kDark, false);
    askCover->SetActive(false);
    ui->askForBossPanel = askCover;
}

// Money images fly from the success panel to the money box. They appear in a row between the
// panel's title and the amount (never over the amount) and fly up and away from it.
void AddMoneyImages(Ui& u, Transform* root, const SceneData& setup, presentation::UIManager* ui) {
    for (int i = 0; i < setup.moneyImageCount; ++i) {
        const int perRow = 5;
        const float x = (static_cast<float>(i % perRow) - 2.0f) * 100.0f, y = 160.0f + static_cast<float>(i / perRow) * 20.0f;
        GameObject* m = u.At("MoneyImage " + std::to_string(i), root, {0.5f, 0.5f}, {x, y}, {90, 90});
        Ui::Img(m, kCoin, "coin");
        m->transform()->SetLocalScale(Vector3::zero());
        ui->moneyImages.emplace_back(m->AddComponent<presentation::MoneyImage>());
    }
}

// The cover: on top of everything, faded away at level start and in before a reload.
void AddCover(Ui& u, Transform* root, const SceneData& setup, game::GameManager* gm) {
    GameObject* cover = u.Stretch("Cover", root);
    Ui::Img(cover, {0.93f, 0.95f, 0.98f, 1});
    auto* group = cover->AddComponent<engine::CanvasGroup>();
    group->SetAlpha(setup.coverAlpha);
    group->blocksRaycasts = false;
    group->interactable = false;
    gm->canvasGroup = group;
}

// Developer tools: present in every scene, shown only with --dev (then wired to the game).
void AddDeveloperTools(engine::Scene& scene, const SceneData& setup, GameAssets& assets, const GameSceneParts& parts) {
    devtools::DeveloperTools tools = devtools::AddDeveloperTools(scene, setup.dev, assets.inspectorSettings.get(),
                                                                 {setup.referenceResolution, setup.canvasMatchWidthOrHeight});
    if (setup.dev) {
        auto* wiring = tools.canvas->AddComponent<DeveloperWiring>();
        wiring->debugManager = tools.debugManager;
        wiring->fpsCounter = tools.fpsCounter;
        wiring->pivot = parts.pivot->transform();
        wiring->gameManager = parts.gm;
        wiring->assets = &assets;
        // The inspector's corner button takes the top right corner: the money box keeps its row
        // and moves left of it (below it would meet the title's row).
        parts.moneyBox->AddComponent<devtools::ClearOfInspectorButton>()->side = devtools::ClearOfInspectorButton::Side::LeftOf;
    }
    int index = 0;
    devtools::GUIDebugger* inspector = tools.guiDebugger;
    const engine::Ref<game::GameManager> gm(parts.gm);
    inspector->AddInt(
        "Level", [gm] { return gm ? gm->LevelNumber() : 0; }, index);
    inspector->AddInt(
        "Moves Left", [gm] { return gm ? gm->leftMoveCount() : 0; }, index);
    inspector->AddInt(
        "Money", [] { return game::Registry::MoneyCount(); }, index);
    inspector->AddFloat(
        "Time Scale", [] { return engine::Time::timeScale(); }, index);
    // Erasing the saved data starts the game over from a fresh scene.
    tools.debugManager->onDataReset.AddPersistentListener(
        engine::Callback<void()>([] { engine::SceneManager::LoadScene(game::kGameSceneIndex); }));
}

}  // namespace

void BuildGameScene(engine::Scene& scene, const SceneData& setup, GameAssets& assets) {
    GameSceneParts parts;
    AddCamera(scene, setup, parts);
    parts.deadEnd = scene.CreateGameObject("DeadEndWatch")->AddComponent<play::DeadEndWatch>();
    parts.hintControl = scene.CreateGameObject("HintControl")->AddComponent<play::HintControl>();
    parts.controls = scene.CreateGameObject("PlayControls")->AddComponent<play::PlayControls>();
    AddManagers(scene, setup, assets, parts);
    AddStoneFade(scene, parts);

    // The canvas, back to front: what is made later is drawn over and touched before.
    Transform* root = AddCanvas(scene, setup);
    Ui u{scene};
    AddPlayArea(u, root, parts);
    AddTopBand(u, root, parts);
    AddSwitches(u, root, parts.options);
    AddSideControls(u, root, parts, assets);
    AddHints(u, root, parts);
    AddSuccessPanel(u, root, parts);
    AddFailurePanel(u, root, parts);
    AddBossOffer(u, root, parts);
    // Over the offer's cover: the way from a boss level or its offer back to the ordinary level.
    AddBossClose(u, root, parts);
    AddMoneyImages(u, root, setup, parts.ui);
    AddLevelMap(u, root, setup, parts);
    AddCover(u, root, setup, parts.gm);
    // Portrait as built; on a landscape screen the controls move to the sides, but for the
    // developer tools, which are laid out against the portrait interface.
    if (!setup.dev) root->gameObject()->AddComponent<ScreenLayout>()->ui = parts.ui;

    AddDeveloperTools(scene, setup, assets, parts);
}

GameInstall::GameInstall(engine::Engine& e, SceneData setup) : data_(std::move(setup)) {
    assets_ = std::make_unique<GameAssets>(data_);
    e.RegisterScene(game::kGameSceneIndex, [this](engine::Scene& s) { BuildGameScene(s, data_, *assets_); });
    // A level's end tells the analytics client the moves made and the level's proved fewest.
    e.analytics().SetLevelFacts([&e](engine::AnalyticsCall call, int& moves, int& fewest) {
        auto* gm = e.scene().FindObjectOfType<game::GameManager>();
        game::Level* t = !gm ? nullptr : game::Registry::IsBossLevel() ? gm->CurrentBossLevel() : gm->CurrentLevel();
        if (!t || t->totalMoveCount == -1) return false;
        // The move that empties the board is counted just after the pass is reported.
        moves = gm->movesMade + (call == engine::AnalyticsCall::LevelCompleted ? 1 : 0);
        fewest = t->fewest;
        return true;
    });
    e.LoadSceneNow(game::kGameSceneIndex);
}

}  // namespace app
