#pragma once

#include "engine/core/Component.h"

namespace dc {

// The long-lived connection-lost dialog (registered as GameManager.connectionLost): the login
// failure paths show it; its button quits the application.
class ConnectionLostController : public Component {
public:
    static constexpr const char* kElementName = "ConnectionLost";

    GameObject* canvas = nullptr;

    void Start() override;
    void showDialog();
    void closeApp();
    void destroy();
};

// The long-lived reconnecting window (GameManager.reconnectingWindow); no path shows it.
class ReconnectWindowController : public Component {
public:
    static constexpr const char* kElementName = "ReconnectWindow";

    GameObject* window = nullptr;

    void Start() override;
    void destroy();
};

// Shows the connection-lost dialog of the current world, if it has one.
void ShowConnectionLost();

} // namespace dc
