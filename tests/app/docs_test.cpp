// The file formats' pages in docs/: `play --help` points at pages that exist, and the pages
// name what the code reads and writes (the input script's events, every settings key the game
// stores, every file of the data folder).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/cli.h"
#include "game/registry.h"
#include "tests/support/read_text.h"

namespace fs = std::filesystem;

namespace {

// The build defines KB_SOURCE_DIR, so pages and assets are found whatever directory the test runs
// from.
const fs::path kSource = KB_SOURCE_DIR;

std::string Read(const fs::path& p) { return kbtest::ReadText(p); }

std::string PlayHelp() {
    std::ostringstream out, err;
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value.
    EXPECT_EQ(app::RunCommandLine({"play", "--help"}, out, err), 0);
    return out.str();
}

TEST(Docs, PlayHelpPointsAtPagesThatExist) {
    const std::string help = PlayHelp();
    std::set<std::string> pages;
    const std::regex page(R"(docs/[a-z-]+\.md)");
    for (auto it = std::sregex_iterator(help.begin(), help.end(), page); it != std::sregex_iterator(); ++it) pages.insert(it->str());
    for (const char* expected :
         {"docs/input-script.md", "docs/trace.md", "docs/analytics.md", "docs/settings.md", "docs/data-folder.md", "docs/levels.md"})
        EXPECT_EQ(pages.count(expected), 1u) << expected << " is not named by play --help";
    for (const std::string& p : pages) EXPECT_TRUE(fs::is_regular_file(kSource / p)) << p << " does not exist";
}

// Each page names, in backticks, everything of its file that the code knows.
TEST(Docs, EachPageNamesWhatItsFileHolds) {
    // The keys a bot's run stores, besides every key the progress store defines.
    const fs::path data = fs::temp_directory_path() / ("kb_docs_" + std::to_string(::getpid()));
    fs::remove_all(data);
    std::ostringstream out, err;
    ASSERT_EQ(app::RunCommandLine({"play", "--headless", "--bot", "--levels", "4", "--seed", "3", "--scene",
                                   (kSource / "assets" / "scenes" / "game.json").string(), "--data-dir", data.string()},
                                  out, err),
              0)
        << err.str();
    std::vector<std::string> keys = {game::Registry::levelKey,
                                     game::Registry::bossLevelKey,
                                     game::Registry::isBossLevelKey,
                                     game::Registry::moneyCountKey,
                                     game::Registry::tutorialPlayShownKey,
                                     game::Registry::tutorialPlayShownPhaseTwoKey,
                                     game::Registry::tutorialBossLevelShownKey,
                                     game::Registry::isBossLevelAskedKey,
                                     game::Registry::levelListKey,
                                     game::Registry::levelShuffledKey,
                                     game::Registry::hintsBoughtKey,
                                     game::Registry::dailyDayKey,
                                     game::Registry::dailyMovesKey,
                                     game::Registry::dailyStreakKey,
                                     "Sounds",
                                     "Vibrations",
                                     "Music"};
    const nlohmann::json stored = nlohmann::json::parse(Read(data / "settings.json"));
    // One key per level cleared: the page names the family ("StarsKey_<id>").
    for (const auto& [key, value] : stored.items())
        keys.push_back(key.rfind(game::Registry::starsKeyPrefix, 0) == 0 ? game::Registry::starsKeyPrefix + "<id>" : key);
    std::vector<std::string> files;
    for (const auto& f : fs::directory_iterator(data)) files.push_back(f.path().filename().string());
    fs::remove_all(data);
    EXPECT_FALSE(files.empty());

    struct Page {
        const char* file;
        std::vector<std::string> names;
    };
    for (const Page& p :
         {Page{"docs/input-script.md",
               {"at SECONDS down X Y", "at SECONDS move X Y", "at SECONDS up", "at SECONDS key K", "at SECONDS press NAME", "#"}},
          Page{"docs/settings.md", keys}, Page{"docs/data-folder.md", files}}) {
        SCOPED_TRACE(p.file);
        const std::string text = Read(kSource / p.file);
        ASSERT_FALSE(text.empty());
        for (const std::string& n : p.names) EXPECT_NE(text.find("`" + n), std::string::npos) << n << " is not described";
    }
}

}  // namespace

// The level file example is a level a newcomer can copy: it loads and passes the check.
TEST(Docs, TheLevelFileExamplePassesTheCheck) {
    const std::string page = Read(kSource / "docs" / "levels.md");
    const std::size_t section = page.find("## Level file");
    ASSERT_NE(section, std::string::npos);
    const std::size_t start = page.find("```json\n", section), end = page.find("```", start + 8);
    ASSERT_NE(start, std::string::npos);
    const fs::path file = fs::temp_directory_path() / ("kb_docs_level_" + std::to_string(::getpid()) + ".json");
    std::ofstream(file) << page.substr(start + 8, end - start - 8);
    std::ostringstream out, err;
    EXPECT_EQ(app::RunCommandLine({"levels", "check", file.string()}, out, err), 0) << out.str() << err.str();
    EXPECT_NE(out.str().find("(proved)"), std::string::npos) << out.str();
    fs::remove(file);
}

// The README is the map: it links every page under docs/.
TEST(Docs, TheReadmeLinksEveryPage) {
    const std::string readme = Read(kSource / "README.md");
    for (const auto& entry : fs::directory_iterator(kSource / "docs")) {
        if (entry.path().extension() != ".md") continue;
        EXPECT_NE(readme.find("(docs/" + entry.path().filename().string() + ")"), std::string::npos)
            << entry.path().filename() << " is not linked from README.md";
    }
}
