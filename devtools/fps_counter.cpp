/*
 * Smooths the real frame time and shows it, with the rate it implies, in a coloured label. Update
 * moves deltaTime, the one value carried from frame to frame, and UpdateVisuals derives both text
 * and colour from it.
 */
#include "devtools/fps_counter.h"

#include "devtools/text_format.h"
#include "engine/core/time.h"
#include "toolkit/attributes.h"

namespace devtools {

void FPSCounter::Update() {
    // Closes a tenth of the gap: from 0 with steady 0.02 s frames it gives 0.002, then 0.0038.
    deltaTime += (engine::Time::unscaledDeltaTime() - deltaTime) * 0.1f;
    UpdateVisuals();
}

void FPSCounter::UpdateVisuals() {
    engine::Text* t = fpsText.get();
    if (!t) return;
    const float fps = 1.0f / deltaTime;
    t->color = fps < 25 ? RedColor : (fps < 35 ? OrangeColor : GreenColor);
    const char point = CurrentDecimalPoint();
    t->SetText("MS: " + FixedText(deltaTime * 1000.0f, 1, point) + "\nFPS:  " + FixedText(fps, 0, point));
}

void FPSCounter::UpdateLevelText(const std::optional<std::string>& levelName) {
    if (engine::Text* t = levelNameText.get()) t->SetText(levelName.value_or(std::string()));
}

const engine::FieldTable& FPSCounter::Fields() {
    static const engine::FieldTable table{
        engine::Field("deltaTime"),
        engine::Field("fpsText", toolkit::CustomHeaderAttribute("UI Elements", true)),
        engine::Field("levelNameText"),
    };
    return table;
}

}  // namespace devtools
