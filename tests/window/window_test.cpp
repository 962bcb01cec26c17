// The window front end under a virtual X display: screenshots of a real level after a scripted
// drag, checked for the block colours, a faded block that shows the background through it, the
// title text, and a block of several pieces drawn as one shape. Skipped when xvfb-run is not
// installed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/window/png_read.h"

namespace fs = std::filesystem;

namespace {

const char* kScene = R"({"levels": ["cube.json"], "bossLevels": ["boss.json"], "bossLevelFrequency": 0,
 "blockModelHitDuration": 0.08, "controlForNewBlockFrequency": 0.06, "obstacleDestroyDelay": 0.5, "coverAlpha": 1,
 "firstTouchSensitivity": 20, "firstTouchShortSideShare": 0, "moveSensitivity": 10, "dragAlongAxisImage": false,
 "cameraRotateSensitivity": 0.25, "cameraAfterTurnStrength": 60, "pivotPosition": [0, 0, 0], "pivotRotation": [30, 45, 0],
 "cameraDistance": 16, "fieldOfView": 40, "playReleaseTime": 0.1, "referenceResolution": [1536, 2048],
 "canvasMatchWidthOrHeight": 0, "moneyImageCount": 5})";

using kbtest::Rgb;

class Window : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
        root = fs::temp_directory_path() / ("kb_window_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "scenes");
        fs::create_directories(root / "levels");
        fs::create_directories(root / "data");
        std::ofstream(root / "scenes" / "game.json") << kScene;
        // A 3x3x3 cube of unit blocks in two colours: red on the left half, blue elsewhere.
        std::ostringstream level;
        level << R"({"totalMoveCount": 40, "blocks": [)";
        bool first = true;
        for (int x = -1; x <= 1; ++x)
            for (int y = -1; y <= 1; ++y)
                for (int z = -1; z <= 1; ++z) {
                    level << (first ? "" : ",") << R"({"position": [)" << x << "," << y << "," << z
                          << R"(], "rotation": [0, 0, 0], "pieces": [{"offset": [0, 0, 0], "size": [0.98, 0.98, 0.98]}], "color": ")"
                          << (x < 0 ? "#E03C2C" : "#2C7CE0") << R"(", "arrows": false})";
                    first = false;
                }
        level << "]}";
        std::ofstream(root / "levels" / "cube.json") << level.str();
        std::ofstream(root / "levels" / "boss.json") << level.str();
    }
    void TearDown() override {
        if (!root.empty() && !HasFailure()) fs::remove_all(root);
    }
    // Runs the game in a 540x960 window for `frames` frames with `script` (and `options`) and
    // returns the image.
    kbtest::Image Shot(const std::string& name, const std::string& script, int frames, const std::string& options = "") {
        fs::path s = root / (name + ".txt");
        std::ofstream(s) << script;
        fs::path png = root / (name + ".png");
        // The display libraries (D-Bus, the GL driver) keep a few allocations to the end of the
        // process; leak checking of the game's own code is the job of the headless tests.
        std::string cmd = "ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s '-screen 0 1280x1024x24' " + std::string(KB_KNOCKBLOCK) +
                          " play --scene " + (root / "scenes" / "game.json").string() + " --data-dir " + (root / "data").string() +
                          " --width 540 --height 960 --input " + s.string() + " --frames " + std::to_string(frames) + " --screenshot " +
                          png.string() + " " + options + " > " + (root / "log.txt").string() + " 2>&1";
        int rc = std::system(cmd.c_str());
        std::ifstream log(root / "log.txt");
        std::stringstream text;
        text << log.rdbuf();
        EXPECT_EQ(rc, 0) << cmd << "\n" << text.str();
        kbtest::Image img;
        std::string error;
        EXPECT_TRUE(kbtest::ReadPng(png.string(), img, error)) << error;
        return img;
    }
    fs::path root;
};

