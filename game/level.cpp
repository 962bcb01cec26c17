/*
 * Start gathers the obstacles that LevelEnd later shrinks away, so LevelEnd called before Start
 * tweens nothing; pay and stars are plain arithmetic.
 */
#include "game/level.h"

#include "engine/tween/tween.h"

namespace game {

using engine::Ref;
using engine::Transform;

void Level::Start() {
    for (Transform* child : transform()->children())
        if (child->gameObject()->layer() == kObstacleLayer) obstacles.emplace_back(child);
}

int Level::CalculateIncome() {
    if (levelIncome == -1) levelIncome = blockCount;
    return levelIncome;
}

int StarsFor(int made, int fewest, int totalMoveCount) {
    if (fewest <= 0 || totalMoveCount == -1) return 1;
    if (made <= fewest) return kMaxStars;
    // With a fewest of 12 and a budget of 15, spare is 3: 15 moves earn 2 stars, 16 earn 1.
    const int spare = totalMoveCount - fewest;
    return made - fewest <= spare ? 2 : 1;
}

void Level::LevelEnd(float delay) {
    for (const Ref<Transform>& t : obstacles)
        if (t) engine::Tweens::Scale(t.get(), engine::Vector3::zero(), 0.25f).SetDelay(delay);
}

}  // namespace game
