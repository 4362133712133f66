#pragma once

#include "engine/core/Component.h"

#include <string>
#include <vector>

namespace dc {

// The names of the computer players. The first instance of a world becomes `Instance` and
// survives scene loads; a later one destroys its own object.
class RandomName : public Component {
public:
    // The world's instance, or nullptr before the menu made one.
    static RandomName* Instance();

    std::string nameListFile; // the name resource: one name per line, read when the component wakes
    std::vector<std::string> nameList;

    void Awake() override;
    void OnDestroy() override;

    // `count` distinct names drawn uniformly from nameList with the device's local random source;
    // empty for count <= 0, and never more names than the list holds.
    std::vector<std::string> GetNames(int count);
};

} // namespace dc
