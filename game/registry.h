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
    static const std::string freeHintsKey;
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
    // cleared) together with MoneyCount + `pay`, each at most kMaxCount. Quitting at any moment
    // keeps both or neither.
    static void SavePass(bool bossLevel, int pay);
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
    // The templates of `templates` in the stored order (MatchLevelOrder): identifiers that
    // match no template are skipped.
    static std::vector<Level*> LoadLevelList(const std::vector<Level*>& templates);
    // Erases every key of the settings store (the sound and vibration switches too).
    static void ClearRegistry();
};

}  // namespace game
