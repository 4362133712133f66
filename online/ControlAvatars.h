#pragma once

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

#include <array>
#include <memory>
#include <string>

namespace dc {

class AudioSource;
class GameObject;

// The matchmaking screen's opponent slots, room code and buttons. Registers its object as
// GameManager::controlAvatars when it starts; the matchmaking manager calls into it while it
// exists. The scene builder fills the references.
class ControlAvatars : public Component {
public:
    static constexpr int kSlots = 3;
    static constexpr const char* kFetching = "Fetching...";

    AudioSource* playerJoin = nullptr;
    AudioSource* playerLeft = nullptr;
    GameObject* FailedToJoinRoomWindow = nullptr;
    GameObject* CancelButton = nullptr;
    GameObject* startButtonPrivate = nullptr;
    GameObject* RoomIDObject = nullptr;
    GameObject* RoomIDText = nullptr;
    std::array<GameObject*, kSlots> OppoProgressBar{};
    std::array<GameObject*, kSlots> OppoAvatar{};
    std::array<GameObject*, kSlots> OppoAvatarImage{};
    std::array<GameObject*, kSlots> InviteToJoinButtons{};
    GameObject* matchPlayersCanvas = nullptr;
    GameObject* longTimeMessage = nullptr;
    GameObject* messageBubble = nullptr;
    GameObject* cantPlayNowNotice = nullptr;
    // Guards against a second share while one is being prepared.
    bool canShareRoomCode = true;
    bool GameSceneLoaded = false;

    void Awake() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;

    void reset();
    // Shows slot `index` filled (sound, avatar, invite button hidden); the arrival itself is
    // counted by the matchmaking manager.
    void PlayerJoined(int index, const std::string& id);
    // Shows slot `index` empty again (sound, invite button for the owner); the slot itself is
    // cleared by the matchmaking manager.
    void PlayerDisconnected(int index);
    void ShowJoinFailed(const std::string& error);
    void setCancelButton();
    void updateRoomID(const std::string& id);
    void setPrivateStartUsable(bool usable);
    void ShareCode();
    void cancelMatching();
    void cancelGameInvoke();
    void cancelGame();
    void CancelWaitingForPlayer();
    // The private start button: closes the room and starts the match scene in 3 s.
    void StartGamePrivate();
    void showLongTimeMessage();
    void hideLongTimeMessage();
    void hideMessageBubble();

    // The text the share sheet gets for this code.
    std::string ShareText(const std::string& code) const;

private:
    Routine shareWhenCodeKnown();
    bool OwnsPrivateRoom() const;
};

} // namespace dc
