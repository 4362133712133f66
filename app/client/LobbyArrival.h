#pragma once

#include "engine/core/Component.h"
#include "platform/relay/RelayTypes.h"

namespace dc {

class RelayClient;

// Lives on the relay connection's object: takes the relay client from the master server into
// its lobby, raising PlayFabManager's isInMaster and isInLobby (the menu-loading wait reads
// them), and sends the device back to "LoginSplash" when the relay connection is lost.
class LobbyArrival : public Component, public RelayCallbacks {
public:
    void Awake() override;
    void OnDestroy() override;

    void OnConnectedToMaster() override;
    void OnJoinedLobby() override;
    void OnDisconnected(RelayDisconnectCause cause, const std::string& message) override;

private:
    RelayClient* client_ = nullptr;
};

} // namespace dc
