// `levels colour`: level files whose touching blocks share a colour are recoloured in place,
// nothing but the colour values changing; files that pass, and levels six colours cannot
// colour, are left as they are.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/scene_files.h"
#include "puzzle/board.h"
#include "puzzle/generator.h"
#include "tests/support/read_text.h"

namespace fs = std::filesystem;

namespace {

// Laid out by hand: fields in another order, odd spacing, a key written with an escape. Blocks 0
// and 1 meet along an edge and share a colour; block 2 stands apart in a colour of its own.
const char* kEdgeClash = R"({ "blocks" : [
	{"color":"#1A3479" , "position": [0,0,0], "rotation": [0, 0, 0], "pieces": [{"offset": [0,0,0], "size": [0.98,0.98,0.98]}]},
	{"position": [1,1,0], "rotation": [0,0,0], "pieces": [{"size": [0.98,0.98,0.98], "offset": [0,0,0]}],
	 "\u0063olor": "#1a3479", "arrows": false},
	{"position": [3, 0, 0], "rotation": [0,0,0], "pieces": [{"offset": [0,0,0], "size": [0.98,0.98,0.98]}], "color": "#123456"}
 ],
  "totalMoveCount": 4 }
)";

// Blocks 0-6 all touch each other, so six colours cannot tell them apart; block 7 stands apart.
// Block i is a row of seven cells along x at z = i on the floor and a column of seven cells
// along z at x = i above it, so its column lies on every other block's row.
std::string SevenTouching() {
    std::string text = R"({"totalMoveCount": -1, "blocks": [)";
    for (int i = 0; i < 7; ++i) {
        text += R"(
  {"position": [0, 0, 0], "rotation": [0, 0, 0], "color": "#1A3479", "pieces": [)";
        for (int k = 0; k < 7; ++k) {
            text += (k ? ", " : "") + std::string(R"({"offset": [)") + std::to_string(k) + ", 0, " + std::to_string(i) +
                    R"(], "size": [0.98, 0.98, 0.98]}, {"offset": [)" + std::to_string(i) + ", 1, " + std::to_string(k) +
                    R"(], "size": [0.98, 0.98, 0.98]})";
        }
        text += "]},";
    }
    text += R"(
  {"position": [12, 0, 0], "rotation": [0, 0, 0], "pieces": [{"offset": [0, 0, 0], "size": [0.98, 0.98, 0.98]}], "color": "#1A3479"}
]}
)";
    return text;
}

// Two blocks face to face in different colours.
const char* kPasses = R"({"totalMoveCount": 3, "blocks": [
  {"position": [0, 0, 0], "rotation": [0, 0, 0], "pieces": [{"offset": [0, 0, 0], "size": [0.98, 0.98, 0.98]}], "color": "#E74C3C"},
  {"position": [1, 0, 0], "rotation": [0, 0, 0], "pieces": [{"offset": [0, 0, 0], "size": [0.98, 0.98, 0.98]}], "color": "#3498DB"}]})";