bool NearHue(Rgb p, Rgb want) {
    // Same colour up to lighting: the channel ratios match.
    double s1 = p.r + p.g + p.b + 1e-9, s2 = want.r + want.g + want.b;
    return std::fabs(p.r / s1 - want.r / s2) < 0.06 && std::fabs(p.g / s1 - want.g / s2) < 0.06 &&
           std::fabs(p.b / s1 - want.b / s2) < 0.06 && s1 > 60;
}

}  // namespace

// Arrow glyphs: near-white pixels, told apart from the blue bodies, the faded bodies and the
// sky behind the cluster.
int ArrowPixels(const kbtest::Image& img) {
    int n = 0;
    for (int y = 250; y < 750; ++y)
        for (int x = 0; x < img.width; ++x) {
            Rgb p = img.At(x, y);
            n += p.r > 235 && p.g > 235 && p.b > 235;
        }
    return n;
}

// Touching a block fades the others' bodies only: their arrow markers stay drawn at full
// strength while the bodies fade out, while they are faded, and while they fade back in.
TEST_F(Window, ArrowMarkersStayDrawnThroughTheFadeOutAndBackIn) {
    std::ostringstream level;
    level << R"({"totalMoveCount": 40, "blocks": [)";
    const char* at[] = {"[0, 0, 0]", "[1, 0, 0]", "[-1, 0, 0]", "[0, 0, 1]", "[0, 0, -1]", "[0, 1, 0]"};
    for (int i = 0; i < 6; ++i)
        level
            << (i ? "," : "") << R"({"position": )" << at[i]
            << R"(, "rotation": [0, 0, 0], "pieces": [{"offset": [0, 0, 0], "size": [0.98, 0.98, 0.98]}], "color": "#2C7CE0", "arrows": true})";
    level << "]}";
    std::ofstream(root / "levels" / "cube.json") << level.str();
    // No tutorial hand: its white glyph would count as marker pixels wherever it happens to be.
    std::ofstream(root / "data" / "settings.json") << R"({"TutorialPlayShownKey": 1, "TutorialPlayShownPhaseTwoKey": 1})";

    const int plain = ArrowPixels(Shot("arrows_plain", "", 45));
    ASSERT_GT(plain, 300) << "the markers show on the untouched cluster";
    struct Moment {
        const char* name;
        const char* script;
        int frames;
    };
    const Moment moments[] = {
        {"fading out", "at 0.6 down 270 480\n", 36 + 8},
        {"faded", "at 0.6 down 270 480\n", 36 + 40},
        {"fading back in", "at 0.6 down 270 480\nat 1.2 up\n", 72 + 8},
    };
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.name);
        EXPECT_GT(ArrowPixels(Shot("arrows", m.script, m.frames)), plain * 0.85);
    }
}

TEST_F(Window, ScreenshotShowsBlocksFadedBlocksAndTitle) {
    // A drag on an edge block sends it out; then a press on the centre block holds it, fading the
    // others. The hints are done, so no moving hand crosses the strips checked below.
    std::ofstream(root / "data" / "settings.json") << R"({"TutorialPlayShownKey": 1, "TutorialPlayShownPhaseTwoKey": 1})";
    kbtest::Image plain = Shot("plain", "", 45);
    kbtest::Image held = Shot("held", "at 0.8 down 270 480\n", 80);
    ASSERT_EQ(plain.width, 540);
    ASSERT_EQ(plain.height, 960);

    int red = 0, blue = 0;
    for (int y = 300; y < 700; ++y)
        for (int x = 100; x < 440; ++x) {
            Rgb p = plain.At(x, y);
            red += NearHue(p, {224, 60, 44});
            blue += NearHue(p, {44, 124, 224});
        }
    EXPECT_GT(red, 2000);
    EXPECT_GT(blue, 2000);

    // Faded blocks at alpha 0.4 are mixed with the light background: the cluster gets lighter and
    // less saturated wherever a faded block is drawn, while the held block stays as it was.
    long plainSat = 0, heldSat = 0;
    for (int y = 300; y < 700; ++y)
        for (int x = 60; x < 480; ++x) {
            Rgb a = plain.At(x, y), b = held.At(x, y);
            plainSat += std::max({a.r, a.g, a.b}) - std::min({a.r, a.g, a.b});
            heldSat += std::max({b.r, b.g, b.b}) - std::min({b.r, b.g, b.b});
        }
    EXPECT_LT(heldSat, plainSat * 0.85);
    // The held block's near corner is at the middle of the screen, on its dark outline: its
    // right face is looked at just beside it.
    Rgb centre = held.At(290, 480);
    EXPECT_TRUE(NearHue(centre, {224, 60, 44})) << centre.r << "," << centre.g << "," << centre.b;

    // The title: near-white text pixels in the top band, and none in an empty strip beside it.
    int title = 0, empty = 0;
    for (int y = 20; y < 120; ++y)
        for (int x = 140; x < 400; ++x) {
            Rgb p = plain.At(x, y);
            title += p.r > 235 && p.g > 235 && p.b > 235;
        }
    for (int y = 160; y < 220; ++y)
        for (int x = 140; x < 400; ++x) {
            Rgb p = plain.At(x, y);
            empty += p.r > 250 && p.g > 250 && p.b > 250;
        }
    EXPECT_GT(title, 300);
    EXPECT_LT(empty, 20);
}

