// Linked into every test program: the engines a test makes keep the history of their log,
// sounds, haptic presets and analytics calls, so that the test can read what happened.
#include "engine/core/history.h"

namespace {
const bool kept = (engine::SetServicesKeepHistory(true), true);
}  // namespace
