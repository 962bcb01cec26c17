// collector/report.h — the publisher's figures per level, and the dashboard page that shows them.
//
// Per level: starts, passes, fails, the pass rate (passes over ends), the moves of the passes
// against the level's proved fewest (median and the middle half's spread), the players who
// started it and those of them who never started the next level. The page draws a funnel (the
// players who reached each level) and the pass rate by level as SVG made here, so it needs no
// script; /report.json holds the same figures.
#pragma once

#include <string>
#include <vector>

#include "collector/event_store.h"

namespace collector {

struct LevelFigures {
    int level = 0;
    long long starts = 0, passes = 0, fails = 0;
    double passRate = -1;  // -1: no end yet
    // The moves of the passes that reported them: median, lower and upper quartile; -1: none.
    double movesMedian = -1, movesLow = -1, movesHigh = -1;
    int fewest = -1;        // the proved fewest the passes reported (their median); -1: not known
    long long players = 0;  // installs that started the level
    long long lost = 0;     // of those, the ones that never started the next level
};

struct Report {
    long long events = 0, installs = 0, sessions = 0;
    std::vector<LevelFigures> levels;  // by level number
};

// Reads the figures from the store. Throws StoreError.
Report BuildReport(EventStore& store);
std::string ReportJson(const Report& r);
std::string ReportHtml(const Report& r);

}  // namespace collector
