#pragma once

#include "engine/core/Component.h"

#include <memory>
#include <vector>

namespace dc {

struct Sprite;

// The avatar and emoji picture tables shared by the menu and the match scene. Its element is
// named "StaticGameVariablesContainer" and survives scene loads.
class StaticGameVariablesController final : public Component {
public:
    static constexpr const char* kElementName = "StaticGameVariablesContainer";

    void Start() override;
    void destroy();

    std::vector<std::shared_ptr<Sprite>> avatars;
    std::vector<std::shared_ptr<Sprite>> emoji; // image i belongs to pack i / emojiPerPack
    int emojiPerPack = 12;
    int packsCount = 6;
};

} // namespace dc
