#include "app/screen_layout.h"

#include <algorithm>
#include <functional>

#include "engine/core/engine.h"

namespace app {

using engine::Vector2;

namespace {
// The canvas scale of a landscape screen.
float LandscapeScale(int width, int height) {
    return std::min(static_cast<float>(height) / kLandscapeHeight, static_cast<float>(width) / kLandscapeWidth);
}
}  // namespace

// The left column: the boss close control (where portrait has it), "Levels", the title and the
// moves counter at the top; the sound and music switches in a row at the bottom, the build line
// above them. The right column: the money box (where portrait has it), "Daily" and the sending
// switch at the top; the hint over the vibration switch and "Undo" over "Restart" at the bottom.
// "Not enough coins" and the tutorial hints' lines show low in the middle, under the cluster.
const std::vector<LandscapePlace> kLandscapePlaces = {
    {"levels", {0, 1}, {340, -110}},
    {"LevelText", {0, 1}, {285, -265}, {510, 130}, 72},
    {"MoveCountText", {0, 1}, {285, -380}, {510, 90}},
    {"music", {0, 0}, {330, 130}},
    {"build_id", {0, 0}, {290, 270}, {500, 64}, 40},
    {"daily", {1, 1}, {-150, -265}},
    {"send", {1, 1}, {-130, -440}},
    {"hint", {1, 0}, {-130, 330}},
    {"hint_none", {0.5f, 0}, {0, 70}, {900, 90}},
    // The tutorial hints' lines, low in the middle under the cluster.
    {"TutorialPlay_text", {0.5f, 0}, {0, 60}, {1080, 100}, 52},
    {"TutorialPlayPhaseTwo_text", {0.5f, 0}, {0, 60}, {1080, 100}, 52},
    {"TutorialBossLevel_text", {0.5f, 0}, {0, 60}, {1080, 100}, 52},
    {"undo", {1, 0}, {-380, 330}},
    {"restart_play", {1, 0}, {-380, 130}},
};

play::FrameGoal FrameGoalFor(int width, int height, bool sideColumns) {
    play::FrameGoal goal;
    if (!IsLandscape(width, height)) {
        goal.fill = {kShortSideFill, kPortraitBand};
        goal.most = {kShortSideMost, kPortraitBand};
        return goal;
    }
    if (!sideColumns) {
        goal.fill = goal.most = {kPortraitWidth, kPortraitBand};
        return goal;
    }
    // The half width between the side columns, as a share of the half view.
    const float half = static_cast<float>(width) / LandscapeScale(width, height) * 0.5f;
    const float band = std::max(0.1f, (half - kLandscapeColumn) / half);
    goal.fill = {band, kShortSideFill};
    goal.most = {band, kShortSideMost};
    return goal;
}

ClusterFraming FrameCluster(const std::vector<engine::Vector3>& corners, engine::Vector3 offset, bool fromClusterCentre,
                            engine::Vector3 pivotAngles, float fieldOfView, float nearClip, int width, int height, bool sideColumns) {
    play::FrameGoal goal = FrameGoalFor(width, height, sideColumns);
    goal.nearest += nearClip;
    ClusterFraming f;
    f.pivot = (fromClusterCentre ? play::ClusterCentre(corners) : engine::Vector3{}) + offset;
    const float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
    f.distance = play::FrameDistance(corners, f.pivot, pivotAngles.x, pivotAngles.y, fieldOfView, aspect, goal);
    return f;
}

void AppendCorners(const engine::BoxShape& box, std::vector<engine::Vector3>& out) {
    for (int k = 0; k < 8; ++k) {
        const engine::Vector3 corner{k & 1 ? 1.0f : -1.0f, k & 2 ? 1.0f : -1.0f, k & 4 ? 1.0f : -1.0f};
        out.push_back(box.center + box.rotation * engine::Vector3::Scale(corner, box.halfExtents));
    }
}

void ScreenLayout::Start() {
    // The moved elements by name, switched on or not, anywhere under the canvas.
    std::function<void(engine::Transform*)> gather = [&](engine::Transform* t) {
        for (engine::Transform* c : t->children()) {
            for (const LandscapePlace& p : kLandscapePlaces) {
                auto* r = c->gameObject()->GetComponent<engine::RectTransform>();
                if (c->gameObject()->name() != p.name || !r) continue;
                Kept k{&p,          r, c->gameObject()->GetComponent<engine::Text>(), r->anchorMin, r->anchorMax, r->anchoredPosition(),
                       r->sizeDelta};
                if (k.text) k.fontSize = k.text->fontSize;
                kept_.push_back(k);
            }
            gather(c);
        }
    };
    gather(transform());
    if (auto* scaler = GetComponent<engine::CanvasScaler>()) {
        portraitReference_ = scaler->referenceResolution;
        portraitMatch_ = scaler->matchWidthOrHeight;
    }
    if (presentation::UIManager* u = ui.get()) portraitDeadEnd_ = u->deadEndPanelHeight;
    Apply();
}

void ScreenLayout::Update() {
    const engine::ScreenInfo& s = engine::Engine::Current().screen();
    if (s.width != width_ || s.height != height_) Apply();
}

void ScreenLayout::Apply() {
    const engine::ScreenInfo& s = engine::Engine::Current().screen();
    width_ = s.width;
    height_ = s.height;
    landscape_ = IsLandscape(width_, height_);
    if (auto* scaler = GetComponent<engine::CanvasScaler>()) {
        if (landscape_) {
            // Match whichever side gives the smaller scale.
            scaler->referenceResolution = {kLandscapeWidth, kLandscapeHeight};
            scaler->matchWidthOrHeight =
                static_cast<float>(width_) / kLandscapeWidth < static_cast<float>(height_) / kLandscapeHeight ? 0 : 1;
        } else {
            scaler->referenceResolution = portraitReference_;
            scaler->matchWidthOrHeight = portraitMatch_;
        }
    }
    for (const Kept& k : kept_) {
        engine::RectTransform* r = k.rect.get();
        if (!r) continue;
        const LandscapePlace& p = *k.place;
        r->anchorMin = landscape_ ? p.anchor : k.anchorMin;
        r->anchorMax = landscape_ ? p.anchor : k.anchorMax;
        r->sizeDelta = landscape_ && p.size.x > 0 ? p.size : k.size;
        r->SetAnchoredPosition(landscape_ ? p.position : k.position);
        if (engine::Text* t = k.text.get()) t->fontSize = landscape_ && p.fontSize > 0 ? p.fontSize : k.fontSize;
    }
    // A dead end's failure panel stands low in portrait; the landscape canvas is too short for
    // that, so there it stands in the middle.
    if (presentation::UIManager* u = ui.get())
        u->deadEndPanelHeight =
            landscape_ && height_ > 0 ? static_cast<float>(height_) / LandscapeScale(width_, height_) * 0.5f : portraitDeadEnd_;
    if (auto* canvas = GetComponent<engine::Canvas>()) canvas->LayoutAll();
}

}  // namespace app
