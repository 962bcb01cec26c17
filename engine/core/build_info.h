#pragma once

#include <string_view>

namespace engine {

// The release version (the project's one version number) and the build id (the source commit it
// was built from, "-dirty" when built with uncommitted changes, "dev" outside a checkout). Logs,
// the version line, caches and analytics events name a build by these.
std::string_view BuildVersion();
std::string_view BuildId();

}  // namespace engine