// A block of several pieces is drawn as one shape: a bar of three pieces looks the same as one
// long box of the same outer size (no inner edges, no cracks between its pieces), and an ell
// shows no edge where its pieces meet.
TEST_F(Window, ABlockOfSeveralPiecesIsOneSeamlessShape) {
    // No tutorial hand: it would point at a different spot of each.
    std::ofstream(root / "data" / "settings.json") << R"({"TutorialPlayShownKey": 1, "TutorialPlayShownPhaseTwoKey": 1})";
    auto level = [&](const std::string& pieces) {
        std::ofstream(root / "levels" / "cube.json")
            << R"({"totalMoveCount": 5, "blocks": [{"position": [-1, 0, 0], "rotation": [0, 0, 0], "pieces": [)" << pieces
            << R"(], "color": "#2C7CE0", "arrows": false}]})";
    };
    level(R"({"offset": [0, 0, 0], "size": [0.98, 0.98, 0.98]}, {"offset": [1, 0, 0], "size": [0.98, 0.98, 0.98]},
             {"offset": [2, 0, 0], "size": [0.98, 0.98, 0.98]})");
    kbtest::Image pieces = Shot("pieces", "", 45);
    level(R"({"offset": [1, 0, 0], "size": [2.98, 0.98, 0.98]})");
    kbtest::Image box = Shot("box", "", 45);
    int differ = 0, shape = 0;
    for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 540; ++x) {
            Rgb a = pieces.At(x, y), b = box.At(x, y);
            shape += NearHue(b, {44, 124, 224});
            differ += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 24;
        }
    EXPECT_GT(shape, 5000) << "the bar is on screen";
    EXPECT_LT(differ, 40) << "the pieces show seams the single box does not have";
}

// A stone in the line of sight to a block is drawn see-through: the block's red shows through
// it, where an opaque stone would show only its own grey.
TEST_F(Window, AStoneInFrontOfABlockShowsTheBlockThroughIt) {
    std::ofstream(root / "data" / "settings.json") << R"({"TutorialPlayShownKey": 1, "TutorialPlayShownPhaseTwoKey": 1})";
    // The camera looks at the origin from above the (-x, -z) corner: the stone hangs in between.
    std::ofstream(root / "levels" / "cube.json") << R"({"totalMoveCount": 5, "blocks": [{"position": [0, 0, 0], "rotation": [0, 0, 0],
              "pieces": [{"offset": [0, 0, 0], "size": [0.98, 0.98, 0.98]}], "color": "#E03C2C", "arrows": false}],
              "obstacles": [{"position": [-1.5, 1.2, -1.5], "size": [1, 1, 1], "rotation": [0, 0, 0]}]})";
    kbtest::Image img = Shot("stone", "", 60);
    // The block's three faces, seen through the stone (clear of its outline): reddish, where the
    // opaque stone is as grey as the sky behind it.
    const int faces[3][2] = {{242, 490}, {300, 490}, {270, 447}};
    for (const auto& f : faces) {
        int red = 0, all = 0;
        for (int y = f[1] - 8; y < f[1] + 8; ++y)
            for (int x = f[0] - 8; x < f[0] + 8; ++x, ++all) {
                Rgb p = img.At(x, y);
                red += p.r > p.g + 25 && p.r > p.b + 25;
            }
        EXPECT_GT(red, all * 9 / 10) << "the face about " << f[0] << "," << f[1];
    }
}

