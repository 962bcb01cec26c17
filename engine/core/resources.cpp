#include "engine/core/resources.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/engine.h"

namespace engine::Resources {

bool IsSafeName(const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos) return false;
    std::filesystem::path p(name);
    if (p.is_absolute() || p.has_root_name() || p.has_root_directory() || name.front() == '/' ||
        name.front() == '\\')
        return false;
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
        if (!std::filesystem::is_regular_file(p, ec)) continue;
        std::ifstream in(p, std::ios::binary);
        if (!in) continue;
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    return std::nullopt;
}

}  // namespace engine::Resources
