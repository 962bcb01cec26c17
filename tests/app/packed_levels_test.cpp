// The browser build's packed assets (app/web/pack_assets.py): every shipped level loads from its
// packed form to exactly the level its source file gives, and a damaged packed level is refused
// with the checks a level file gets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/scene_files.h"

namespace fs = std::filesystem;

namespace {

// Wraps a path in single quotes so the shell takes it as one word even when it holds spaces; a
// path must not itself contain a single quote.
std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

}  // namespace

TEST(PackedLevels, EveryShippedLevelLoadsAsItsSource) {
    const fs::path source = fs::path(KB_SOURCE_DIR) / "assets";
    const fs::path packed = fs::temp_directory_path() / ("kb_packed_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    const std::string command =
        "python3 " + Quoted(fs::path(KB_SOURCE_DIR) / "app" / "web" / "pack_assets.py") + " " + Quoted(source) + " " + Quoted(packed);
    // Both loads below depend on the script's output, so a non-zero exit status ends the test here
    // and prints the command that was run.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    const app::SceneData want = app::LoadSceneFile((source / "scenes" / "game.json").string());
    const app::SceneData got = app::LoadSceneFile((packed / "scenes" / "game.json").string());
    // Both scenes are already held in memory, so the directory can go before the comparisons; a
    // failed ASSERT further down then leaves nothing behind.
    fs::remove_all(packed);
    EXPECT_EQ(got.bossLevelFrequency, want.bossLevelFrequency);
    // Pointers to members let one loop body compare the ordinary and the boss lists alike.
    for (auto list : {&app::SceneData::levels, &app::SceneData::bossLevels}) {
        // Fatal on purpose: the loop indexes both lists by the size of the source one, so a
        // shorter packed list would be read past its end.
        ASSERT_EQ((got.*list).size(), (want.*list).size());
        for (std::size_t i = 0; i < (want.*list).size(); ++i) {
            SCOPED_TRACE((want.*list)[i].file);
            // The writer prints every value at full precision, so equal texts are equal levels.
            EXPECT_EQ(app::LevelToJson((got.*list)[i]), app::LevelToJson((want.*list)[i]));
        }
    }
}

TEST(PackedLevels, DamagedPackedLevelsAreRefusedNamingWhatIsWrong) {
    // A well-formed block of ten entries: three of position, three of rotation, the colour, a
    // number, a flag and a piece list with six numbers per piece. Dropping the piece list leaves
    // nine, which is the first blocks[0] case below.
    const std::string block = R"([0,0,0, 0,0,0, "#FF0000", 0, true, [0,0,0, 1,1,1]])";
    const struct {
        std::string text, message;
    } cases[] = {
        {R"(["packed", 2, 5, null, null, [)" + block + "], []]", "a packed level must be"},
        {R"(["packed", 1, 5, null, null, [)" + block + "]]", "a packed level must be"},
        {R"(["packed", 1, 5, null, null, [[0,0,0, 0,0,0, "#FF0000", 0, true]], []])", "blocks[0]: a packed level block needs 10"},
        {R"(["packed", 1, 5, null, null, [[0,0,0, 0,0,0, "#FF0000", 0, true, [0,0,0, 1,1]]], []])",
         "blocks[0].pieces: a packed level piece list needs 6 numbers"},
        {R"(["packed", 1, 5, null, null, [)" + block + "], [[0,1,0, 1,1]]]", "obstacles[0]: a packed level obstacle needs 9"},
        {R"(["packed", 1, 5, null, null, {}, []])", "blocks: a packed level needs a list here"},
        // Unfolded, it meets the level checks: here a budget of 0 and an unknown colour text.
        {R"(["packed", 1, 0, null, null, [)" + block + "], []]", "totalMoveCount: 0 is out of range"},
        {R"(["packed", 1, 5, null, null, [[0,0,0, 0,0,0, "red", 0, true, [0,0,0, 1,1,1]]], []])", "blocks[0].color"},
        {R"(["packed", 1, 5, null, null, [)" + block + "], [], 7]", "hint: expected a text"},
        {R"(["packed", 1, 5, null, null, [)" + block + "], [], \"a\", 1]", "a packed level must be"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            app::LevelFromJson(c.text, "levels/x.json", "x.json");
            ADD_FAILURE() << "accepted";
        } catch (const app::DataError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            // Searching backwards from position 0 can match only at the very start, so this
            // demands that the message open with the first name passed to the loader.
            EXPECT_EQ(std::string(e.what()).rfind("levels/x.json: ", 0), 0u) << e.what();
        }
    }
    // Seven entries are enough for a level: 5, 7 and 3 land in the move count, income and fewest,
    // and the hint stays empty. An eighth entry is the hint, as below, while a ninth is refused
    // above.
    const app::LevelData ok =
        app::LevelFromJson(R"(["packed", 1, 5, 7, 3, [)" + block + "], [[0,-1,0, 1,1,1, 0,0,0]]]", "levels/x.json", "x.json");
    EXPECT_EQ(ok.totalMoveCount, 5);
    EXPECT_EQ(ok.levelIncome, 7);
    EXPECT_EQ(ok.fewest, 3);
    EXPECT_EQ(ok.blocks.size(), 1u);
    EXPECT_EQ(ok.obstacles.size(), 1u);
    EXPECT_EQ(ok.hint, "");
    const app::LevelData hinted =
        app::LevelFromJson(R"(["packed", 1, 5, null, 3, [)" + block + R"(], [], "Slide it out"])", "levels/x.json", "x.json");
    EXPECT_EQ(hinted.hint, "Slide it out");
}
