// puzzle/ideas.h — the ideas a level asks of the player, measured on the level and its solution.
//
// Each idea is a kind of insight the slide and leave rules allow, with a test on the solved
// level that says whether the level asks for it. The tests are exact where the search can say
// so cheaply (every shortest way needs the idea) and a documented proxy where it cannot (the
// way the solver found needs it):
//   order   a block can leave only after another left (the chain of leave rounds is 2 or more);
//   lid     stones alone shut every way out of some block where it starts, so it must slide
//           (every way slides it);
//   trap    a first slide moves a block into the only way out another block had and after it
//           the level cannot be cleared within the budget;
//   aside   every shortest way has more slides than the blocks stones keep in: some slide is
//           there to open another block's way;
//   window  the way found takes a block out sideways through a gap between two stones, and
//           with the gaps it uses closed the level needs more moves (or cannot be cleared);
//   twice   the way found slides one block twice before it leaves (a proxy: another shortest
//           way might not).
// Owns nothing; depends on puzzle/solver.h.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "puzzle/level.h"
#include "puzzle/solver.h"

namespace puzzle {

// In the order the shipped levels teach them.
enum class Idea { Order, Lid, Trap, Aside, Window, Twice };
inline constexpr int kIdeaCount = 6;

struct IdeaInfo {
    Idea idea;
    std::string_view name;  // as `levels new --motif` takes it
    std::string_view hint;  // the one-line hint of the level that teaches it
};
const std::array<IdeaInfo, kIdeaCount>& Ideas();
std::optional<Idea> IdeaNamed(std::string_view name);

// A set of ideas, one bit each (bit `static_cast<int>(idea)`).
using IdeaSet = unsigned;
constexpr IdeaSet Bit(Idea i) { return 1u << static_cast<int>(i); }
// "order, lid", or "none".
std::string IdeaNames(IdeaSet ideas);

// The ideas `level` asks for. `solved` is SolveLevel's answer for it (a proved fewest, with its
// moves) and `measured` MeasureLevel's; the trap test uses the level's budget
// (`totalMoveCount`). A level that is not proved or not on the unit grid shows none.
IdeaSet IdeasOf(const LevelData& level, const SolveResult& solved, const Difficulty& measured);

// Blocks that stones alone keep from leaving where they start: every way out of the block
// meets a stone.
int BlocksKeptByStones(const LevelData& level);

}  // namespace puzzle
