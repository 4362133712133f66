#pragma once

#include "engine/core/Component.h"

#include <string>

namespace dc {

class Image;
class Text;

// One back-end friend's row in the friends window; its presence shows in the status indicator.
class PlayFabFriendScript : public Component {
public:
    std::string playfabID;
    Image* statusIndicator = nullptr;
    Text* statusIndicatorText = nullptr;
};

} // namespace dc
