/*
 * Turns the stored events into per-level figures and renders them as JSON or as a self-contained
 * HTML page. BuildReport runs several grouped queries and merges their rows by level number in one
 * ordered map, then derives rates and quartiles once all counts are in. The two renderers read
 * only the finished Report and never touch the store. Negative figures mean "not known"
 * throughout, and each renderer turns them into null or a dash. Only numbers and fixed text reach
 * the output, never text taken from an event.
 */
#include "collector/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include <nlohmann/json.hpp>

namespace collector {

namespace {

// An empty string is how the stores hand over NULL, and it counts as 0 here. A caller that must
// tell NULL from 0 has to test for empty first, as BuildReport does for fewest.
long long Int(const std::string& s) { return s.empty() ? 0 : std::stoll(s); }

// The value at fraction `q` of sorted `v`, between neighbours.
double Quantile(const std::vector<int>& v, double q) {
    // `v` must not be empty, or size() - 1 wraps around. For {10, 12, 20, 30} and q = 0.25, `at`
    // is 0.75, so the result is 10 + 2 * 0.75 = 11.5; the median falls at 1.5 and gives 16. With a
    // single value both neighbours are that value.
    double at = q * static_cast<double>(v.size() - 1);
    std::size_t lo = static_cast<std::size_t>(std::floor(at)), hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (v[hi] - v[lo]) * (at - static_cast<double>(lo));
}

std::string Fixed(double v, int digits) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

// The chart's bars: one per level (the first kChartLevels), height from `value`.
constexpr std::size_t kChartLevels = 60;

// `id`, `title` and `unit` go into the markup unescaped, so callers must pass fixed text. `top` is
// the value that fills the full height, in the same unit as `value` returns.
template <typename F>
std::string BarChart(const std::string& id, const std::string& title, const Report& r, double top, F value, const std::string& unit) {
    const std::size_t n = std::min(r.levels.size(), kChartLevels);
    // The margins leave a plot 584 wide and 188 high: 640 - 48 - 8 and 240 - 28 - 24.
    const double w = 640, h = 240, left = 48, bottom = 28, plotW = w - left - 8, plotH = h - bottom - 24;
    // With no levels the division is skipped, and the chart shows its grid alone.
    const double barW = n ? plotW / static_cast<double>(n) : plotW;
    std::string svg = "<svg id=\"" + id + "\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 640 240\" role=\"img\" aria-label=\"" +
                      title + "\"><title>" + title + "</title>";
    svg += "<text x=\"" + Fixed(left, 0) + "\" y=\"16\" class=\"t\">" + title + "</text>";
    for (int tick = 0; tick <= 4; ++tick) {
        // SVG y grows downwards, so heights are subtracted from the baseline at 212. Tick 0 lies
        // on it and tick 4 at 24; with a top of 100 the labels run 0, 25, 50, 75, 100.
        double y = h - bottom - plotH * tick / 4.0;
        svg += "<line x1=\"" + Fixed(left, 0) + "\" x2=\"" + Fixed(w - 8, 0) + "\" y1=\"" + Fixed(y, 1) + "\" y2=\"" + Fixed(y, 1) +
               "\" class=\"g\"/><text x=\"" + Fixed(left - 4, 0) + "\" y=\"" + Fixed(y + 4, 1) + "\" class=\"a\" text-anchor=\"end\">" +
               Fixed(top * tick / 4.0, 0) + unit + "</text>";
    }
    for (std::size_t i = 0; i < n; ++i) {
        // Bars are placed by position in the list, not by level number, so a level without figures
        // leaves no gap. The label and tooltip carry the real number.
        const LevelFigures& l = r.levels[i];
        // Values are held between 0 and `top` so that a bar cannot leave the plot. A pass rate of
        // 50 with a top of 100 gives a height of 94. The tooltip still shows the value before the
        // upper limit is applied.
        double v = std::max(0.0, value(l)), bh = top > 0 ? plotH * std::min(v, top) / top : 0;
        double x = left + barW * static_cast<double>(i);
        svg += "<rect class=\"b\" x=\"" + Fixed(x + barW * 0.1, 1) + "\" y=\"" + Fixed(h - bottom - bh, 1) + "\" width=\"" +
               Fixed(barW * 0.8, 1) + "\" height=\"" + Fixed(bh, 1) + "\"><title>Level " + std::to_string(l.level) + ": " +
               Fixed(v, unit == "%" ? 1 : 0) + unit + "</title></rect>";
        // Up to 20 bars are all labelled; beyond that only levels divisible by 5 are, to keep the
        // numbers from overlapping.
        if (n <= 20 || l.level % 5 == 0)
            svg += "<text x=\"" + Fixed(x + barW / 2, 1) + "\" y=\"" + Fixed(h - bottom + 14, 1) +
                   "\" class=\"a\" text-anchor=\"middle\">" + std::to_string(l.level) + "</text>";
    }
    return svg + "</svg>";
}

}  // namespace

Report BuildReport(EventStore& store) {
    Report r;
    std::map<int, LevelFigures> levels;
    // Finds the level's entry or makes one with default figures, so the queries below can each add
    // their part whichever levels they return.
    auto at = [&](const std::string& level) -> LevelFigures& {
        LevelFigures& l = levels[static_cast<int>(Int(level))];
        l.level = static_cast<int>(Int(level));
        return l;
    };
    for (const Row& row : store.Query("SELECT COUNT(*), COUNT(DISTINCT install), COUNT(DISTINCT session) FROM events")) {
        r.events = Int(row[0]);
        r.installs = Int(row[1]);
        r.sessions = Int(row[2]);
    }
    // Starts, passes and fails count events, so one install that retries a level adds to them each
    // time.
    for (const Row& row : store.Query("SELECT level, call, COUNT(*) FROM events WHERE call <> 'event' GROUP BY level, call")) {
        LevelFigures& l = at(row[0]);
        long long n = Int(row[2]);
        if (row[1] == "level_started") l.starts = n;
        else if (row[1] == "level_completed") l.passes = n;
        else if (row[1] == "level_failed") l.fails = n;
    }
    // Distinct installs here, unlike the starts above: five tries by one install make one player.
    for (const Row& row : store.Query("SELECT level, COUNT(DISTINCT install) FROM events WHERE call = 'level_started' GROUP BY level"))
        at(row[0]).players = Int(row[1]);
    // If A started levels 3 and 4 and B only level 3, level 3 has two players and one lost. For
    // the highest level anyone has started, all players count as lost, since no start of a next
    // level exists.
    for (const Row& row :
         store.Query("SELECT s.level, COUNT(DISTINCT s.install) FROM events s WHERE s.call = 'level_started' AND NOT EXISTS "
                     "(SELECT 1 FROM events n WHERE n.call = 'level_started' AND n.install = s.install AND n.level = s.level + 1) "
                     "GROUP BY s.level"))
        at(row[0]).lost = Int(row[1]);
    std::map<int, std::vector<int>> moves, fewest;
    for (const Row& row : store.Query("SELECT level, moves, fewest FROM events WHERE call = 'level_completed' AND moves IS NOT NULL")) {
        int level = static_cast<int>(Int(row[0]));
        moves[level].push_back(static_cast<int>(Int(row[1])));
        // A pass may report moves without fewest, so this list can be shorter than the moves list
        // or missing for a level.
        if (!row[2].empty()) fewest[level].push_back(static_cast<int>(Int(row[2])));
    }
    for (auto& [level, l] : levels) {
        // Three passes and one fail give 0.75. Without any end the rate keeps its -1, which also
        // avoids dividing by zero.
        if (l.passes + l.fails > 0) l.passRate = static_cast<double>(l.passes) / static_cast<double>(l.passes + l.fails);
        if (auto it = moves.find(level); it != moves.end()) {
            // Quantile needs sorted input, and the query asks for no order. A level has an entry
            // in this map only if a value was pushed, so the list is never empty.
            std::sort(it->second.begin(), it->second.end());
            l.movesMedian = Quantile(it->second, 0.5);
            l.movesLow = Quantile(it->second, 0.25);
            l.movesHigh = Quantile(it->second, 0.75);
        }
        if (auto it = fewest.find(level); it != fewest.end()) {
            std::sort(it->second.begin(), it->second.end());
            // No interpolation here, so the result is a number some pass really reported: {7, 7,
            // 8, 9} gives index 2, which is 8.
            l.fewest = it->second[it->second.size() / 2];
        }
        // The map iterates in ascending key order, which gives Report its order by level.
        r.levels.push_back(l);
    }
    return r;
}

std::string ReportJson(const Report& r) {
    nlohmann::json levels = nlohmann::json::array();
    // The -1 markers must not reach readers of the JSON as figures. The pass rate stays a fraction
    // here, while the page multiplies it by 100.
    auto orNull = [](double v) { return v < 0 ? nlohmann::json(nullptr) : nlohmann::json(v); };
    for (const LevelFigures& l : r.levels)
        levels.push_back({{"level", l.level},
                          {"starts", l.starts},
                          {"passes", l.passes},
                          {"fails", l.fails},
                          {"pass_rate", orNull(l.passRate)},
                          {"moves", {{"median", orNull(l.movesMedian)}, {"low", orNull(l.movesLow)}, {"high", orNull(l.movesHigh)}}},
                          {"fewest", l.fewest < 0 ? nlohmann::json(nullptr) : nlohmann::json(l.fewest)},
                          {"players", l.players},
                          {"lost", l.lost}});
    return nlohmann::json{{"events", r.events}, {"installs", r.installs}, {"sessions", r.sessions}, {"levels", levels}}.dump();
}

std::string ReportHtml(const Report& r) {
    // The largest player count sets the funnel's scale, so the tallest level fills the chart.
    double players = 0;
    for (const LevelFigures& l : r.levels) players = std::max(players, static_cast<double>(l.players));
    // The inline style and the empty data: icon fit the Content-Security-Policy sent with the
    // page. The icon also keeps the browser from asking for a favicon. An outside stylesheet, font
    // or script added here would be blocked by that policy.
    std::string html =
        "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Knockblock levels</title>"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><link rel=\"icon\" href=\"data:,\"><style>"
        "body{font:15px sans-serif;margin:2em;color:#223;background:#f4f6fa}"
        "table{border-collapse:collapse;margin-top:1em}td,th{padding:.3em .7em;text-align:right;border-bottom:1px solid #ccd}"
        "th{background:#dde4ee}svg{width:100%;max-width:640px;background:#fff;margin:.5em 1em .5em 0}"
        ".b{fill:#4a78b8}.g{stroke:#dde}.a{font-size:10px;fill:#556}.t{font-size:13px;font-weight:bold;fill:#223}"
        "</style></head><body><h1>Knockblock: where players pass and fail</h1>";
    html += "<p>" + std::to_string(r.events) + " events from " + std::to_string(r.installs) + " installs in " + std::to_string(r.sessions) +
            " sessions.</p>";
    html += BarChart(
        "funnel", "Players who started each level", r, std::max(1.0, players),
        [](const LevelFigures& l) { return static_cast<double>(l.players); }, "");
    html += BarChart(
        "pass-rate", "Pass rate by level", r, 100.0, [](const LevelFigures& l) { return l.passRate < 0 ? 0.0 : l.passRate * 100; }, "%");
    html +=
        "<table><thead><tr><th>level</th><th>starts</th><th>passes</th><th>fails</th><th>pass rate</th>"
        "<th>moves (median)</th><th>moves (middle half)</th><th>fewest</th><th>players</th><th>lost before the next</th>"
        "</tr></thead><tbody>";
    auto cell = [](double v, int digits) { return v < 0 ? std::string("–") : Fixed(v, digits); };
    for (const LevelFigures& l : r.levels) {
        // Testing movesLow is enough for the range, because BuildReport sets all three move
        // figures together or none.
        html += "<tr><td>" + std::to_string(l.level) + "</td><td>" + std::to_string(l.starts) + "</td><td>" + std::to_string(l.passes) +
                "</td><td>" + std::to_string(l.fails) + "</td><td>" +
                (l.passRate < 0 ? std::string("–") : Fixed(l.passRate * 100, 1) + "%") + "</td><td>" + cell(l.movesMedian, 1) +
                "</td><td>" + (l.movesLow < 0 ? std::string("–") : Fixed(l.movesLow, 1) + " – " + Fixed(l.movesHigh, 1)) + "</td><td>" +
                cell(l.fewest, 0) + "</td><td>" + std::to_string(l.players) + "</td><td>" + std::to_string(l.lost) + "</td></tr>";
    }
    return html + "</tbody></table></body></html>";
}

}  // namespace collector
