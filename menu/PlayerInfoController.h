#pragma once

#include "engine/core/Component.h"

#include <memory>
#include <string>

namespace dc {

class GameObject;
class Image;
class MyPlayerData;
struct Sprite;
class Text;

// The player-information window with a player's statistics (opened from the menu for the local
// player and from the match screen for a seat).
class PlayerInfoController : public Component {
public:
    // Hides the four-player wins when that mode is switched off; remembers the avatar image's
    // sprite as the default avatar.
    void Start() override;

    // Index 0 is the local player; any other index a seat of the current match.
    void ShowPlayerInfo(int index);
    // A seat of the match screen.
    void ShowPlayerInfo(std::shared_ptr<Sprite> avatar, const std::string& name,
                        const std::shared_ptr<MyPlayerData>& data);
    void FillData(std::shared_ptr<Sprite> avatar, const std::string& name,
                  const std::shared_ptr<MyPlayerData>& data);

    // "43%" for 3 won of 7 played: won / played x 100 rounded half to even; "0%" when either is 0.
    static std::string WinRate(int won, int played);

    GameObject* window = nullptr;
    Image* avatar = nullptr;
    Text* playerName = nullptr;
    Text* TotalEarningsValue = nullptr;
    Text* CurrentMoneyValue = nullptr;
    Text* GamesWonValue = nullptr;
    Text* WinRateValue = nullptr;
    Text* TwoPlayerWinsValue = nullptr;
    Text* FourPlayerWinsValue = nullptr;
    Text* FourPlayerWinsText = nullptr;
    Text* GamesPlayedValue = nullptr;
    GameObject* addFriendButton = nullptr;
    GameObject* editProfileButton = nullptr;
    int index = 0;
    std::shared_ptr<Sprite> defaultAvatar;
};

} // namespace dc
