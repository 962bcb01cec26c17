// engine/services/haptics.h — haptic presets with a global enable switch.
//
// Playing a preset while haptics are enabled records it (headless) and hands it to the
// platform's output (a phone's vibrator; on a desktop a brief visible pulse). While disabled,
// a request does nothing.
#pragma once

#include <functional>
#include <vector>

namespace engine {

enum class HapticPreset { SoftImpact, Success, Failure, Warning, LightImpact, MediumImpact, HeavyImpact, RigidImpact, Selection };
const char* HapticPresetName(HapticPreset p);

struct HapticPlay {
    HapticPreset preset;
    double time;  // game time
};

class HapticsSystem {
public:
    void Play(HapticPreset p);
    bool enabled() const { return enabled_; }
    void SetEnabled(bool on) { enabled_ = on; }
    const std::vector<HapticPlay>& played() const { return played_; }
    void ClearRecord() { played_.clear(); }
    // The platform output, called for every preset played.
    void SetOutput(std::function<void(HapticPreset)> out) { output_ = std::move(out); }

private:
    bool enabled_ = true;
    std::vector<HapticPlay> played_;
    std::function<void(HapticPreset)> output_;
};

// Facade over the current engine.
namespace Haptics {
void PlayPreset(HapticPreset p);
void SetHapticsActive(bool on);
bool HapticsActive();
}  // namespace Haptics

}  // namespace engine
