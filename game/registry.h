// game/registry.h — the game's saved progress.
//
// Registry is a static class of properties over the engine's settings store: every read is
// one read of the store and every write one write (SavePass writes several keys at once);
// nothing is cached. Booleans are stored as
// 1 and 0 and read as true when above 0. The level order is one text: each template's object
// identifier in decimal followed by a comma ("12,7,30,"); the templates it names are found among
// the ones the caller hands in. Depends on the settings store and on the level choice's
// Progress and order matching (game/level_choice.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/services/settings_store.h"
#include "game/calendar.h"
#include "game/level_choice.h"

namespace game {

class Level;

class Registry {
public:
    static const std::string levelKey;
    static const std::string bossLevelKey;
    static const std::string isBossLevelKey;
    static const std::string moneyCountKey;
    static const std::string tutorialPlayShownKey;
    static const std::string tutorialPlayShownPhaseTwoKey;
    static const std::string tutorialBossLevelShownKey;
    static const std::string isBossLevelAskedKey;
    static const std::string levelListKey;
    static const std::string levelShuffledKey;
    static const std::string bestPossibleKey;
    static const std::string levelHintsShownKey;
    static const std::string freeHintsKey;
    static const std::string starsKeyPrefix;
    static const std::string hintsBoughtKey;
    static const std::string dailyDayKey;
    static const std::string dailyMovesKey;
    static const std::string dailyStreakKey;
    // Free hints a new player starts with.
    static constexpr int kFirstFreeHints = 3;
    // The largest count of passed levels, coins or hints kept: a pass or a gain beyond it
    // keeps the largest, so the next level's number and the coins never overflow.
    static constexpr int kMaxCount = 999'999'999;
    // The range of each stored count (0 to kMaxCount): a settings file holding a count outside
    // it is damaged.
    static engine::SettingsRanges StoredRanges();

    static int LevelIndex();
    static void SetLevelIndex(int v);
    static int BossLevelIndex();
    static void SetBossLevelIndex(int v);
    static int MoneyCount();
    static void SetMoneyCount(int v);
    static bool IsBossLevel();
    static void SetIsBossLevel(bool v);
    static bool IsBossLevelAsked();
    static void SetIsBossLevelAsked(bool v);
    static bool TutorialPlayShown();
    static void SetTutorialPlayShown(bool v);
    static bool TutorialPlayShownPhaseTwo();
    static void SetTutorialPlayShownPhaseTwo(bool v);
    static bool TutorialBossLevelShown();
    static void SetTutorialBossLevelShown(bool v);
    static bool LevelShuffled();
    static void SetLevelShuffled(bool v);
    // The free hints left (kFirstFreeHints until the key is written; never below 0).
    static int FreeHints();
    static void SetFreeHints(int v);

    // Stores a pass and its pay in one write of the store: the next level (LevelIndex + 1 and
    // IsBossLevelAsked cleared, or for a boss level BossLevelIndex + 1 and IsBossLevel
    // cleared) together with MoneyCount + `pay` (each at most kMaxCount) and, when `stars` beat the level's best, the
    // new best stars of level `fileId`. Quitting at any moment keeps all or none.
    static void SavePass(bool bossLevel, int pay, int fileId = 0, int stars = 0);

    // ---- stars ----
    // The key of level `fileId`'s best stars: "StarsKey_" and the identifier in decimal.
    static std::string StarsKey(int fileId);
    // The best stars level `fileId` was ever cleared with (0: never; a damaged value reads as
    // the nearest of 0 and kMaxStars).
    static int Stars(int fileId);
    // Stores `stars` as level `fileId`'s best when they beat it (a replay); false: kept as it was.
    static bool SaveStars(int fileId, int stars);

    // ---- bought hints ----
    // Hints bought with coins so far.
    static int HintsBought();
    // Buys a hint for `price` coins: MoneyCount less the price and HintsBought + 1 in one
    // write. False, writing nothing, when the money is less than the price (money never goes
    // below 0).
    static bool BuyHint(int price);

    // ---- the daily puzzle ----
    struct Daily {
        int day = 0;     // the last day whose puzzle was cleared, as YYYYMMDD; 0: none yet
        int moves = 0;   // the fewest moves it was cleared in that day
        int streak = 0;  // days in a row, ending on `day`, whose puzzle was cleared
    };
    static Daily LoadDaily();
    // Stores a clear of day `day`'s puzzle in `moves` in one write: the same day keeps the
    // streak and the fewer moves; the day after the last one adds one to the streak; any other
    // day starts a new streak of 1. The first clear of a day also adds `pay` to MoneyCount.
    // Returns what was stored.
    static Daily SaveDailyClear(const Day& day, int moves, int pay);
    // The progress a scene start chooses its level from (the indices, the boss and shuffle
    // flags and the stored order), read in one go.
    static Progress LoadProgress();
    // Stores the order of `levels` (their object identifiers).
    static void SaveLevelList(const std::vector<Level*>& levels);
    static void SaveLevelOrder(const std::vector<std::int32_t>& order);
    // The identifiers of the stored order; pieces that are not a plain decimal (an optional
    // leading minus, no spaces) or out of the 32-bit range are skipped.
    static std::vector<std::int32_t> LoadLevelOrder();
    // Levels (by file identifier) cleared in their best possible count, kept as "id,id,".
    static bool ClearedInBestPossible(int fileId);
    static void MarkClearedInBestPossible(int fileId);
    // Levels (by file identifier) whose hint has been shown, kept as "id,id,".
    static bool LevelHintShown(int fileId);
    static void MarkLevelHintShown(int fileId);
    // The templates of `templates` in the stored order (MatchLevelOrder): identifiers that
    // match no template are skipped.
    static std::vector<Level*> LoadLevelList(const std::vector<Level*>& templates);
    // Erases every key of the settings store (the sound and vibration switches too).
    static void ClearRegistry();
};

}  // namespace game