// A block in the stones' own grey, without arrows, still differs from a stone of the same box:
// it has a dark outline along its edges, a stone has none.
TEST_F(Window, ABlockInStoneGreyHasTheOutlineAStoneHasNot) {
    std::ofstream(root / "data" / "settings.json") << R"({"TutorialPlayShownKey": 1, "TutorialPlayShownPhaseTwoKey": 1})";
    // The same two boxes each time (so the same framing): the left one a block or a stone.
    const std::string right =
        R"({"position": [1.5, 0, 0], "rotation": [0, 0, 0], "pieces": [{"offset": [0, 0, 0], "size": [0.98, 0.98, 0.98]}], "color": "#2C7CE0", "arrows": false})";
    const std::string at = R"("position": [-1, 0, 0], "rotation": [0, 0, 0])";
    std::ofstream(root / "levels" / "cube.json")
        << R"({"totalMoveCount": 5, "blocks": [)" << right << ", {" << at
        << R"(, "pieces": [{"offset": [0, 0, 0], "size": [0.98, 0.98, 0.98]}], "color": "#767880", "arrows": false}]})";
    kbtest::Image block = Shot("grey_block", "", 45);
    std::ofstream(root / "levels" / "cube.json")
        << R"({"totalMoveCount": 5, "blocks": [)" << right << R"(], "obstacles": [{)" << at << R"(, "size": [0.98, 0.98, 0.98]}]})";
    kbtest::Image stone = Shot("grey_stone", "", 45);
    // Pixels darker than any lit or shaded part of the grey, on the left half of the screen.
    auto dark = [](const kbtest::Image& img) {
        int n = 0;
        for (int y = 200; y < 760; ++y)
            for (int x = 0; x < 270; ++x) {
                Rgb p = img.At(x, y);
                n += p.r + p.g + p.b < 85;
            }
        return n;
    };
    const int blockDark = dark(block), stoneDark = dark(stone);
    EXPECT_GT(blockDark, 300) << "the block's outline";
    EXPECT_LT(stoneDark, blockDark / 10) << "the stone has no outline";
}

// The developer tools as drawn: the inspector's corner button in its black texture, the open
// list on its dark backing over the sky, and the time-scale slider's fill up to its handle.
TEST_F(Window, DeveloperToolsDrawTheCornerButtonTheListBackingAndTheSlider) {
    // Open the inspector (a tap on the corner) and the debug panel.
    kbtest::Image img = Shot("dev", "at 0.3 down 520 940\nat 0.35 up\nat 0.5 press DebugButton\n", 50, "--dev");
    ASSERT_EQ(img.width, 540);
    Rgb corner = img.At(510, 30);
    EXPECT_LT(corner.r + corner.g + corner.b, 30) << "the corner button is black";
    // The list's backing: most of it dark, where the plain game shows the pale sky.
    int dark = 0, all = 0;
    for (int y = 150; y < 290; y += 2)
        for (int x = 15; x < 310; x += 2, ++all) {
            Rgb p = img.At(x, y);
            dark += p.r + p.g + p.b < 3 * 110;
        }
    EXPECT_GT(dark, all * 6 / 10);
    // The slider (0 to 4, at the time scale 1): filled over its first quarter, the handle there.
    int fill = 0, track = 0;
    for (int x = 150; x < 195; ++x) fill += NearHue(img.At(x, 608), {89, 158, 242});
    for (int x = 230; x < 390; ++x) track += NearHue(img.At(x, 608), {89, 158, 242});
    EXPECT_GT(fill, 35);
    EXPECT_EQ(track, 0);
    Rgb handle = img.At(205, 608);
    EXPECT_GT(handle.r + handle.g + handle.b, 3 * 220);
}
