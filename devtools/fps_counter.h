// devtools/fps_counter.h — the frame-rate readout.
//
// FPSCounter shows, every frame, a smoothed frame time and frame rate in a label,
// "MS: <ms>\nFPS:  <fps>", coloured red below 25 frames per second, orange below 35 and green
// otherwise. The average is an exponential moving average of the unscaled (real) frame time
// with weight 0.1 on the newest frame, so the game's time scale does not affect it; it starts
// at 0 with every scene, so the first frames read far too high until it settles. A second
// label can show a level name. An empty label reference is skipped. Numbers use the current
// culture's decimal point. Main thread only. Depends on the engine's clock and labels.
#pragma once

#include <optional>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/property_attribute.h"
#include "engine/math/vector.h"
#include "engine/ui/ui.h"

namespace devtools {

class FPSCounter : public engine::Behaviour {
public:
    static constexpr engine::Color RedColor{1.0f, 0.2f, 0.2f, 1.0f};
    static constexpr engine::Color OrangeColor{1.0f, 0.63f, 0.18f, 1.0f};
    static constexpr engine::Color GreenColor{0.23f, 1.0f, 0.2f, 1.0f};

    float deltaTime = 0;                      // smoothed frame time, seconds
    engine::Ref<engine::Text> fpsText;        // the readout
    engine::Ref<engine::Text> levelNameText;  // shows a level name; may be empty

    // Moves the average towards this frame's unscaled frame time, then redraws.
    void Update() override;
    // Redraws the readout from deltaTime (an average of 0 reads as an infinite rate).
    void UpdateVisuals();
    // levelNameText shows `levelName`, or the empty text when there is none.
    void UpdateLevelText(const std::optional<std::string>& levelName);

    // The fields with their inspector attributes.
    static const engine::FieldTable& Fields();
};

}  // namespace devtools
