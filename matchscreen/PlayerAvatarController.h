#pragma once

#include "engine/core/Component.h"

#include <memory>
#include <vector>

namespace dc {

class AudioSource;
class GameObject;
class Image;
struct Sprite;
class Text;

// One seat panel of the match screen: the seat's name and avatar, whether it still plays or has
// finished, its crown and place picture, and the "left" look of a player who left the room.
class PlayerAvatarController : public Component {
public:
    // Marks a panel that has not finished as left: leave sound, not Active, empty name, the
    // panel body shrunk to 0.8 and the left marker shown.
    void PlayerLeftRoom();
    // Shows the picture of place `place` (1 for first).
    void ShowPosition(int place);

    Text* Name = nullptr;
    Image* Avatar = nullptr;
    bool Active = true;
    bool finished = false;
    GameObject* Crown = nullptr;
    Image* Position = nullptr;
    std::vector<std::shared_ptr<Sprite>> PositionSprites; // entry p - 1 for place p
    GameObject* MainObject = nullptr;
    GameObject* leftRoomObject = nullptr;
    AudioSource* PlayerLeftRoomAudio = nullptr;
};

} // namespace dc
