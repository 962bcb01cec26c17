#include "app/level_tools.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "app/cli.h"
#include "app/level_sim.h"
#include "app/scene_files.h"
#include "engine/services/files.h"

namespace app {

namespace fs = std::filesystem;
using engine::Vector3;

namespace {

const char* kLevelsHelp =
    "usage: knockblock levels check [--solution] [--scene FILE] [FILES...]\n"
    "       knockblock levels new [options]\n"
    "\n"
    "check: for each level (default: every level of the scene) prints its block count, its\n"
    "       budget and the fewest moves that clear it; --solution lists the moves. Exits 1 when\n"
    "       a level cannot be cleared within its budget.\n"
    "new:   writes a generated level that passes the check:\n"
    "  --size X Y Z       play area in cells (default 3 3 3)\n"
    "  --blocks N         blocks to place (default 10)\n"
    "  --variants LIST    block shapes, comma separated: unit, long, ell (default unit)\n"
    "  --obstacles N      stone cells (default 0)\n"
    "  --slack N          moves of the budget beyond the fewest needed (default 2)\n"
    "  --seed N           seed of the generator (default 1)\n"
    "  --out FILE         where to write (default: standard output)\n";

// ---- check -------------------------------------------------------------------------------

std::string Describe(const SimMove& m) {
    std::ostringstream s;
    s << "block " << m.block << " " << AxisName(m.axis);
    if (m.leaves) s << " (leaves)";
    else s << " (slides " << m.distance << ")";
    return s.str();
}

int Check(const std::vector<std::string>& a, std::size_t i, std::ostream& out, std::ostream& err) {
    bool solution = false;
    std::string scene;
    std::vector<std::string> files;
    for (; i < a.size(); ++i) {
        if (a[i] == "--solution") solution = true;
        else if (a[i] == "--scene") {
            if (i + 1 >= a.size()) throw UsageError("--scene needs a value");
            scene = a[++i];
        } else if (a[i] == "--help" || a[i] == "-h") {
            out << kLevelsHelp;
            return 0;
        } else if (a[i].rfind("--", 0) == 0) {
            throw UsageError("unknown option \"" + a[i] + "\" for levels check");
        } else {
            files.push_back(a[i]);
        }
    }
    std::vector<LevelData> levels;
    try {
        if (files.empty()) {
            if (scene.empty()) scene = (fs::path(DefaultAssetsDir()) / "scenes" / "game.json").string();
            SceneData setup = LoadSceneFile(scene);
            levels = setup.levels;
            levels.insert(levels.end(), setup.bossLevels.begin(), setup.bossLevels.end());
        } else {
            for (const std::string& f : files) levels.push_back(LoadLevelFile(f));
        }
    } catch (const DataError& e) {
        err << "knockblock: " << e.what() << "\n";
        return 2;
    }
    int failures = 0;
    for (const LevelData& l : levels) {
        LevelSim sim(l);
        auto moves = sim.Solve(l.totalMoveCount);
        out << l.file << ": " << l.blocks.size() << " blocks, budget "
            << (l.totalMoveCount < 0 ? std::string("none") : std::to_string(l.totalMoveCount)) << ", ";
        if (!moves) {
            out << "cannot be cleared within the budget\n";
            ++failures;
            continue;
        }
        out << "cleared in " << moves->size() << " moves\n";
        if (solution)
            for (const SimMove& m : *moves) out << "  " << Describe(m) << "\n";
    }
    return failures ? 1 : 0;
}

}  // namespace

// ---- generation --------------------------------------------------------------------------

LevelData GenerateLevel(const GeneratorSettings& g) {
    std::mt19937 rng(static_cast<std::uint32_t>(g.seed));
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<std::uint32_t>(n)); };
    std::set<std::tuple<int, int, int>> used;
    auto inside = [&](int x, int y, int z) { return x >= 0 && y >= 0 && z >= 0 && x < g.size.x && y < g.size.y && z < g.size.z; };
    const Vector3 center{(g.size.x - 1) * 0.5f, (g.size.y - 1) * 0.5f, (g.size.z - 1) * 0.5f};
    // Rotations that turn the local z axis onto x, y or z (and a quarter turn about it).
    const Vector3 rotations[6] = {{0, 0, 0}, {0, 90, 0}, {-90, 0, 0}, {0, 0, 90}, {0, 90, 90}, {-90, 0, 90}};
    static const engine::Color palette[8] = {
        {0.91f, 0.30f, 0.24f, 1}, {0.20f, 0.60f, 0.86f, 1}, {0.96f, 0.77f, 0.19f, 1}, {0.18f, 0.70f, 0.45f, 1},
        {0.61f, 0.35f, 0.71f, 1}, {0.95f, 0.52f, 0.15f, 1}, {0.10f, 0.74f, 0.74f, 1}, {0.85f, 0.36f, 0.60f, 1},
    };

    LevelData level;
    level.file = g.name;
    int attempts = 0;
    while (static_cast<int>(level.blocks.size()) < g.blocks && attempts++ < 400 * std::max(1, g.blocks)) {
        std::string variant = g.variants.empty() ? "unit" : g.variants[static_cast<std::size_t>(pick(static_cast<int>(g.variants.size())))];
        std::vector<Vector3> localCells{{0, 0, 0}};
        if (variant == "long") localCells = {{0, 0, 0}, {0, 0, 1}};
        else if (variant == "ell") localCells = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
        Vector3 rot = rotations[pick(6)];
        engine::Quaternion q = engine::Quaternion::Euler(rot);
        int x = pick(g.size.x), y = pick(g.size.y), z = pick(g.size.z);
        std::vector<std::tuple<int, int, int>> cells;
        bool ok = true;
        for (Vector3 c : localCells) {
            Vector3 w = q * c;
            int cx = x + static_cast<int>(std::lround(w.x)), cy = y + static_cast<int>(std::lround(w.y)),
                cz = z + static_cast<int>(std::lround(w.z));
            if (!inside(cx, cy, cz) || used.count({cx, cy, cz})) {
                ok = false;
                break;
            }
            cells.emplace_back(cx, cy, cz);
        }
        if (!ok) continue;
        for (auto& c : cells) used.insert(c);
        BlockData b;
        b.position = Vector3{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)} - center;
        b.rotation = rot;
        if (variant == "long") {
            b.pieces = {{{0, 0, 0.5f}, {0.98f, 0.98f, 1.98f}}};
            b.variant = 1;
        } else if (variant == "ell") {
            b.pieces = {{{0, 0, 0}, {0.98f, 0.98f, 0.98f}}, {{0, 0, 1}, {0.98f, 0.98f, 0.98f}}, {{1, 0, 0}, {0.98f, 0.98f, 0.98f}}};
            b.variant = 2;
        } else {
            b.pieces = {{{0, 0, 0}, {0.98f, 0.98f, 0.98f}}};
        }
        b.color = palette[level.blocks.size() % 8];
        level.blocks.push_back(b);
    }
    for (int i = 0, tries = 0; i < g.obstacles && tries < 1000; ++tries) {
        int x = pick(g.size.x), y = pick(g.size.y), z = pick(g.size.z);
        if (used.count({x, y, z})) continue;
        used.insert({x, y, z});
        level.obstacles.push_back({Vector3{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)} - center,
                                   {0.98f, 0.98f, 0.98f}, {}});
        ++i;
    }

    // Keep only what can be cleared by taking blocks out one by one: drop the blocks that stay
    // stuck, and repeat until everything left can leave.
    while (true) {
        LevelSim sim(level);
        std::vector<bool> out(level.blocks.size(), false);
        bool any = true;
        while (any) {
            any = false;
            for (int b = 0; b < sim.blockCount(); ++b) {
                if (!sim.present(b)) continue;
                for (int a = 0; a < 6; ++a)
                    if (sim.CanLeave(b, a)) {
                        sim.Remove(b);
                        out[static_cast<std::size_t>(b)] = true;
                        any = true;
                        break;
                    }
            }
        }
        if (sim.remaining() == 0) break;
        std::vector<BlockData> kept;
        for (std::size_t b = 0; b < level.blocks.size(); ++b)
            if (out[b]) kept.push_back(level.blocks[b]);
        level.blocks = kept;
    }
    level.totalMoveCount = static_cast<int>(level.blocks.size()) + g.slack;
    level.levelIncome = -1;
    return level;
}

