// game/registry.h — the game's saved progress.
//
// Registry is a static class of properties over the engine's settings store: every read is
// one read of the store and every write one write (SavePass writes several keys at once);
// nothing is cached. Booleans are stored as
// 1 and 0 and read as true when above 0. The level order is one text: each template's object
// identifier in decimal followed by a comma ("12,7,30,"). Depends on the settings store and on
// GameManager::Instance() (to turn stored identifiers back into level templates).
#pragma once

#include <string>
#include <vector>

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

    // Stores a pass and its pay in one write of the store: the next level (LevelIndex + 1 and
    // IsBossLevelAsked cleared, or for a boss level BossLevelIndex + 1 and IsBossLevel
    // cleared) together with MoneyCount + `pay`. Quitting at any moment keeps both or neither.
    static void SavePass(bool bossLevel, int pay);
    // Stores the order of `levels` (their object identifiers).
    static void SaveLevelList(const std::vector<Level*>& levels);
    // Levels (by file identifier) cleared in their best possible count, kept as "id,id,".
    static bool ClearedInBestPossible(int fileId);
    static void MarkClearedInBestPossible(int fileId);
    // The templates of GameManager::Instance()->levels in the stored order; identifiers that
    // match no template are skipped.
    static std::vector<Level*> LoadLevelList();
    // Erases every key of the settings store (the sound and vibration switches too).
    static void ClearRegistry();
};

}  // namespace game
