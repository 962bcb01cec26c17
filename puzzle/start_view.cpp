#include "puzzle/start_view.h"

namespace puzzle {

using engine::Quaternion;
using engine::Vector3;

std::vector<int> BlocksHiddenByStones(const LevelData& level, const CameraView& view, float turn) {
    // The level is turned back about the pivot instead of the camera forward: the camera at
    // turn 0 then sees it as the camera at `turn` sees the level.
    const Quaternion back = Quaternion::Euler(0, -turn, 0);
    std::vector<ObstacleData> stones;
    for (const ObstacleData& o : level.obstacles)
        stones.push_back({view.pivot + back * (o.position - view.pivot), o.size, (back * Quaternion::Euler(o.rotation)).eulerAngles()});
    CameraView one = view;
    one.turns = 1;
    std::vector<int> hidden;
    for (std::size_t b = 0; b < level.blocks.size(); ++b) {
        const BlockData& d = level.blocks[b];
        BoardBlock bb;
        bb.pieces = PiecesOf(d);
        bb.position = view.pivot + back * (d.position - view.pivot);
        bb.rotation = back * Quaternion::Euler(d.rotation);
        bb.euler = bb.rotation.eulerAngles();
        const Board alone({bb}, stones);
        if (!alone.Touchable(0, one)) hidden.push_back(static_cast<int>(b));
    }
    return hidden;
}

}  // namespace puzzle
