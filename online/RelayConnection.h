#pragma once

#include "engine/core/Component.h"
#include "platform/relay/RelayClient.h"

#include <memory>
#include <string>

namespace dc {

class RelayMatchRoom;

// The device's relay connection (object "RelayConnection", kept across scene loads): the relay
// client, pumped once per frame; the room as the match sees it, installed as
// GameManager::matchRelay and as the world's MatchRoom; and, on the same object, the
// matchmaking manager (PlayFabManager's relay side), which hears every relay callback and room
// event for the whole run, so that none is lost while a scene loads.
class RelayConnection : public Component, public RelayCallbacks {
public:
    static constexpr const char* kElementName = "RelayConnection";

    // The connection of the current world, created on first use.
    static RelayConnection& Instance();

    void Awake() override;
    void Update() override;
    // What the frame queued leaves at its end, not at the next frame's Update: a frame loop
    // that sleeps while nothing is due may not run one for a while.
    void LateUpdate() override;
    void OnDestroy() override;
    // The connection survives a pause for the client's background timeout.
    void OnApplicationPause(bool paused) override;

    // Connects with the back-end's relay token: user id and nickname are the back-end id, the
    // application version is kGameVersion. False when the client is already connected or the address
    // cannot be used.
    bool Connect(const RelaySettings& settings, const std::string& playFabId, const std::string& token);

    void OnOperationRefused(int code, const std::string& message) override;
    // Another player left: the match screen, while there is one, takes the seat out of play.
    void OnPlayerLeftRoom(const RelayPlayer& player) override;

    RelayClient client;
    std::shared_ptr<RelayMatchRoom> room;
};

} // namespace dc
