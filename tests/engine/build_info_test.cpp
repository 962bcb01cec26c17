#include "engine/core/build_info.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

// The version line, cache names and analytics events rely on these two shapes.
TEST(BuildInfo, VersionAndIdHaveTheirShapes) {
    EXPECT_TRUE(std::regex_match(std::string(engine::BuildVersion()), std::regex(R"(\d+\.\d+\.\d+)"))) << engine::BuildVersion();
    const std::regex id(R"(([0-9a-f]{12}(-dirty)?)|dev)");
    EXPECT_TRUE(std::regex_match(std::string(engine::BuildId()), id)) << engine::BuildId();
}
