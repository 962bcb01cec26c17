/*
 * Maps typed progress to keys of the engine's settings store and back, so the store is the only
 * state its methods share. LoadProgress gathers what ChooseLevel needs at scene start; SavePass,
 * SaveDailyClear and BuyHint read the current values, work out the new ones and hand them to a
 * single SetInts, so related keys change together. Lists of identifiers are kept as
 * comma-separated text, which is searched as text for the level marks and parsed back into numbers
 * for the level order.
 */
#include "game/registry.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "engine/services/settings_store.h"
#include "game/level.h"

namespace game {

using engine::Settings::GetInt;
using engine::Settings::SetInt;

// These texts are the names saved progress is found under: with one changed, what was stored under
// the old name is no longer read and its getter falls back to the default. levelShuffledKey's text
// has no "Key" at its end and must stay that way for the same reason.
const std::string Registry::levelKey = "LevelKey";
const std::string Registry::bossLevelKey = "BossLevelKey";
const std::string Registry::isBossLevelKey = "IsBossLevelKey";
const std::string Registry::moneyCountKey = "MoneyCountKey";
const std::string Registry::tutorialPlayShownKey = "TutorialPlayShownKey";
const std::string Registry::tutorialPlayShownPhaseTwoKey = "TutorialPlayShownPhaseTwoKey";
const std::string Registry::tutorialBossLevelShownKey = "TutorialBossLevelShownKey";
const std::string Registry::isBossLevelAskedKey = "IsBossLevelAskedKey";
const std::string Registry::levelListKey = "LevelListKey";
const std::string Registry::levelShuffledKey = "LevelShuffled";
const std::string Registry::bestPossibleKey = "BestPossibleKey";
const std::string Registry::levelHintsShownKey = "LevelHintsShownKey";
const std::string Registry::freeHintsKey = "FreeHintsKey";
const std::string Registry::starsKeyPrefix = "StarsKey_";
const std::string Registry::hintsBoughtKey = "HintsBoughtKey";
const std::string Registry::dailyDayKey = "DailyDayKey";
const std::string Registry::dailyMovesKey = "DailyMovesKey";
const std::string Registry::dailyStreakKey = "DailyStreakKey";

namespace {
bool GetBool(const std::string& key) { return GetInt(key, 0) > 0; }
void SetBool(const std::string& key, bool v) { SetInt(key, v ? 1 : 0); }
// `count` + `step`, kept within 0 to kMaxCount (computed wide, so it cannot overflow).
int Bounded(int count, int step) {
    // At kMaxCount a step of 1 leaves 999,999,999, and a count of 2 with a step of -5 gives 0. The
    // setters pass a step of 0 just to clamp.
    const long long sum = static_cast<long long>(count) + step;
    return static_cast<int>(std::clamp<long long>(sum, 0, Registry::kMaxCount));
}
}  // namespace

int Registry::LevelIndex() { return GetInt(levelKey, 0); }
void Registry::SetLevelIndex(int v) { SetInt(levelKey, v); }
int Registry::BossLevelIndex() { return GetInt(bossLevelKey, 0); }
void Registry::SetBossLevelIndex(int v) { SetInt(bossLevelKey, v); }
int Registry::MoneyCount() { return GetInt(moneyCountKey, 0); }
void Registry::SetMoneyCount(int v) { SetInt(moneyCountKey, Bounded(v, 0)); }
bool Registry::IsBossLevel() { return GetBool(isBossLevelKey); }
void Registry::SetIsBossLevel(bool v) { SetBool(isBossLevelKey, v); }
bool Registry::IsBossLevelAsked() { return GetBool(isBossLevelAskedKey); }
void Registry::SetIsBossLevelAsked(bool v) { SetBool(isBossLevelAskedKey, v); }
bool Registry::TutorialPlayShown() { return GetBool(tutorialPlayShownKey); }
void Registry::SetTutorialPlayShown(bool v) { SetBool(tutorialPlayShownKey, v); }
bool Registry::TutorialPlayShownPhaseTwo() { return GetBool(tutorialPlayShownPhaseTwoKey); }
void Registry::SetTutorialPlayShownPhaseTwo(bool v) { SetBool(tutorialPlayShownPhaseTwoKey, v); }
bool Registry::TutorialBossLevelShown() { return GetBool(tutorialBossLevelShownKey); }
void Registry::SetTutorialBossLevelShown(bool v) { SetBool(tutorialBossLevelShownKey, v); }
bool Registry::LevelShuffled() { return GetBool(levelShuffledKey); }
void Registry::SetLevelShuffled(bool v) { SetBool(levelShuffledKey, v); }
// The default stands in only for a key that is absent; once the hints are spent, the stored 0
// stays 0.
int Registry::FreeHints() { return std::max(GetInt(freeHintsKey, kFirstFreeHints), 0); }
void Registry::SetFreeHints(int v) { SetInt(freeHintsKey, Bounded(v, 0)); }

namespace {
// A stored list of level identifiers, "id,id,".
bool Listed(const std::string& key, int fileId) {
    // The comma put in front lets the first identifier match like the others, and the commas
    // around the searched number stop partial matches: in ",112,7," the search for ",12," fails
    // while ",7," succeeds.
    const std::string list = "," + engine::Settings::GetString(key, "");
    return list.find("," + std::to_string(fileId) + ",") != std::string::npos;
}
void AddToList(const std::string& key, int fileId) {
    // An identifier already listed is not appended again, so marking a level twice leaves the text
    // unchanged.
    if (!Listed(key, fileId)) engine::Settings::SetString(key, engine::Settings::GetString(key, "") + std::to_string(fileId) + ",");
}
}  // namespace

bool Registry::ClearedInBestPossible(int fileId) { return Listed(bestPossibleKey, fileId); }
void Registry::MarkClearedInBestPossible(int fileId) { AddToList(bestPossibleKey, fileId); }
bool Registry::LevelHintShown(int fileId) { return Listed(levelHintsShownKey, fileId); }
void Registry::MarkLevelHintShown(int fileId) { AddToList(levelHintsShownKey, fileId); }

engine::SettingsRanges Registry::StoredRanges() {
    engine::SettingsRanges ranges;
    // Stars, flags and the daily day and moves get no range here; their readers cope with odd
    // values themselves, as Stars does by clamping.
    for (const std::string* key : {&levelKey, &bossLevelKey, &moneyCountKey, &freeHintsKey, &hintsBoughtKey, &dailyStreakKey})
        ranges[*key] = {0, kMaxCount};
    return ranges;
}

void Registry::SavePass(bool bossLevel, int pay, int fileId, int stars) {
    const int money = Bounded(MoneyCount(), pay);
    std::vector<std::pair<std::string, int>> write;
    // A boss pass leaves levelKey and isBossLevelAskedKey alone: with the flag still set,
    // ChooseLevel plays the ordinary level the boss came before instead of making a boss due
    // again. With a frequency of 5 and index 4, the boss comes first, then level number 5; passing
    // that one clears the flag for the levels after it.
    if (bossLevel) write = {{bossLevelKey, Bounded(BossLevelIndex(), 1)}, {isBossLevelKey, 0}, {moneyCountKey, money}};
    else write = {{levelKey, Bounded(LevelIndex(), 1)}, {isBossLevelAskedKey, 0}, {moneyCountKey, money}};
    // Stars never reads below 0, so the default of 0 stars adds no key.
    if (stars > Stars(fileId)) write.emplace_back(StarsKey(fileId), std::min(stars, kMaxStars));
    engine::Settings::SetInts(write);
}

std::string Registry::StarsKey(int fileId) { return starsKeyPrefix + std::to_string(fileId); }

int Registry::Stars(int fileId) { return std::clamp(GetInt(StarsKey(fileId), 0), 0, kMaxStars); }

bool Registry::SaveStars(int fileId, int stars) {
    if (stars <= Stars(fileId)) return false;
    SetInt(StarsKey(fileId), std::min(stars, kMaxStars));
    return true;
}

int Registry::HintsBought() { return std::max(GetInt(hintsBoughtKey, 0), 0); }

bool Registry::BuyHint(int price) {
    const int money = MoneyCount();
    // A negative price is refused because subtracting it would add coins. Past this check the
    // price lies between 0 and the money held, so the difference needs no clamping.
    if (price < 0 || money < price) return false;
    engine::Settings::SetInts({{moneyCountKey, money - price}, {hintsBoughtKey, Bounded(HintsBought(), 1)}});
    return true;
}

Registry::Daily Registry::LoadDaily() {
    Daily d;
    // A stored number that DayOfNumber turns down counts as no day, and moves and streak then read
    // as 0 too, whatever their keys hold. With a valid day the streak is at least 1.
    d.day = DayOfNumber(GetInt(dailyDayKey, 0)) ? GetInt(dailyDayKey, 0) : 0;
    d.moves = d.day ? std::max(GetInt(dailyMovesKey, 0), 0) : 0;
    d.streak = d.day ? std::max(GetInt(dailyStreakKey, 0), 1) : 0;
    return d;
}

Registry::Daily Registry::SaveDailyClear(const Day& day, int moves, int pay) {
    // Read before the write below replaces it: the streak, the fewer moves and the pay all depend
    // on the previous record.
    const Daily last = LoadDaily();
    Daily now{DayNumber(day), moves, 1};
    const std::optional<Day> lastDay = DayOfNumber(last.day);
    const bool sameDay = lastDay && *lastDay == day;
    if (sameDay) {
        now.streak = last.streak;
        // Stored moves of 0 mean no usable count, so the new count is taken; otherwise 0 would win
        // the minimum. After 14 moves, a clear in 12 stores 12.
        now.moves = std::min(moves, last.moves > 0 ? last.moves : moves);
    } else if (lastDay && DaySerial(*lastDay) + 1 == DaySerial(day)) {
        // Serials are compared because YYYYMMDD numbers jump at a month's end: 20270131 and
        // 20270201 are neighbouring days but differ by 70. A streak of 4 becomes 5 here; without
        // this branch the 1 set above stands.
        now.streak = Bounded(last.streak, 1);
    }
    std::vector<std::pair<std::string, int>> write = {{dailyDayKey, now.day}, {dailyMovesKey, now.moves}, {dailyStreakKey, now.streak}};
    if (!sameDay) write.emplace_back(moneyCountKey, Bounded(MoneyCount(), pay));
    engine::Settings::SetInts(write);
    return now;
}

Progress Registry::LoadProgress() {
    Progress p;
    p.levelIndex = LevelIndex();
    p.bossLevelIndex = BossLevelIndex();
    p.isBossLevel = IsBossLevel();
    p.isBossLevelAsked = IsBossLevelAsked();
    p.levelShuffled = LevelShuffled();
    p.levelOrder = LoadLevelOrder();
    return p;
}

// LevelOrderOf dereferences every entry, so `levels` must hold no null.
void Registry::SaveLevelList(const std::vector<Level*>& levels) { SaveLevelOrder(LevelOrderOf(levels)); }

// An empty order stores an empty text, which loads as no identifiers, and ChooseLevel then keeps
// the order it was given.
void Registry::SaveLevelOrder(const std::vector<std::int32_t>& order) {
    std::string text;
    for (std::int32_t id : order) {
        text += std::to_string(id);
        text += ',';
    }
    engine::Settings::SetString(levelListKey, text);
}

std::vector<std::int32_t> Registry::LoadLevelOrder() {
    std::string text = engine::Settings::GetString(levelListKey, "");
    std::vector<std::int32_t> result;
    std::size_t start = 0;
    // "12,7," splits into "12", "7" and an empty last piece, which is skipped. The loop ends at
    // the piece with no comma after it, so a last number lacking its comma is still read.
    while (true) {
        std::size_t comma = text.find(',', start);
        std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        std::int32_t id = 0;
        const char* b = piece.data();
        const char* e = piece.data() + piece.size();
        // A plain decimal with an optional leading minus; anything else is skipped.
        if (!piece.empty() && !(piece[0] == '+')) {
            auto [ptr, ec] = std::from_chars(b, e, id);
            // Both tests are needed: "12x" parses as 12 but stops before the end, while 3000000000
            // is consumed whole and fails with a range error.
            if (ec == std::errc() && ptr == e) result.push_back(id);
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return result;
}

// When nothing matches, the result is empty; the fallback to the templates' own order is in
// ChooseLevel, not here.
std::vector<Level*> Registry::LoadLevelList(const std::vector<Level*>& templates) { return MatchLevelOrder(LoadLevelOrder(), templates); }

// Getters answer their defaults afterwards, so the free hints are back at kFirstFreeHints.
void Registry::ClearRegistry() { engine::Settings::DeleteAll(); }

}  // namespace game
