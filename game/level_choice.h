// game/level_choice.h — which level a scene start plays, worked out from the stored progress.
//
// ChooseLevel is a pure function of the stored Progress, the level templates and the boss
// frequency: it says which template plays, whether it is a boss level and whether the boss
// offer opens over it, and what progress to store. The ordinary levels are reshuffled at the
// start of every pass after the first (the stored index a multiple of their count, not 0, and
// not yet reshuffled for this pass); a stored order that names at least one template orders
// them; a boss level falls due before every ordinary level whose number is a multiple of the
// frequency (a frequency of 0 offers none, but for a damaged index of -1: number 0) unless one
// is already set or was offered for this level. Stored indices past the end of a list wrap; negative ones (damaged) read as 0.
// The reshuffle is the only draw, through the LevelShuffle handed in (by default the toolkit's
// shuffle over the engine's shared random source). No state. Depends on Level and the toolkit's
// list shuffle.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace game {

class Level;

// The progress that decides the level of a scene start, as stored by Registry.
struct Progress {
    int levelIndex = 0;                      // the ordinary level to play (0-based, counts every pass)
    int bossLevelIndex = 0;                  // the boss level to play next (0-based)
    bool isBossLevel = false;                // a boss level is set to play
    bool isBossLevelAsked = false;           // the boss offer was opened for the ordinary level at levelIndex
    bool levelShuffled = false;              // the ordinary levels were reshuffled for this pass
    std::vector<std::int32_t> levelOrder{};  // the stored order: template identifiers

    bool operator==(const Progress&) const = default;
};

// Reorders the ordinary templates for a new pass.
using LevelShuffle = std::function<void(std::vector<Level*>&)>;
// The toolkit's Fisher-Yates over the engine's shared random source.
void ShuffleWithSharedRandom(std::vector<Level*>& levels);

struct LevelChoice {
    Level* played = nullptr;     // the template to play; null when its list is empty
    bool bossLevel = false;      // `played` is a boss template
    bool offerOpens = false;     // the boss offer opens over it
    std::vector<Level*> levels;  // the ordinary templates in the order this scene plays them
    Progress progress;           // the progress to store
    // What changed against the stored progress, so the caller writes only that.
    bool reshuffled = false;    // a new order was drawn: store progress.levelOrder and levelShuffled
    bool bossLevelSet = false;  // a boss level fell due: store isBossLevel
};

LevelChoice ChooseLevel(const Progress& stored, const std::vector<Level*>& levels, const std::vector<Level*>& bossLevels,
                        int bossLevelFrequency, const LevelShuffle& shuffle = ShuffleWithSharedRandom);

// The templates of `templates` named by `order`, in its order: an identifier is matched against
// every template (one named twice is taken twice), one that matches none is skipped.
std::vector<Level*> MatchLevelOrder(const std::vector<std::int32_t>& order, const std::vector<Level*>& templates);
// The object identifiers of `levels`, in their order.
std::vector<std::int32_t> LevelOrderOf(const std::vector<Level*>& levels);
// The template at stored index `index`: past the end it wraps, below 0 (damaged) it is the
// first; null for an empty list.
Level* WrappedTemplate(const std::vector<Level*>& list, int index);

}  // namespace game
