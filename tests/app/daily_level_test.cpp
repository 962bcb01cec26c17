// The daily puzzle's recipe through `knockblock levels daily`: a date gives the same level byte
// for byte on every run, proved by the solver, a little harder on weekends; a wrong date is
// refused with what is wrong.
#include "app/daily_level.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "app/cli.h"
#include "app/level_tools.h"
#include "app/scene_files.h"
#include "puzzle/solver.h"
#include "tests/support/read_text.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& p) { return kbtest::ReadText(p); }

// Runs `knockblock levels daily` with `args`; the exit code, with the two outputs.
int Daily(const std::vector<std::string>& args, std::string& out, std::string& err) {
    std::vector<std::string> all = {"levels", "daily"};
    all.insert(all.end(), args.begin(), args.end());
    std::ostringstream o, e;
    const int code = app::RunCommandLine(all, o, e);
    out = o.str();
    err = e.str();
    return code;
}

}  // namespace

TEST(DailyLevel, ADateGivesOneProvedLevelOnEveryRunHarderOnWeekends) {
    const fs::path dir = fs::temp_directory_path() / ("kb_daily_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Friday, Saturday, Sunday, Monday, and a leap day.
    const struct {
        const char* date;
        bool weekend;
    } days[] = {{"2027-01-01", false}, {"2027-01-02", true}, {"2027-01-03", true}, {"2027-01-04", false}, {"2028-02-29", false}};
    std::set<std::string> texts;
    for (const auto& d : days) {
        SCOPED_TRACE(d.date);
        std::string out, err;
        const fs::path first = dir / "first.json", second = dir / "second.json";
        ASSERT_EQ(Daily({"--date", d.date, "--out", first.string()}, out, err), 0) << err;
        EXPECT_NE(out.find(std::string("daily-") + d.date + "-v1.json"), std::string::npos) << out;
        ASSERT_EQ(Daily({"--date", d.date, "--out", second.string()}, out, err), 0) << err;
        const std::string text = Read(first);
        EXPECT_EQ(text, Read(second)) << "the same date gives the same bytes";
        ASSERT_EQ(Daily({"--date", d.date}, out, err), 0) << err;
        EXPECT_EQ(out, text) << "standard output holds the same level";
        texts.insert(text);

        const app::LevelData level = app::LevelFromJson(text, first.string(), "daily.json");
        EXPECT_EQ(level.blocks.size(), d.weekend ? 14u : 11u);
        EXPECT_EQ(level.totalMoveCount, level.fewest + 2);
        const puzzle::CameraView view = app::ViewOf(app::SceneData{});
        const puzzle::SolveResult r = puzzle::SolveLevel(level, level.totalMoveCount, {}, &view);
        EXPECT_EQ(r.verdict, puzzle::Verdict::Fewest);
        EXPECT_EQ(static_cast<int>(r.moves.size()), level.fewest);
    }
    EXPECT_EQ(texts.size(), std::size(days)) << "every day has a level of its own";
    fs::remove_all(dir);
}

// The levels of tests/app/daily_v1 are what version 1 of the recipe gives for their dates; the
// browser build checks the same files (web_daily), so both builds give one level per date.
TEST(DailyLevel, TheRecipesVersionGivesTheLevelsItGaveBefore) {
    int checked = 0;
    for (const auto& f : fs::directory_iterator(fs::path(KB_SOURCE_DIR) / "tests" / "app" / "daily_v1")) {
        SCOPED_TRACE(f.path().filename().string());
        std::string out, err;
        ASSERT_EQ(Daily({"--date", f.path().stem().string()}, out, err), 0) << err;
        EXPECT_EQ(out, Read(f.path())) << "a change to the recipe needs a new version (kDailyRecipe) and new files";
        ++checked;
    }
    EXPECT_GE(checked, 3);
}

TEST(DailyLevel, AWrongDateIsRefusedNamingIt) {
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {{{}, "needs --date YYYY-MM-DD"},
                 {{"--date", "2027-02-30"}, "\"2027-02-30\""},
                 {{"--date", "3 Jan 2027"}, "\"3 Jan 2027\""},
                 {{"--date"}, "--date needs a value"},
                 {{"--date", "2027-01-03", "--level", "x"}, "unknown option \"--level\""}};
    for (const auto& c : cases) {
        std::string out, err;
        EXPECT_EQ(Daily(c.args, out, err), 2) << c.says;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_TRUE(out.empty());
    }
}
