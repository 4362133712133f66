#pragma once

#include "engine/core/Component.h"
#include "match/MyGameMode.h"

#include <array>
#include <cstdint>

namespace dc {

class Button;
class GameObject;
class Text;
class Toggle;

// The game set-up screen: the mode and the stake of a two-player, four-player or private game,
// and the start into matchmaking. The scene builder fills the references.
class GameConfigrationController : public Component {
public:
    Text* TitleText = nullptr;
    Text* bidText = nullptr;
    Button* MinusButton = nullptr;
    Button* PlusButton = nullptr;
    std::array<Toggle*, 3> Toggles{};
    GameObject* privateRoomJoin = nullptr;
    int currentBidIndex = 0;
    std::array<MyGameMode, 3> modes = {MyGameMode::Classic, MyGameMode::Quick, MyGameMode::Master};

    void OnEnable() override;
    void OnDisable() override;

    void IncreaseBid();
    void DecreaseBid();
    void UpdateBid(bool changeBidInGM);
    void ChangeGameMode(bool isActive, MyGameMode mode);
    void setCreatedProvateRoom();
    // Starts matchmaking (random types) or the private room (created here, or joined by code),
    // unless the player's coins do not cover the stake: then the not-enough-coins dialog.
    void startGame();
    void HideThisScreen();

private:
    std::array<std::uint64_t, 3> toggleListeners_{};
};

} // namespace dc
