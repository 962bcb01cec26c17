#include "game/level_choice.h"

#include "game/level.h"
#include "toolkit/list_extensions.h"

namespace game {

void ShuffleWithSharedRandom(std::vector<Level*>& levels) { toolkit::ListExtensions::Shuffle(levels); }

std::vector<Level*> MatchLevelOrder(const std::vector<std::int32_t>& order, const std::vector<Level*>& templates) {
    std::vector<Level*> result;
    for (std::int32_t id : order)
        for (Level* l : templates)
            if (l && l->GetInstanceID() == id) result.push_back(l);
    return result;
}

std::vector<std::int32_t> LevelOrderOf(const std::vector<Level*>& levels) {
    std::vector<std::int32_t> order;
    order.reserve(levels.size());
    for (const Level* l : levels) order.push_back(l->GetInstanceID());
    return order;
}

Level* WrappedTemplate(const std::vector<Level*>& list, int index) {
    if (list.empty()) return nullptr;
    const int n = static_cast<int>(list.size());
    if (index >= n) index %= n;
    if (index < 0) index = 0;
    return list[static_cast<std::size_t>(index)];
}

LevelChoice ChooseLevel(const Progress& stored, const std::vector<Level*>& levels, const std::vector<Level*>& bossLevels,
                        int bossLevelFrequency, const LevelShuffle& shuffle) {
    LevelChoice c;
    c.progress = stored;
    c.levels = levels;

    // Reshuffle at the start of every pass after the first. A damaged negative index that is a
    // multiple of the count reshuffles too (C++'s remainder keeps the sign of the index).
    const int n = static_cast<int>(levels.size());
    const int index = stored.levelIndex;
    if (n > 0 && index % n == 0 && index != 0 && !stored.levelShuffled) {
        shuffle(c.levels);
        c.progress.levelOrder = LevelOrderOf(c.levels);
        c.progress.levelShuffled = true;
        c.reshuffled = true;
    }
    // The stored order, when it names at least one template.
    if (std::vector<Level*> ordered = MatchLevelOrder(c.progress.levelOrder, c.levels); !ordered.empty()) c.levels = std::move(ordered);

    // A boss level falls due before every ordinary level whose number is a multiple of the
    // frequency; a frequency of 0 compares the number itself with 0 (only a damaged index of -1).
    const int number = index + 1;
    const int remainder = bossLevelFrequency != 0 ? number % bossLevelFrequency : number;
    if (remainder == 0 && !stored.isBossLevel && !stored.isBossLevelAsked) {
        c.progress.isBossLevel = true;
        c.bossLevelSet = true;
    }

    c.bossLevel = c.progress.isBossLevel;
    c.played = c.bossLevel ? WrappedTemplate(bossLevels, stored.bossLevelIndex) : WrappedTemplate(c.levels, index);
    // A boss level is offered at every scene start that plays one (a restart of it too).
    if (c.bossLevel) {
        c.offerOpens = true;
        c.progress.isBossLevelAsked = true;
    }
    return c;
}

}  // namespace game
