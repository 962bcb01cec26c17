// `levels check` over the shipped levels: every level proved, no touching blocks of one colour.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/cli.h"

TEST(ShippedLevels, LevelsCheckPassesOverEveryShippedLevel) {
    std::ostringstream out, err;
    EXPECT_EQ(app::RunCommandLine({"levels", "check"}, out, err), 0) << out.str() << err.str();
    EXPECT_EQ(out.str().find("touch and have the same colour"), std::string::npos);
    EXPECT_EQ(out.str().find("unknown"), std::string::npos);
}
