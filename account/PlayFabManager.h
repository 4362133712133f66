#pragma once

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "platform/chat/ChatClient.h"
#include "platform/chat/ReconnectBackoff.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dc {

class FacebookManager;
class GameObject;
class InputField;
class Text;

// The long-lived back-end manager (object "PlayFabManager", survives scene loads). Its members
// are defined in one source file per concern: PlayFabManager_data.cpp (player data), and the
// login and friends files of their subsystems. Its relay side is its own component,
// online/MatchmakingManager.
class PlayFabManager : public Component, public ChatClientListener {
public:
    static constexpr const char* kElementName = "PlayFabManager";

    // The local back-end account identifier (set by the login flows).
    std::string PlayFabId;
    // The relay authentication token issued by the back-end.
    std::string authToken;
    // Relay state, set by the relay side (online/MatchmakingManager); the menu-loading wait reads them.
    bool isInMaster = false;
    bool isInLobby = false;

    // Login side (PlayFabManager_login.cpp).
    std::unique_ptr<ChatClient> chatClient;
    FacebookManager* fbManager = nullptr;
    GameObject* facebookFriendsMenu = nullptr;
    // The e-mail dialogs, wired by the scene.
    InputField* loginEmail = nullptr;
    InputField* loginPassword = nullptr;
    Text* loginInvalidEmailorPassword = nullptr;
    GameObject* loginCanvas = nullptr;
    InputField* regiterEmail = nullptr;
    InputField* registerPassword = nullptr;
    InputField* registerNickname = nullptr;
    Text* registerInvalidInput = nullptr;
    GameObject* registerCanvas = nullptr;
    InputField* resetPasswordEmail = nullptr;
    Text* resetPasswordInformationText = nullptr;
    // The menu shows the linked account's avatar and name (its avatar image and name text).
    std::function<void()> onAccountLinked;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Guest login with the device's identifier (created on first use).
    void Login();
    void LoginWithFacebook();
    void LinkFacebookAccount();
    void RegisterNewAccountWithID();
    // Stored credentials win over the dialog's fields.
    void LoginWithEmailAccount();
    void resetPassword();
    void GetPhotonToken();
    void OnPhotonAuthenticationSuccess(const std::string& token);
    void connectToChat();
    // The relay connection was lost: back to "LoginSplash", where the same guest logs in again.
    void switchUser();
    void destroy();
    void OnPlayFabError(const std::string& message);

    void OnConnected() override;
    void OnDisconnected() override;

    // Chat-listener side (PlayFabManager_friends.cpp).
    // Subscribes to the invitations channel; being subscribed sets the status online.
    void OnChatConnected();
    void OnSubscribed(const std::vector<std::string>& channels, const std::vector<bool>& results) override;
    // Invitations to a private room; the service echoes our own messages, which are skipped.
    void OnPrivateMessage(const std::string& sender, const std::string& message,
                          const std::string& channelName) override;
    void OnStatusUpdate(const std::string& user, int status, bool gotMessage,
                        const std::string& message) override;
    // Sends "INVITE_TO_PLAY_PRIVATE;" + our name + ";" + tail (stake ";" room) to the friend.
    void challengeFriend(const std::string& friendId, const std::string& tail);
    // The challenge goes out (stake ";" room) once GameManager.privateRoomID names the new room.
    void challengeFriendOnceRoomOpens(const std::string& friendId);
    // Loads the friends list into the friends window and tracks the friends' presence.
    void GetPlayfabFriends();
    // For a player logged in through the social network, the network's invitable friends go to
    // the friends window after the back-end friends.
    void GetInvitableFriends();

    // Plays the coin fly effect with that many coins; empty until the effect exists.
    std::function<void(int coins)> coinFlyEffect;

    // Player data (PlayFabManager_data.cpp).
    // Loads the local record into GameManager, then loads "MenuScene" once the relay client is
    // in its lobby.
    void getPlayerDataRequest();
    void setInitNewAccountData(bool fb);
    // Writes the initial record only if the account has none for this title.
    void CheckIfFirstTitleLogin(const std::string& playFabId, bool fb);
    // Adds count coins to the local record (negative for a deduction; callers check the balance).
    void addCoinsRequest(int count);
    void updateBoughtChats(int index);
    void UpdateBoughtEmojis(int index);

    // Computer-player sequences "bt" (PlayFabManager_bots.cpp).
    std::string generateBotMoves();
    void extractBotMoves(const std::string& bt);

private:
    Routine waitForLobbyThenLoadMenu();

    void ScheduleChatReconnect();
    void SendPendingChallenge();
    void ForgetSceneObjects();
    void StoreCredentials(const std::string& email, const std::string& password);

    Coroutine menuLoadingWait;
    ReconnectBackoff chatBackoff;
    std::string pendingChallenge;
    std::uint64_t sceneListener_ = 0;
    // Back-end answers check it, so none runs on a destroyed manager.
    std::shared_ptr<int> lifetime = std::make_shared<int>();
};

} // namespace dc
