// engine/services/haptics.h — haptic presets with a global enable switch.
//
// Playing a preset while haptics are enabled tells the listeners and hands it to the platform's
// output (a phone's vibrator; on a desktop a brief visible pulse). While disabled, a request
// does nothing. Plays are kept in memory only while the history is on (engine/core/history.h).
#pragma once

#include <functional>
#include <vector>

#include "engine/core/history.h"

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
    // The presets played while the history was on.
    const std::vector<HapticPlay>& played() const { return played_; }
    void ClearRecord() { played_.clear(); }
    void SetKeepHistory(bool keep) { keep_ = keep; }
    // Adds a listener of every preset played; returns the id for RemoveListener.
    int AddListener(std::function<void(const HapticPlay&)> l) { return listeners_.Add(std::move(l)); }
    void RemoveListener(int id) { listeners_.Remove(id); }
    // The platform output, called for every preset played.
    void SetOutput(std::function<void(HapticPreset)> out) { output_ = std::move(out); }

private:
    bool enabled_ = true;
    bool keep_ = ServicesKeepHistory();
    std::vector<HapticPlay> played_;
    ListenerList<HapticPlay> listeners_;
    std::function<void(HapticPreset)> output_;
};

// Facade over the current engine.
namespace Haptics {
void PlayPreset(HapticPreset p);
void SetHapticsActive(bool on);
bool HapticsActive();
}  // namespace Haptics

}  // namespace engine
