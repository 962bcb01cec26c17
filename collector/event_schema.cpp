/*
 * Reads a batch of analytics events, one JSON object per line, and accepts it whole or not at all.
 * ParseBatch splits the body and hands each line to ParseLine, which fetches most fields through
 * Text and Whole and then checks the rules between fields. Failures travel up as false plus a
 * message, written as `return why = ..., false`: the comma operator assigns the text first, then
 * yields false.
 */
#include "collector/event_schema.h"

#include <cmath>
#include <algorithm>
#include <map>
#include <regex>
#include <set>

#include <nlohmann/json.hpp>

namespace collector {

namespace {

using nlohmann::json;

// Compiled patterns are cached per thread under the pointer, not the text, so `pattern` must be a
// string literal or other storage that lives on unchanged. regex_match tests the whole string, so
// patterns need no anchors.
bool Matches(const std::string& s, const char* pattern) {
    static thread_local std::map<const char*, std::regex> compiled;
    auto it = compiled.find(pattern);
    if (it == compiled.end()) it = compiled.emplace(pattern, std::regex(pattern, std::regex::ECMAScript)).first;
    return std::regex_match(s, it->second);
}

// The text under `key`, matching `pattern`; false with `why` set otherwise.
bool Text(const json& j, const char* key, const char* pattern, std::string& out, std::string& why) {
    // `out` is written before the pattern is tested, so after a false return it may hold refused
    // text.
    auto it = j.find(key);
    if (it == j.end()) return why = std::string("\"") + key + "\" is missing", false;
    if (!it->is_string()) return why = std::string("\"") + key + "\" must be a string", false;
    out = it->get<std::string>();
    if (!Matches(out, pattern)) return why = std::string("\"") + key + "\" is not in the expected form", false;
    return true;
}

// The whole number under `key`, from lo to hi.
bool Whole(const json& j, const char* key, int lo, int hi, int& out, std::string& why) {
    auto it = j.find(key);
    if (it == j.end()) return why = std::string("\"") + key + "\" is missing", false;
    if (!it->is_number_integer()) return why = std::string("\"") + key + "\" must be a whole number", false;
    // Capped before the cast, because a huge unsigned value would wrap: 18446744073709551615 would
    // become -1, but is cut to 2^62 and so fails the upper bound.
    long long v = it->is_number_unsigned() ? static_cast<long long>(std::min<unsigned long long>(it->get<unsigned long long>(), 1ull << 62))
                                           : it->get<long long>();
    if (v < lo || v > hi)
        return why = std::string("\"") + key + "\" must be from " + std::to_string(lo) + " to " + std::to_string(hi), false;
    out = static_cast<int>(v);
    return true;
}

bool ParseLine(std::string_view line, Event& e, std::string& why) {
    // With exceptions turned off, a syntax error comes back as a discarded value.
    json j = json::parse(line, nullptr, false);
    if (j.is_discarded()) return why = "not JSON", false;
    if (!j.is_object()) return why = "not a JSON object", false;
    static const std::set<std::string> known = {"build", "call", "fewest",  "id", "install", "level",
                                                "moves", "name", "session", "t",  "time"};
    for (auto it = j.begin(); it != j.end(); ++it)
        if (!known.count(it.key())) return why = "unknown key \"" + it.key().substr(0, 40) + "\"", false;
    // Only a string that matches no call gets the reworded message; a missing or non-string "call"
    // keeps the one from Text.
    if (!Text(j, "call", "level_started|level_completed|level_failed|event", e.call, why)) {
        if (j.contains("call") && j["call"].is_string()) why = "\"call\" is not a known call";
        return false;
    }
    // The chain stops at the first failure, so `why` names the first bad field in this order.
    if (!Text(j, "session", "[0-9a-f]{16}", e.session, why) || !Text(j, "id", "[0-9a-f]{16}-[1-9][0-9]{0,11}", e.id, why) ||
        !Text(j, "install", "[0-9a-f]{32}", e.install, why) || !Text(j, "build", "[0-9A-Za-z.-]{1,40}", e.build, why) ||
        !Text(j, "time", "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}Z", e.time, why) ||
        !Whole(j, "level", 1, kMaxLevel, e.level, why))
        return false;
    // The pattern has fixed the session at 16 characters, so "0123456789abcdef-7" belongs only to
    // session "0123456789abcdef".
    if (e.id.compare(0, 16, e.session) != 0) return why = "\"id\" does not belong to \"session\"", false;
    auto t = j.find("t");
    if (t == j.end()) return why = "\"t\" is missing", false;
    if (!t->is_number()) return why = "\"t\" must be a number", false;
    e.t = t->get<double>();
    if (!std::isfinite(e.t) || e.t < 0 || e.t > 1e9) return why = "\"t\" must be from 0 to 1e9 seconds", false;
    const bool isEvent = e.call == "event", ends = e.call == "level_completed" || e.call == "level_failed";
    // Unequal in both wrong cases: an event without a name, and another call with one.
    if (isEvent != j.contains("name")) return why = isEvent ? "\"name\" is missing" : "\"name\" belongs to events only", false;
    if (isEvent && !Text(j, "name", "[A-Za-z0-9_.:-]{1,64}", e.name, why)) return false;
    // Both counts are optional; an absent one leaves its field in `e` untouched.
    for (auto [key, field] : {std::pair{"moves", &e.moves}, std::pair{"fewest", &e.fewest}}) {
        if (!j.contains(key)) continue;
        if (!ends) return why = std::string("\"") + key + "\" belongs to a level's end only", false;
        if (!Whole(j, key, 0, kMaxMoves, *field, why)) return false;
    }
    return true;
}

}  // namespace

// `events` is empty after every false return, so a caller never sees part of a batch; `reason` is
// set only on failure.
bool ParseBatch(std::string_view body, std::vector<Event>& events, std::string& reason) {
    events.clear();
    if (body.size() > kMaxBatchBytes) return reason = "the batch is larger than " + std::to_string(kMaxBatchBytes) + " bytes", false;
    std::size_t start = 0, number = 0;
    while (start < body.size()) {
        std::size_t nl = body.find('\n', start);
        std::string_view line = body.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        start = nl == std::string_view::npos ? body.size() : nl + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        Event e;
        std::string why;
        if (!ParseLine(line, e, why)) {
            reason = "line " + std::to_string(number) + ": " + why;
            events.clear();
            return false;
        }
        events.push_back(std::move(e));
    }
    // Reached by an empty body or one of blank lines only.
    if (events.empty()) return reason = "the batch holds no events", false;
    return true;
}

}  // namespace collector