namespace {

int New(const std::vector<std::string>& a, std::size_t i, std::ostream& out, std::ostream& err) {
    GeneratorSettings g;
    std::string outFile;
    auto value = [&](const std::string& opt) -> std::string {
        if (i + 1 >= a.size()) throw UsageError(opt + " needs a value");
        return a[++i];
    };
    auto number = [&](const std::string& opt, const std::string& v, int lo, int hi) { return ParseWholeNumber(opt, v, lo, hi); };
    for (; i < a.size(); ++i) {
        const std::string& s = a[i];
        if (s == "--help" || s == "-h") {
            out << kLevelsHelp;
            return 0;
        } else if (s == "--size") {
            g.size.x = number(s, value(s), 1, 12);
            g.size.y = number(s, value(s), 1, 12);
            g.size.z = number(s, value(s), 1, 12);
        } else if (s == "--blocks") g.blocks = number(s, value(s), 1, 1000);
        else if (s == "--obstacles") g.obstacles = number(s, value(s), 0, 1000);
        else if (s == "--slack") g.slack = number(s, value(s), 0, 1000);
        else if (s == "--seed") g.seed = number(s, value(s), 0, 2147483647);
        else if (s == "--out") {
            outFile = value(s);
            if (outFile.empty()) throw UsageError("--out needs a file name, got an empty value");
        }
        else if (s == "--variants") {
            g.variants.clear();
            std::stringstream list(value(s));
            std::string v;
            while (std::getline(list, v, ',')) {
                if (v != "unit" && v != "long" && v != "ell")
                    throw UsageError("--variants takes unit, long and ell, got \"" + v + "\"");
                g.variants.push_back(v);
            }
        } else {
            throw UsageError("unknown option \"" + s + "\" for levels new");
        }
    }
    g.name = outFile.empty() ? "generated.json" : fs::path(outFile).filename().string();
    LevelData level = GenerateLevel(g);
    std::string text;
    try {
        text = LevelToJson(level);
    } catch (const DataError& e) {
        err << "knockblock: " << e.what() << "\n";
        return 2;
    }
    if (outFile.empty()) {
        out << text << "\n";
    } else {
        // Written beside and renamed into place: a full disk leaves the old file as it was.
        try {
            engine::WriteFileAtomically(outFile, text + "\n");
        } catch (const std::exception& e) {
            err << "knockblock: " << e.what() << "\n";
            return 1;
        }
        out << outFile << ": " << level.blocks.size() << " blocks, budget " << level.totalMoveCount << "\n";
    }
    return 0;
}

}  // namespace

int RunLevelsCommand(const std::vector<std::string>& args, std::size_t start, std::ostream& out, std::ostream& err) {
    if (start >= args.size() || args[start] == "--help" || args[start] == "-h") {
        out << kLevelsHelp;
        return start >= args.size() ? 2 : 0;
    }
    if (args[start] == "check") return Check(args, start + 1, out, err);
    if (args[start] == "new") return New(args, start + 1, out, err);
    throw UsageError("unknown levels command \"" + args[start] + "\" (use check or new)");
}

}  // namespace app
