/*
 * Turns the two macros from kb_build_id.h into string views.
 */
#include "engine/core/build_info.h"

#include "kb_build_id.h"

namespace engine {

std::string_view BuildVersion() { return KB_VERSION; }
std::string_view BuildId() { return KB_BUILD_ID; }

}  // namespace engine
