#pragma once

#include <vector>

namespace dc {

class GameObject;

// A group of scene objects set at scene level (one slot's pawns, or its pawn images to tint).
struct ObjectGroup {
    std::vector<GameObject*> objectsArray;
};

} // namespace dc
