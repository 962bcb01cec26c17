/*
 * Runs the command line's level tools: checking levels with the solver, generating new ones,
 * recolouring existing ones and writing the daily one. RunLevelsCommand picks the tool by its
 * first word; the tool then reads the remaining arguments itself, throws UsageError for a bad one
 * and otherwise returns an exit code. Checking and generating both build the camera through
 * ViewOf, so a level is judged from the view it is framed with, and generating and the daily level
 * both end in WriteLevel. No state is kept between runs: results go to the two streams passed in
 * and to the files named.
 */
#include "app/level_tools.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <sstream>

#include "app/cli.h"
#include "app/run_setup.h"
#include "app/daily_level.h"
#include "puzzle/board.h"
#include "puzzle/generator.h"
#include "puzzle/ideas.h"
#include "puzzle/solver.h"
#include "app/scene_files.h"
#include "app/screen_layout.h"
#include "engine/render/renderer.h"
#include "engine/services/files.h"
#include "puzzle/slide_rules.h"

namespace app {

namespace fs = std::filesystem;
using engine::Vector3;

namespace {

// One text serves every subcommand. The defaults it quotes are only words: those in force are set
// by GeneratorSettings and by the local variables of each tool, so a change there must be repeated
// here.
const char* kLevelsHelp =
    "usage: knockblock levels check [--solution] [--scene FILE] [FILES...]\n"
    "       knockblock levels new [options]\n"
    "       knockblock levels colour [--seed N] [--fresh] FILES...\n"
    "       knockblock levels daily --date YYYY-MM-DD [--out FILE]\n"
    "\n"
    "check: decides each level (default: every level of the scene) with the exact solver under\n"
    "       the game's rules, and prints its block count, its budget, the verdict (where the way\n"
    "       found moves a block the scene's camera cannot touch, also what a search over\n"
    "       touchable moves alone finds, as a filter) and how hard it plays (sliding moves of a\n"
    "       shortest way, rounds of taking out what can leave, first moves that keep a win,\n"
    "       random drags that win); --solution lists the moves. It also checks the level's\n"
    "       fewest field and that no two touching blocks (face to face or edge to edge; a corner\n"
    "       alone is no touch) share a colour.\n"
    "       Exit code: 0 every level proved, 3 some level cleared but not proved fewest, 4 some\n"
    "       level undecided (search budget), 1 some level cannot be cleared within its budget\n"
    "       or fails a check, 2 a file cannot be read; the touch filter does not change it.\n"
    "new:   writes a generated level that passes the check:\n"
    "  --size X Y Z       play area in cells (default 3 3 3)\n"
    "  --blocks N         blocks to place (default 10)\n"
    "  --variants LIST    block shapes, comma separated: unit, long, bar, ell (default unit)\n"
    "  --obstacles N      stones on the cluster's surface (default 0)\n"
    "  --slides MIN MAX   sliding moves a shortest way needs (default 0 1000)\n"
    "  --chain MIN MAX    rounds of taking out what can leave from the start (default 0 1000)\n"
    "  --first-moves MIN MAX  share in percent of the first moves after which the level can\n"
    "                     still be cleared within the budget (default 0 100)\n"
    "  --fewest MIN MAX   the fewest moves that clear it (default 1 100000)\n"
    "  --motif NAME       an idea the level must ask for (repeatable): order (a block comes free\n"
    "                     only after another left), lid (stones shut every way out of a block:\n"
    "                     it must slide), trap (a first slide that shuts another block's way out\n"
    "                     loses), aside (a slide that only opens another block's way), window\n"
    "                     (a block must leave through a gap between stones), twice (a block\n"
    "                     slides twice before it leaves); see docs/levels.md\n"
    "  --ideas LIST       the ideas the level may ask for besides its motifs, comma separated,\n"
    "                     or none (default: any)\n"
    "  --teach NAME       --motif NAME, with that idea's hint as the level's hint\n"
    "  --hint TEXT        the level's one-line hint, shown once when it starts (default: none)\n"
    "  --room LIDS WINDOWS  a room: the area on a stone floor, walled by a rim of stones with\n"
    "                     WINDOWS gaps, LIDS stones over its columns (default: no room)\n"
    "  --slack N          moves of the budget beyond the fewest needed (default 2)\n"
    "  --tries N          clusters tried before giving up (default 200)\n"
    "  --seed N           seed of the generator (default 1)\n"
    "  --scene FILE       scene whose camera the playable-move rule and the starting view\n"
    "                     use: no block may be hidden by stones at its starting turn\n"
    "                     (default: the game's)\n"
    "  --out FILE         where to write (default: standard output)\n"
    "colour: recolours in place each level file in which touching blocks share a colour, with\n"
    "       the six block colours, so that no two touching blocks share one; as few blocks as\n"
    "       can be change colour, and nothing in the file but the colour values changes.\n"
    "       Files that pass are left as they are. A level that six colours cannot colour is\n"
    "       left too, and the blocks that make it so are named (see docs/levels.md).\n"
    "  --seed N           seed of the choice of colours: one seed, one result (default 1)\n"
    "  --fresh            colour every given file anew, passing or not, keeping no colour\n"
    "       Exit code: 0 every level passes, 1 some level cannot be coloured, 2 a file cannot\n"
    "       be read or written.\n"
    "daily: writes the daily puzzle of the day --date names (the same level for that date on\n"
    "       every build of this recipe version; generated from the date and proved by the solver;\n"
    "       a little harder on Saturdays and Sundays) to --out FILE or standard output.\n";

// ---- check -------------------------------------------------------------------------------

std::string Describe(const puzzle::Move& m) {
    // A slide of 2 that does not run into anything ends in "(slides 2, stops short)"; one that
    // does ends in "(slides 2)". A leaving move prints no distance.
    std::ostringstream s;
    s << "block " << m.block << " " << puzzle::SlideAxisName(m.axis);
    if (m.leaves) s << " (leaves)";
    else s << " (slides " << m.distance << (m.toContact ? ")" : ", stops short)");
    return s.str();
}

// Takes a share from 0 to 1 and rounds halves up: 0.375 becomes 37.5 and prints as "38%".
std::string Percent(double share) { return std::to_string(static_cast<int>(std::lround(share * 100))) + "%"; }

// Loads every level first, then solves and reports them one by one, so an unreadable file ends the
// command before any verdict is printed. A failed check does not stop the loop; it only raises the
// exit code returned at the end.
int Check(const std::vector<std::string>& a, std::size_t i, std::ostream& out, std::ostream& err) {
    bool solution = false;
    std::string scene;
    std::vector<std::string> files;
    for (; i < a.size(); ++i) {
        if (a[i] == "--solution") solution = true;
        else if (a[i] == "--scene") scene = OptionValue(a, i, "--scene");
        else if (a[i] == "--help" || a[i] == "-h") {
            out << kLevelsHelp;
            return 0;
        } else if (a[i].rfind("--", 0) == 0) {
            throw UsageError("unknown option \"" + a[i] + "\" for levels check");
        } else {
            files.push_back(a[i]);
        }
    }
    std::vector<LevelData> levels;
    // The camera each level is framed with: the scene's, else the built-in scene's.
    SceneData setup;
    try {
        const std::string shipped = (fs::path(DefaultAssetsDir()) / "scenes" / "game.json").string();
        // With no arguments the shipped scene becomes the scene to check, and failing to load it
        // is an error. With files alone it only lends its camera, so the next line skips it when
        // it does not exist and setup keeps its defaults.
        if (scene.empty() && files.empty()) scene = shipped;
        if (scene.empty() && fs::exists(shipped)) setup = LoadSceneTuning(shipped);
        if (!scene.empty()) {
            setup = LoadSceneFile(scene);
            // Files named on the command line replace the scene's levels; the scene then supplies
            // the camera alone.
            if (files.empty()) {
                levels = setup.levels;
                levels.insert(levels.end(), setup.bossLevels.begin(), setup.bossLevels.end());
            }
        }
        for (const std::string& f : files) levels.push_back(LoadLevelFile(f));
    } catch (const DataError& e) {
        err << "knockblock: " << e.what() << "\n";
        return 2;
    }
    // The worst verdict decides the exit code: cannot, then unknown, then not proved.
    int code = 0;
    // Orders the codes by severity, since their numbers do not: 1 ranks above 4, 4 above 3, and 3
    // above 0. After a level with 3 and one with 1 the code is 1, and a later 4 leaves it there,
    // where a plain maximum would return 4.
    auto rank = [](int c) { return c == 1 ? 3 : c == 4 ? 2 : c == 3 ? 1 : 0; };
    for (const LevelData& l : levels) {
        const puzzle::CameraView levelView = ViewOf(setup, l);
        // The level's own move count is the search budget; a negative one stands for no budget and
        // is printed as "none" below.
        puzzle::SolveResult r = puzzle::SolveLevel(l, l.totalMoveCount, {}, &levelView);
        out << l.file << ": " << l.blocks.size() << " blocks, budget "
            << (l.totalMoveCount < 0 ? std::string("none") : std::to_string(l.totalMoveCount)) << ", " << puzzle::VerdictText(r);
        // The measures start from the way the solver found, so they are taken only for verdicts
        // that come with a clearing.
        if (r.verdict == puzzle::Verdict::Fewest || r.verdict == puzzle::Verdict::Cleared) {
            const puzzle::Difficulty d = puzzle::MeasureLevel(l, r);
            out << "; slides " << (d.slides < 0 ? std::string("?") : std::to_string(d.slides));
            // The play measures walk the unit grid; a level off it gets its slides alone.
            if (puzzle::GridLevel::From(l))
                out << ", chain " << d.chain << ", winning first moves " << Percent(d.firstMoves) << ", random wins "
                    << Percent(d.randomWins);
        }
        out << "\n";
        int c = puzzle::VerdictExitCode(r.verdict);
        // A fewest field of -1 makes no claim and is skipped. Any other value needs both the proof
        // and the same length: a field of 7 fails when the solver finds 7 moves but its verdict is
        // only Cleared.
        if (l.fewest != -1 && !(r.verdict == puzzle::Verdict::Fewest && static_cast<int>(r.moves.size()) == l.fewest)) {
            out << "  the level's fewest field says " << l.fewest << ", which the solver does not prove\n";
            c = 1;
        }
        // Reports each touching pair by itself, so three blocks of one colour that all touch give
        // three lines.
        for (auto [x, y] : puzzle::TouchingBlocks(l))
            if (l.blocks[static_cast<std::size_t>(x)].color == l.blocks[static_cast<std::size_t>(y)].color) {
                out << "  blocks " << x << " and " << y << " touch and have the same colour\n";
                c = 1;
            }
        // c may have been raised to 1 by the two checks above even though the solver proved the
        // level, so the comparison has to come after them.
        if (rank(c) > rank(code)) code = c;
        if (solution)
            for (const puzzle::Move& m : r.moves) out << "  " << Describe(m) << "\n";
    }
    return code;
}

}  // namespace

// The turn about the vertical, pivotRotation.y, is not part of the view; New hands it to the
// generator separately as the starting turn.
puzzle::CameraView ViewOf(const SceneData& scene) {
    puzzle::CameraView v;
    v.pivot = scene.pivotPosition;
    v.tilt = scene.pivotRotation.x;
    v.distance = scene.cameraDistance;
    return v;
}

// Frames the level itself: the corners of all its blocks and stones are collected, and
// FrameCluster works out from them the pivot and distance that replace the scene's. The tilt stays
// the scene's.
puzzle::CameraView ViewOf(const SceneData& scene, const LevelData& level) {
    std::vector<engine::Vector3> corners;
    const puzzle::LevelBoxes boxes = puzzle::PlacedBoxesOf(level);
    for (const auto& block : boxes.blocks)
        for (const engine::BoxShape& b : block) AppendCorners(b, corners);
    for (const engine::BoxShape& b : boxes.stones) AppendCorners(b, corners);
    // The framing uses the reference screen size rather than a real window, so a level gets the
    // same view wherever the tool runs.
    const ClusterFraming f = FrameCluster(corners, scene.pivotPosition, scene.pivotAtClusterCentre, scene.pivotRotation, scene.fieldOfView,
                                          engine::Camera::kDefaultNearClipPlane, kReferenceScreenWidth, kReferenceScreenHeight);
    // Starts from the scene's view so that whatever the framing does not decide keeps its value;
    // only the pivot and distance are then overwritten.
    puzzle::CameraView v = ViewOf(scene);
    v.pivot = f.pivot;
    v.distance = f.distance;
    return v;
}

namespace {

// Writes `level` to standard output, or to `outFile` (atomically) with a line that says so
// (naming the level after the file when `named`).
int WriteLevel(const LevelData& level, const std::string& outFile, std::ostream& out, std::ostream& err, bool named = false) {
    std::string text;
    try {
        // The text is made before any file is touched, so a level that cannot be written as JSON
        // returns 2 and leaves an existing file alone. A failed write further down returns 1.
        text = LevelToJson(level);
    } catch (const DataError& e) {
        err << "knockblock: " << e.what() << "\n";
        return 2;
    }
    if (outFile.empty()) {
        // Only the JSON goes out here, without the summary line, so the output can be redirected
        // straight into a level file.
        out << text << "\n";
        return 0;
    }
    // Written beside and renamed into place: a full disk leaves the old file as it was.
    try {
        engine::WriteFileAtomically(outFile, text + "\n");
    } catch (const std::exception& e) {
        err << "knockblock: " << e.what() << "\n";
        return 1;
    }
    out << outFile << ": " << (named ? level.file + ", " : "") << level.blocks.size() << " blocks, budget " << level.totalMoveCount
        << ", fewest " << level.fewest << "\n";
    return 0;
}

// Collects the options into GeneratorSettings, adds the scene's camera, generates one level and
// hands it to WriteLevel. The scene is read only after all options have been parsed, so a usage
// error comes before any file access.
int New(const std::vector<std::string>& a, std::size_t i, std::ostream& out, std::ostream& err) {
    puzzle::GeneratorSettings g;
    std::string outFile;
    auto value = [&](const std::string& opt) { return OptionValue(a, i, opt); };
    auto number = [&](const std::string& opt, const std::string& v, int lo, int hi) { return ParseWholeNumber(opt, v, lo, hi); };
    std::string scene;
    for (; i < a.size(); ++i) {
        // Bound to the option's own element, so s still names the option in messages after reading
        // its values has moved i on.
        const std::string& s = a[i];
        if (s == "--help" || s == "-h") {
            out << kLevelsHelp;
            return 0;
        } else if (s == "--size") {
            // Each call of value takes the next argument, so the three reads must stay separate
            // statements in this order: "--size 3 4 5" gives x = 3, y = 4, z = 5.
            g.size.x = number(s, value(s), 1, 12);
            g.size.y = number(s, value(s), 1, 12);
            g.size.z = number(s, value(s), 1, 12);
        } else if (s == "--blocks") g.blocks = number(s, value(s), 1, 1000);
        else if (s == "--obstacles") g.obstacles = number(s, value(s), 0, 1000);
        else if (s == "--slack") g.slack = number(s, value(s), 0, 1000);
        else if (s == "--slides") {
            g.minSlides = number(s, value(s), 0, 1000);
            // The minimum just read is the lower bound for the maximum, so "--slides 4 2" is
            // refused and the generator never gets an empty range. The other MIN MAX options work
            // the same way and need the minimum stored first.
            g.maxSlides = number(s, value(s), g.minSlides, 1000);
        } else if (s == "--chain") {
            g.minChain = number(s, value(s), 0, 1000);
            g.maxChain = number(s, value(s), g.minChain, 1000);
        } else if (s == "--first-moves") {
            g.minFirstMoves = number(s, value(s), 0, 100);
            g.maxFirstMoves = number(s, value(s), g.minFirstMoves, 100);
        } else if (s == "--fewest") {
            g.minFewest = number(s, value(s), 1, 100000);
            g.maxFewest = number(s, value(s), g.minFewest, 100000);
        } else if (s == "--motif" || s == "--teach") {
            const std::string name = value(s);
            const std::optional<puzzle::Idea> idea = puzzle::IdeaNamed(name);
            // ~0u sets every bit, so the message lists all the ideas there are.
            if (!idea) throw UsageError(s + " takes one of " + puzzle::IdeaNames(~0u) + ", got \"" + name + "\"");
            // Each use adds a bit, so repeated --motif and --teach options add up, and naming an
            // idea twice changes nothing.
            g.motifs |= puzzle::Bit(*idea);
            // The enum value is the index into the Ideas() table, so the two must keep the same
            // order. --teach and --hint set the same field; the later one on the command line
            // wins.
            if (s == "--teach") g.hint = std::string(puzzle::Ideas()[static_cast<std::size_t>(*idea)].hint);
        } else if (s == "--ideas") {
            // Starts from no ideas, so the list replaces the default instead of adding to it.
            // "none" only skips its own entry: "none,trap" allows trap.
            g.allowed = 0;
            std::stringstream list(value(s));
            std::string v;
            while (std::getline(list, v, ','))
                if (v != "none") {
                    const std::optional<puzzle::Idea> idea = puzzle::IdeaNamed(v);
                    if (!idea) throw UsageError("--ideas takes none or a list of " + puzzle::IdeaNames(~0u) + ", got \"" + v + "\"");
                    g.allowed |= puzzle::Bit(*idea);
                }
        } else if (s == "--hint") {
            g.hint = value(s);
        } else if (s == "--room") {
            g.room = true;
            g.lids = number(s, value(s), 0, 1000);
            g.windows = number(s, value(s), 0, 1000);
        } else if (s == "--tries") g.tries = number(s, value(s), 1, 100000);
        else if (s == "--seed") g.seed = number(s, value(s), 0, 2147483647);
        else if (s == "--scene") scene = value(s);
        else if (s == "--out") {
            outFile = value(s);
            // WriteLevel takes an empty name to mean standard output, so an empty value is stopped
            // here rather than silently sending the level there.
            if (outFile.empty()) throw UsageError("--out needs a file name, got an empty value");
        } else if (s == "--variants") {
            // Drops the default shapes before reading the list. An empty entry, as in "unit,,bar",
            // is refused as an unknown shape, while a trailing comma adds no entry.
            g.variants.clear();
            std::stringstream list(value(s));
            std::string v;
            while (std::getline(list, v, ',')) {
                if (v != "unit" && v != "long" && v != "bar" && v != "ell")
                    throw UsageError("--variants takes unit, long, bar and ell, got \"" + v + "\"");
                g.variants.push_back(v);
            }
            // Reached with an empty value, for which the loop above does not run at all.
            if (g.variants.empty()) throw UsageError("--variants needs at least one of unit, long, bar and ell");
        } else {
            throw UsageError("unknown option \"" + s + "\" for levels new");
        }
    }
    // The level is named by the last part of the path: "out/a.json" gives "a.json".
    g.name = outFile.empty() ? "generated.json" : fs::path(outFile).filename().string();
    LevelData level;
    try {
        if (scene.empty()) scene = (fs::path(DefaultAssetsDir()) / "scenes" / "game.json").string();
        // Only the camera is wanted: the scene's level files are not read (they may be the ones
        // being made).
        if (fs::exists(scene)) {
            const SceneData tuning = LoadSceneTuning(scene);
            g.view = ViewOf(tuning);
            // The lambda holds its own copy of tuning, because the local one is gone by the time
            // GenerateLevel runs. The generator needs a function here, not one fixed view, since
            // the framing depends on the boxes of the level it is given.
            g.viewOf = [tuning](const LevelData& l) { return ViewOf(tuning, l); };
            g.startTurn = tuning.pivotRotation.y;
        }
        g.visibleAtStart = true;
        level = puzzle::GenerateLevel(g);
    } catch (const DataError& e) {
        err << "knockblock: " << e.what() << "\n";
        // Unreadable data returns 2; a generator that gives up returns 1, so a script can tell a
        // wrong file from settings that are too strict.
        return 2;
    } catch (const puzzle::GeneratorError& e) {
        err << "knockblock: levels new: " << e.what() << "\n";
        return 1;
    }
    return WriteLevel(level, outFile, out, err);
}

int Daily(const std::vector<std::string>& a, std::size_t i, std::ostream& out, std::ostream& err) {
    // Stays empty until a date has been parsed, which is how a missing --date is noticed after the
    // loop, whatever the order of the options.
    std::optional<game::Day> day;
    std::string outFile;
    for (; i < a.size(); ++i) {
        const std::string& s = a[i];
        auto value = [&](const std::string& name) {
            if (i + 1 >= a.size()) throw UsageError(name + " needs a value");
            // Moves i onto the value, so the loop's own ++i then steps past it to the next option.
            return a[++i];
        };
        if (s == "--date") {
            const std::string text = value(s);
            day = game::ParseDay(text);
            if (!day) throw UsageError("--date takes a day as YYYY-MM-DD (such as 2027-01-03), got \"" + text + "\"");
        } else if (s == "--out") {
            outFile = value(s);
            if (outFile.empty()) throw UsageError("--out needs a file name, got an empty value");
        } else {
            throw UsageError("unknown option \"" + s + "\" for levels daily");
        }
    }
    if (!day) throw UsageError("levels daily needs --date YYYY-MM-DD");
    LevelData level;
    try {
        level = MakeDailyLevel(*day);
    } catch (const puzzle::GeneratorError& e) {
        err << "knockblock: levels daily: " << e.what() << "\n";
        return 1;
    }
    // The last argument adds the level's own name to the summary, since here it need not match the
    // name of the output file.
    return WriteLevel(level, outFile, out, err, true);
}

}  // namespace

namespace {

// ---- colour ------------------------------------------------------------------------------

std::string IdList(const std::vector<int>& ids) {
    // Joins the numbers as in a sentence: 4 and 7 give "4 and 7", and 1, 2 and 3 give "1, 2 and
    // 3". A single number stands alone, and an empty list gives an empty string.
    std::string s;
    for (std::size_t k = 0; k < ids.size(); ++k) s += (k == 0 ? "" : k + 1 == ids.size() ? " and " : ", ") + std::to_string(ids[k]);
    return s;
}

// Handles each file by itself: one that cannot be read, coloured or written is reported and the
// loop goes on, so files already rewritten stay rewritten whatever happens to later ones.
int Colour(const std::vector<std::string>& a, std::size_t i, std::ostream& out, std::ostream& err) {
    std::uint32_t seed = 1;
    bool fresh = false;
    std::vector<std::string> files;
    for (; i < a.size(); ++i) {
        if (a[i] == "--seed") {
            seed = static_cast<std::uint32_t>(ParseWholeNumber("--seed", OptionValue(a, i, "--seed"), 0, 2147483647));
        } else if (a[i] == "--fresh") {
            fresh = true;
        } else if (a[i] == "--help" || a[i] == "-h") {
            out << kLevelsHelp;
            return 0;
        } else if (a[i].rfind("--", 0) == 0) {
            throw UsageError("unknown option \"" + a[i] + "\" for levels colour");
        } else {
            files.push_back(a[i]);
        }
    }
    if (files.empty()) throw UsageError("levels colour needs the level files to recolour");
    int code = 0;
    for (const std::string& f : files) {
        try {
            // The raw text is kept beside the parsed level because the new colours are later put
            // into this text, which preserves the rest of the file as it was.
            std::string text, problem;
            if (!engine::ReadRegularFile(f, kMaxDataFileBytes, text, problem)) throw DataError(f, "", "the level file " + problem);
            const LevelData before = LevelFromJson(text, f, fs::path(f).filename().string());
            int clashes = 0;
            // Each comparison adds 1 or 0, so clashes counts pairs, not blocks.
            for (auto [x, y] : puzzle::TouchingBlocks(before))
                clashes += before.blocks[static_cast<std::size_t>(x)].color == before.blocks[static_cast<std::size_t>(y)].color;
            if (clashes == 0 && !fresh) {
                out << f << ": no touching blocks share a colour; left as it is\n";
                continue;
            }
            // Colours are changed in a copy; the level as read is still needed to explain a
            // failure and to count the changed blocks.
            LevelData level = before;
            if (!(fresh ? puzzle::ColourBlocks(level, seed) : puzzle::RecolourBlocks(level, seed))) {
                const std::vector<int> core = puzzle::UncolourableBlocks(before);
                std::set<std::pair<int, int>> touching;
                // The pairs go into a set for quick lookup as (core[p], core[q]) with p < q, so
                // core must list its blocks in the same order in which a pair names them.
                for (auto t : puzzle::TouchingBlocks(before)) touching.insert(t);
                // Picks the wording below. With six colours, seven blocks that all touch each
                // other cannot work, and the message says so; one pair in the core that does not
                // touch makes this false and gives the more general sentence.
                bool all = true;
                for (std::size_t p = 0; p < core.size(); ++p)
                    for (std::size_t q = p + 1; q < core.size(); ++q) all = all && touching.count({core[p], core[q]});
                out << f << ": cannot be coloured with the " << puzzle::BlockPalette().size() << " block colours: blocks " << IdList(core)
                    << (all ? " all touch each other" : " touch one another so that no colouring of them holds") << "; left as it is\n";
                // Taking the maximum keeps a 2 left by an earlier file that could not be read or
                // written.
                code = std::max(code, 1);
                continue;
            }
            int changed = 0;
            for (std::size_t b = 0; b < level.blocks.size(); ++b) changed += !(level.blocks[b].color == before.blocks[b].color);
            // When the new colours equal the old ones, as --fresh may produce, the file is not
            // rewritten.
            if (changed > 0) engine::WriteFileAtomically(f, LevelTextWithColours(text, f, level));
            out << f << ": " << clashes << (clashes == 1 ? " pair" : " pairs") << " of touching blocks shared a colour; " << changed
                << " of " << level.blocks.size() << " blocks recoloured\n";
        } catch (const std::exception& e) {  // a file that cannot be read, or written
            err << "knockblock: " << e.what() << "\n";
            // Assigned outright, since 2 outranks the 1 of a level that cannot be coloured; here
            // the larger number is also the worse result.
            code = 2;
        }
    }
    return code;
}

}  // namespace

// start is the index of the subcommand, and the tools begin reading just after it. Without a
// subcommand the help is printed but the result is 2, so a script notices the incomplete call;
// asking for help returns 0. UsageError is not caught here and reaches the caller.
int RunLevelsCommand(const std::vector<std::string>& args, std::size_t start, std::ostream& out, std::ostream& err) {
    if (start >= args.size() || args[start] == "--help" || args[start] == "-h") {
        out << kLevelsHelp;
        return start >= args.size() ? 2 : 0;
    }
    if (args[start] == "check") return Check(args, start + 1, out, err);
    if (args[start] == "new") return New(args, start + 1, out, err);
    if (args[start] == "colour") return Colour(args, start + 1, out, err);
    if (args[start] == "daily") return Daily(args, start + 1, out, err);
    throw UsageError("unknown levels command \"" + args[start] + "\" (use check, new, colour or daily)");
}

}  // namespace app
