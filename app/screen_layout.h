// app/screen_layout.h — the interface on a portrait and on a landscape screen, and how much of
// the view the level's cluster may take on each.
//
// A portrait screen (at least as tall as wide) shows the interface as the scene builds it,
// scaled by the scene's canvas values (docs/layout.md). A landscape screen draws it larger, at
// min(height ÷ kLandscapeHeight, width ÷ kLandscapeWidth), so that a phone on its side still has
// controls a finger can hit, and moves the controls out of the middle into two columns
// kLandscapeColumn reference pixels wide at the sides (kLandscapePlaces), so the cluster can use
// the screen's height. ScreenLayout, on the canvas, switches between the two at the start and
// whenever the screen's size changes, and lays the canvas out at once. FrameGoalFor gives the
// camera's framing (play/camera_orbit.h) for either. Owns the portrait values it replaces;
// depends on the engine's UI and on the UIManager's failure panel.
#pragma once

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/math/vector.h"
#include "engine/physics/box_sweep.h"
#include "engine/ui/ui.h"
#include "play/camera_orbit.h"
#include "presentation/ui_manager.h"

namespace app {

// The landscape canvas: its reference size and its side columns' width (reference pixels).
inline constexpr float kLandscapeWidth = 2200, kLandscapeHeight = 1000, kLandscapeColumn = 560;

// Where the framing keeps the cluster on a portrait screen: within this share of the view's
// half height (clear of the top band and the bottom row); and, either way, the share of the
// shorter side it fills at the starting turn and the most it takes at any turn.
inline constexpr float kPortraitBand = 0.66f, kShortSideFill = 0.86f, kShortSideMost = 0.97f;

// True when the screen is wider than tall.
inline bool IsLandscape(int width, int height) { return width > height; }

// How much of the view the cluster may take on a `width` x `height` screen: in portrait it fills
// the width and keeps within kPortraitBand of the height; in landscape it fills the height and
// keeps between the side columns (without `sideColumns`, where the interface keeps its portrait
// places, it keeps within kPortraitWidth of the width and kPortraitBand of the height).
inline constexpr float kPortraitWidth = 0.84f;
play::FrameGoal FrameGoalFor(int width, int height, bool sideColumns = true);

// The screen the level tools frame a level for (a portrait phone): the playable-move rule and
// the starting view are judged from the camera as it stands there.
inline constexpr int kReferenceScreenWidth = 1080, kReferenceScreenHeight = 1920;

// Where the camera's pivot stands and how far behind it the camera is when it frames a level.
struct ClusterFraming {
    engine::Vector3 pivot;
    float distance = 0;
};
// Frames the boxes whose world corners are `corners`: the pivot at their centre (at the world's
// origin without `fromClusterCentre`) moved by `offset`, the camera turned by `pivotAngles`
// (tilt, turn) and play::FrameDistance behind it, for a `width` x `height` screen and a lens of
// `fieldOfView` degrees whose near plane is `nearClip` ahead of it.
ClusterFraming FrameCluster(const std::vector<engine::Vector3>& corners, engine::Vector3 offset, bool fromClusterCentre,
                            engine::Vector3 pivotAngles, float fieldOfView, float nearClip, int width, int height, bool sideColumns = true);
// Adds the eight world corners of `box` to `out`.
void AppendCorners(const engine::BoxShape& box, std::vector<engine::Vector3>& out);

// One element's place on a landscape screen: anchored at `anchor`, at `position` from it; a
// `size` or `fontSize` of 0 keeps the portrait one.
struct LandscapePlace {
    const char* name;
    engine::Vector2 anchor, position;
    engine::Vector2 size{};
    int fontSize = 0;
};
extern const std::vector<LandscapePlace> kLandscapePlaces;

class ScreenLayout : public engine::Behaviour {
public:
    // The failure panel whose low place (its dead-end height) follows the screen; may be missing.
    engine::Ref<presentation::UIManager> ui;

    void Start() override;
    void Update() override;
    bool landscape() const { return landscape_; }

private:
    // One moved element and its portrait place.
    struct Kept {
        const LandscapePlace* place;
        engine::Ref<engine::RectTransform> rect;
        engine::Ref<engine::Text> text;
        engine::Vector2 anchorMin, anchorMax, position, size;
        int fontSize = 0;
    };
    void Apply();

    std::vector<Kept> kept_;
    engine::Vector2 portraitReference_;
    float portraitMatch_ = 1, portraitDeadEnd_ = 0;
    int width_ = 0, height_ = 0;
    bool landscape_ = false;
};

}  // namespace app