// The text with every colour value blanked out.
std::string WithoutColours(const std::string& text) { return std::regex_replace(text, std::regex(R"("#[0-9A-Fa-f]{6}")"), "\"#\""); }

std::vector<std::string> ColourValues(const std::string& text) {
    std::vector<std::string> out;
    const std::regex value(R"("#[0-9A-Fa-f]{6}")");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), value); it != std::sregex_iterator(); ++it) out.push_back(it->str());
    return out;
}

class LevelsColour : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("kb_colour_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }
    std::string Write(const std::string& name, const std::string& text) {
        std::ofstream(root / name) << text;
        return (root / name).string();
    }
    std::string Read(const std::string& path) { return kbtest::ReadText(path); }
    int Run(std::vector<std::string> args) {
        out.str("");
        err.str("");
        args.insert(args.begin(), {"levels", "colour"});
        return app::RunCommandLine(args, out, err);
    }
    // Pairs of touching blocks of one colour in the level file at `path`.
    int Clashes(const std::string& path) {
        const puzzle::LevelData l = app::LoadLevelFile(path);
        int n = 0;
        for (auto [a, b] : puzzle::TouchingBlocks(l))
            n += l.blocks[static_cast<std::size_t>(a)].color == l.blocks[static_cast<std::size_t>(b)].color;
        return n;
    }
    fs::path root;
    std::ostringstream out, err;
};

}  // namespace

TEST_F(LevelsColour, RecoloursOnlyTheColourValuesAndAgainChangesNothing) {
    const std::string file = Write("clash.json", kEdgeClash);
    ASSERT_EQ(Clashes(file), 1);
    ASSERT_EQ(Run({file}), 0) << err.str();
    // One block of the clashing pair, and the block whose colour is not the palette's.
    EXPECT_NE(out.str().find("clash.json: 1 pair of touching blocks shared a colour; 2 of 3 blocks recoloured"), std::string::npos)
        << out.str();
    const std::string after = Read(file);
    EXPECT_EQ(WithoutColours(after), WithoutColours(kEdgeClash)) << after;
    EXPECT_EQ(Clashes(file), 0);
    const auto& palette = puzzle::BlockPalette();
    const puzzle::LevelData level = app::LoadLevelFile(file);
    for (const puzzle::BlockData& b : level.blocks) EXPECT_NE(std::find(palette.begin(), palette.end(), b.color), palette.end());
    EXPECT_EQ(ColourValues(after), ColourValues(app::LevelToJson(level))) << "written as the level writer writes colours";

    ASSERT_EQ(Run({file}), 0) << err.str();
    EXPECT_NE(out.str().find("left as it is"), std::string::npos) << out.str();
    EXPECT_EQ(Read(file), after);
}

TEST_F(LevelsColour, FilesThatPassAreLeftUnlessColouredAfresh) {
    const std::string file = Write("passes.json", kPasses);
    ASSERT_EQ(Run({file}), 0) << err.str();
    EXPECT_EQ(Read(file), kPasses) << "its colours are not the palette's, but no touching blocks share one";

    // Afresh, one seed makes one colouring.
    const std::string other = Write("other.json", kPasses);
    ASSERT_EQ(Run({"--fresh", "--seed", "7", file, other}), 0) << err.str();
    EXPECT_EQ(Clashes(file), 0);
    EXPECT_NE(Read(file), kPasses);
    EXPECT_EQ(WithoutColours(Read(file)), WithoutColours(kPasses));
    EXPECT_EQ(Read(other), Read(file));
}

TEST_F(LevelsColour, ALevelSixColoursCannotColourIsLeftWithTheBlocksThatMakeItSo) {
    const std::string seven = Write("seven.json", SevenTouching());
    const std::string clash = Write("clash.json", kEdgeClash);
    EXPECT_EQ(Run({seven, clash}), 1);
    EXPECT_NE(out.str().find("seven.json: cannot be coloured with the 6 block colours: blocks 0, 1, 2, 3, 4, 5 and 6 all touch each other"),
              std::string::npos)
        << out.str();
    EXPECT_EQ(Read(seven), SevenTouching());
    EXPECT_EQ(Clashes(clash), 0) << "the other files are still recoloured";
}

TEST_F(LevelsColour, FilesThatCannotBeReadExitTwoAndTheRestAreStillRecoloured) {
    const std::string seven = Write("seven.json", SevenTouching());
    const std::string clash = Write("clash.json", kEdgeClash);
    const std::string broken = Write("broken.json", "{\"totalMoveCount\": 3, \"blocks\": [");
    const std::string missing = (root / "missing.json").string();
    EXPECT_EQ(Run({missing, seven, broken, clash}), 2);
    EXPECT_NE(err.str().find("missing.json"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("broken.json"), std::string::npos) << err.str();
    EXPECT_EQ(Clashes(clash), 0);
    EXPECT_FALSE(fs::exists(missing));

    for (std::vector<std::string> args :
         std::vector<std::vector<std::string>>{{}, {"--seed"}, {"--seed", "x", clash}, {"--frobnicate", clash}}) {
        EXPECT_EQ(Run(args), 2) << args.size();
        EXPECT_NE(err.str().find("knockblock:"), std::string::npos);
    }
    EXPECT_EQ(app::RunCommandLine({"levels", "--help"}, out, err), 0);
    EXPECT_NE(out.str().find("levels colour [--seed N] [--fresh] FILES..."), std::string::npos);
}

TEST(LevelTextWithColours, RefusesAnotherLevelThanTheFileHolds) {
    const puzzle::LevelData level = app::LevelFromJson(kPasses, "passes.json", "passes.json");
    struct Case {
        const char* name;
        void (*change)(puzzle::LevelData&);
    };
    const Case cases[] = {
        {"a block moved", [](puzzle::LevelData& l) { l.blocks[1].position.y += 1; }},
        {"a block more",
         [](puzzle::LevelData& l) {
             l.blocks.push_back(l.blocks[0]);
             l.blocks.back().position.x = 4;
         }},
        {"another budget", [](puzzle::LevelData& l) { l.totalMoveCount = 9; }},
        {"a stone more",
         [](puzzle::LevelData& l) {
             l.obstacles.push_back({{0, 2, 0}, {1, 1, 1}, {}});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        puzzle::LevelData other = level;
        c.change(other);
        EXPECT_THROW(app::LevelTextWithColours(kPasses, "passes.json", other), app::DataError);
    }
    puzzle::LevelData recoloured = level;
    recoloured.blocks[0].color = puzzle::BlockPalette()[5];
    EXPECT_EQ(app::LevelTextWithColours(kPasses, "passes.json", recoloured),
              std::regex_replace(std::string(kPasses), std::regex("#E74C3C"), "#FFF48C"));
}
