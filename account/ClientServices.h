#pragma once

#include "engine/core/World.h"
#include "platform/chat/ChatClient.h"
#include "platform/relay/RelayTypes.h"

#include <functional>
#include <string>

namespace dc {

// Where this device's services are and how the login side reaches the relay connection, which
// lives above it (online/). Filled by the client entry before "LoginSplash" loads; one per world.
struct ClientServices {
    static ClientServices& Of(World& world) { return world.singleton<ClientServices>(); }

    std::string backendUrl;
    std::string makerUrl;
    std::string makerAppKey;
    std::string makerAppSecret;
    std::string socialUrl;
    RelaySettings relay;
    ChatSettings chat;
    // The install-referrer stand-in's text (empty: the store reports no referrer).
    std::string installReferrer;

    // Connects the device's relay client with the back-end's token; false when it cannot start.
    std::function<bool(const std::string& playFabId, const std::string& token)> connectRelay;
    std::function<void()> disconnectRelay;
    std::function<void(float seconds)> setRelayBackgroundTimeout;
    // Starts a random online match (the social button once a social login has completed).
    std::function<void()> joinRoomAndStartGame;
};

// The relay application the back-end issues tokens for: StaticStrings::PhotonAppID without the
// white space around it.
std::string RelayAppId();

} // namespace dc
