/*
 * Turns a preset into a play stamped with game time and passes it on in a fixed order: the kept
 * history, the listeners, then the platform output. A disabled system stops before all three. The
 * facade functions act on the current engine's system.
 */
#include "engine/services/haptics.h"

#include "engine/core/engine.h"

namespace engine {

const char* HapticPresetName(HapticPreset p) {
    switch (p) {
        case HapticPreset::SoftImpact: return "SoftImpact";
        case HapticPreset::Success: return "Success";
        case HapticPreset::Failure: return "Failure";
        case HapticPreset::Warning: return "Warning";
        case HapticPreset::LightImpact: return "LightImpact";
        case HapticPreset::MediumImpact: return "MediumImpact";
        case HapticPreset::HeavyImpact: return "HeavyImpact";
        case HapticPreset::RigidImpact: return "RigidImpact";
        case HapticPreset::Selection: return "Selection";
    }
    return "?";
}

void HapticsSystem::Play(HapticPreset p) {
    if (!enabled_) return;
    // Without a current engine the time is 0, so a system can also play on its own.
    HapticPlay play{p, Engine::HasCurrent() ? Engine::Current().clock().time : 0.0};
    if (keep_) played_.push_back(play);
    listeners_.Notify(play);
    if (output_) output_(p);
}

namespace Haptics {
void PlayPreset(HapticPreset p) { Engine::Current().haptics().Play(p); }
void SetHapticsActive(bool on) { Engine::Current().haptics().SetEnabled(on); }
bool HapticsActive() { return Engine::Current().haptics().enabled(); }
}  // namespace Haptics

}  // namespace engine
