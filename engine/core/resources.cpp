/*
 * Turns a resource name into file text in stages. The name is checked as text before the disk is
 * touched, then each candidate path must resolve inside the resources folder before it is read.
 */
#include "engine/core/resources.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/engine.h"
#include "engine/services/files.h"

namespace engine::Resources {

namespace {
// The largest text resource read.
constexpr std::size_t kMaxResourceBytes = 16 << 20;
}  // namespace

bool IsSafeName(const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos) return false;
    std::filesystem::path p(name);
    if (p.is_absolute() || p.has_root_name() || p.has_root_directory() || name.front() == '/' || name.front() == '\\') return false;
    // Compares whole path parts: "a..b" passes, while "a/../b" is refused even though it would
    // stay inside.
    for (const auto& part : p)
        if (part == "..") return false;
    if (name.find('\\') != std::string::npos) return false;
    return true;
}

std::optional<std::string> LoadText(const std::string& name) {
    if (!IsSafeName(name)) return std::nullopt;
    std::filesystem::path base = std::filesystem::path(Application::assetsPath()) / "resources";
    for (const char* ext : {"", ".txt", ".json"}) {
        std::filesystem::path p = base / (name + ext);
        std::error_code ec;
        // Looks at the link itself, so a dangling link still counts as present and reaches the
        // check below.
        if (!std::filesystem::exists(std::filesystem::symlink_status(p, ec))) continue;
        // A link may not lead out of the resources folder.
        std::string real, text, problem;
        if (!ResolvesInside(p.string(), base.string(), real)) {
            if (Engine::HasCurrent())
                Debug::LogError("Resource " + p.string() + " is a link to " + real + ", outside " + base.string() + "; not read.");
            return std::nullopt;
        }
        // A failed read moves on to the next extension, whereas a link leading outside ends the
        // search.
        if (!ReadRegularFile(p.string(), kMaxResourceBytes, text, problem)) continue;
        return text;
    }
    return std::nullopt;
}

}  // namespace engine::Resources
