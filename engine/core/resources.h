// engine/core/resources.h — text resources read by name.
//
// A resource name is a relative path inside `<assets>/resources/`, without extension
// (".txt" and ".json" are tried in that order) or with it. A name that is empty, absolute,
// or climbs out of the folder ("..") is refused, and so is a file that a symbolic link leads
// out of the folder (logged as an error naming the link): nothing outside the folder is opened.
// Only regular files are read.
// Reached through the `Resources` facade of the current engine's assets path.
#pragma once

#include <optional>
#include <string>

namespace engine {

namespace Resources {
// True when `name` stays inside the resources folder.
bool IsSafeName(const std::string& name);
// The text of the named resource, or nothing when it is refused or does not exist.
std::optional<std::string> LoadText(const std::string& name);
}  // namespace Resources

}  // namespace engine
