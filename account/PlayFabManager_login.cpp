/*
 * Carries the player from a login form or stored identity to a running session with relay, player
 * data and chat. Guest, social, e-mail and registration logins each set PlayFabId from the answer,
 * bring the record up to date and end in GetPhotonToken. Its answer starts the relay connection,
 * the loading of player data and the chat, in that order. Since the back-end answers later,
 * callbacks hold a weak copy of lifetime and do nothing once the manager is gone. A lost chat
 * connection is tried again after a growing delay.
 */
#include "account/ClientServices.h"
#include "account/ConnectionLostController.h"
#include "account/EmailPattern.h"
#include "account/FacebookManager.h"
#include "account/GuestIdentifier.h"
#include "account/MyPlayerData.h"
#include "account/PlayFabManager.h"
#include "account/StaticStrings.h"
#include "account/SwitchUser.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "match/GameManager.h"
#include "platform/backend/BackendClient.h"
#include "platform/credentials/CredentialStore.h"

namespace dc {

namespace {

// Names the login kind in two places: the device's preferences and the player's record on the
// back-end.
constexpr const char* kLoggedType = "LoggedType";

// A field that is absent, or was forgotten on a scene change, reads as empty text, which the
// registration check then refuses.
std::string FieldText(const InputField* field) {
    return field ? field->text() : "";
}

// An empty message leaves the text as it is, so a caller can show a label with the wording it
// already has, as the failed e-mail login does.
void Show(Text* text, bool shown, const std::string& message = {}) {
    if (!text) return;
    if (!message.empty()) text->text = message;
    text->gameObject().SetActive(shown);
}

void Hide(GameObject* object) {
    if (object) object->SetActive(false);
}

// Falls back to the short error value when the back-end sent no details, so the log line does not
// end empty.
std::string Details(const BackendError& error) {
    return error.details.empty() ? error.error : error.details;
}

void SetLoggedType(World& world, const std::string& type) {
    world.prefs().SetString(kLoggedType, type);
    world.prefs().Save();
}

// A new store object is made for each use over the same data path, so nothing may be kept in the
// object between calls.
CredentialStore Credentials(World& world) {
    return CredentialStore(world.application().persistentDataPath);
}

void UpdateDisplayName(const std::string& playFabId) {
    BackendClient::Current().UpdateUserTitleDisplayName(
        playFabId, [] { Debug::Log("Title Display name updated successfully"); },
        [](const BackendError& error) { Debug::Log("Title Display name updated error: " + error.error); });
}

} // namespace

void PlayFabManager::Awake() {
    Debug::Log("Playfab awake");
    ClientServices& services = ClientServices::Of(world());
    // The region and protocol are set on the shared services here, before a login can reach the
    // connectRelay call that uses the relay.
    services.relay.fixedRegion = "eu";
    services.relay.protocol = RelayProtocol::Udp;
    gameObject().DontDestroyOnLoad();
    // The manager outlives scene changes, so it must learn of them itself. The returned handle is
    // kept because OnDestroy has to remove this listener, which holds a bare this.
    sceneListener_ = world().scenes().sceneLoaded.AddListener([this](const std::string& scene) {
        if (scene != "LoginSplash") ForgetSceneObjects();
    });
}

// The dialogs go with "LoginSplash".
void PlayFabManager::ForgetSceneObjects() {
    // These point into a scene that is gone while the manager lives on. Null is a value that
    // FieldText, Show and Hide all accept, so a late answer from the back-end finds nothing to
    // change instead of a dead object.
    loginEmail = loginPassword = regiterEmail = registerPassword = registerNickname = resetPasswordEmail =
        nullptr;
    loginInvalidEmailorPassword = registerInvalidInput = resetPasswordInformationText = nullptr;
    loginCanvas = registerCanvas = nullptr;
}

void PlayFabManager::Start() {
    Debug::Log("Playfab start");
    ClientServices& services = ClientServices::Of(world());
    if (services.setRelayBackgroundTimeout)
        services.setRelayBackgroundTimeout(StaticStrings::photonDisconnectTimeoutLong);
    GameManager& game = GameManager::Instance();
    game.playfabManager = this;
    // If no such object exists, fbManager is not set here, which is why the login paths test it
    // before use.
    if (GameObject* facebook = GameObject::Find(FacebookManager::kElementName))
        fbManager = facebook->GetComponent<FacebookManager>();
    facebookFriendsMenu = game.facebookFriendsMenu;
    Credentials(world()).MigratePlainPreferences(world().prefs());
}

void PlayFabManager::Update() {
    // A Photon-style chat client does its sending and receiving inside Service, so it must be
    // called regularly. A pending challenge is looked at afterwards, in the same frame.
    if (chatClient) chatClient->Service();
    SendPendingChallenge();
}

void PlayFabManager::OnDestroy() {
    world().scenes().sceneLoaded.RemoveListener(sceneListener_);
    if (chatClient) chatClient->Disconnect();
    GameManager& game = GameManager::Instance();
    // Clears the shared pointer only if it still names this manager; a newer one may have
    // registered itself in Start, and its entry must stay.
    if (game.playfabManager == this) game.playfabManager = nullptr;
}

void PlayFabManager::OnPlayFabError(const std::string& message) {
    Debug::Log("Playfab Error: " + message);
}

void PlayFabManager::Login() {
    CredentialStore credentials = Credentials(world());
    // The id comes from the credential store, so the same device returns to the same guest
    // account.
    const std::string guestId = GuestIdentifier(credentials);
    std::weak_ptr<int> alive = lifetime;
    BackendClient::Current().LoginWithCustomID(
        guestId, true,
        [this, alive](const LoginResult& result) {
            if (alive.expired()) return;
            PlayFabId = result.PlayFabId;
            Debug::Log("Got PlayFabID: " + PlayFabId);
            UserDataUpdate update;
            // A new account gets the initial record and a made-up name. For an existing one the
            // update leaves the name out, so the stored name is kept, and the check writes initial
            // data only if this title never did.
            if (result.NewlyCreated) {
                Debug::Log("(new account)");
                setInitNewAccountData(false);
                std::string name = "Guest";
                // Appends six digits drawn one by one, giving a name such as "Guest407316".
                // Nothing checks whether another guest already has it.
                for (int digit = 0; digit < 6; ++digit)
                    name += static_cast<char>('0' + world().random().Range(0, 9));
                update[MyPlayerData::PlayerName] = name;
            } else {
                CheckIfFirstTitleLogin(PlayFabId, false);
                Debug::Log("(existing account)");
            }
            update[kLoggedType] = "Guest";
            UpdateDisplayName(PlayFabId);
            // Sent after the initial record was requested above, so it adds the name and login
            // kind to that record.
            LocalPlayerData().UpdateUserData(update);
            SetLoggedType(world(), "Guest");
            if (fbManager) fbManager->showLoadingCanvas();
            GetPhotonToken();
        },
        [this, alive](const BackendError& error) {
            if (alive.expired()) return;
            Debug::Log("Error logging in player with custom ID:" + error.errorMessage);
            ShowConnectionLost();
        });
}

void PlayFabManager::LoginWithFacebook() {
    // Without a token from the social network there is nothing to log in with, and the call ends
    // without a request.
    if (!fbManager || !fbManager->social.CurrentAccessToken()) return;
    // Copied, and captured by value below, so the user id written to the record belongs to the
    // token that was sent, even if the current token changes before the answer.
    const SocialAccessToken token = *fbManager->social.CurrentAccessToken();
    std::weak_ptr<int> alive = lifetime;
    BackendClient::Current().LoginWithFacebook(
        token.tokenString, true,
        [this, alive, token](const LoginResult& result) {
            if (alive.expired()) return;
            PlayFabId = result.PlayFabId;
            Debug::Log("Got PlayFabID: " + PlayFabId);
            GameManager& game = GameManager::Instance();
            if (result.NewlyCreated) {
                Debug::Log("(new account)");
                setInitNewAccountData(true);
            } else {
                CheckIfFirstTitleLogin(PlayFabId, true);
                Debug::Log("(existing account)");
            }
            UpdateDisplayName(PlayFabId);
            UserDataUpdate update = {{kLoggedType, "Facebook"}, {"FacebookID", token.userId}};
            // The common end of both branches. It captures a bare this, so it may be called only
            // after the lifetime check has passed.
            const auto finish = [this](UserDataUpdate update) {
                update["PlayerAvatarUrl"] = GameManager::Instance().avatarMyUrl;
                LocalPlayerData().UpdateUserData(update);
                GetPhotonToken();
            };
            // A new account has no stored name to respect, so the name already in GameManager is
            // written at once and the read below is skipped.
            if (result.NewlyCreated) {
                update[MyPlayerData::PlayerName] = game.nameMy;
                finish(update);
                return;
            }
            BackendClient::Current().GetUserData(
                PlayFabId,
                [alive, update, finish](const UserDataMap& data) mutable {
                    if (alive.expired()) return;
                    GameManager& game = GameManager::Instance();
                    // A stored name wins over the one from the social network and replaces it
                    // locally. Without one, the local name is stored together with the "fb"
                    // avatar. The lambda is mutable because it adds these to its own copy of the
                    // update.
                    if (auto name = data.find(MyPlayerData::PlayerName); name != data.end()) {
                        game.nameMy = name->second.Value;
                    } else {
                        update[MyPlayerData::PlayerName] = game.nameMy;
                        update[MyPlayerData::AvatarIndexKey] = "fb";
                    }
                    // The relay token is requested only from here, after the read, so the name is
                    // settled before the session goes on.
                    finish(update);
                },
                [this, alive](const BackendError& error) {
                    if (!alive.expired()) OnPlayFabError(error.errorMessage);
                });
        },
        [this, alive](const BackendError& error) {
            if (alive.expired()) return;
            Debug::Log("Error logging in player with custom ID: " + error.errorMessage + "\n" +
                       Details(error));
            ShowConnectionLost();
        });
}

// Adds the social network to the account already logged in. PlayFabId stays the same, and no new
// relay token is requested.
void PlayFabManager::LinkFacebookAccount() {
    if (!fbManager || !fbManager->social.CurrentAccessToken()) return;
    const SocialAccessToken token = *fbManager->social.CurrentAccessToken();
    std::weak_ptr<int> alive = lifetime;
    BackendClient::Current().LinkFacebookAccount(
        token.tokenString, true,
        [this, alive, token] {
            if (alive.expired()) return;
            GameManager& game = GameManager::Instance();
            MyPlayerData& record = LocalPlayerData();
            // Identity, avatar and reward go in one update. The new balance is computed from the
            // local record at the moment of the answer: with 1000 coins held, 1000 plus the link
            // reward is written.
            record.UpdateUserData(
                {{kLoggedType, "Facebook"},
                 {"FacebookID", token.userId},
                 {"PlayerAvatarUrl", game.avatarMyUrl},
                 {MyPlayerData::PlayerName, game.nameMy},
                 {MyPlayerData::AvatarIndexKey, "fb"},
                 {MyPlayerData::CoinsKey,
                  std::to_string(record.GetCoins() + StaticStrings::CoinsForLinkToFacebook)}});
            if (onAccountLinked) onAccountLinked();
            if (game.FacebookLinkButton) game.FacebookLinkButton->SetActive(false);
        },
        [this, alive](const BackendError& error) {
            if (alive.expired()) return;
            Debug::Log("Error linking facebook account: " + error.errorMessage + "\n" + Details(error));
            ShowConnectionLost();
        });
}

void PlayFabManager::StoreCredentials(const std::string& email, const std::string& password) {
    std::string error;
    // A failure to store is only logged, and the login kind is set either way, so the session
    // continues even though the credentials were not kept.
    if (!Credentials(world()).SaveEmail({email, password}, error))
        Debug::LogWarning("Cannot store the e-mail credentials: " + error);
    SetLoggedType(world(), "EmailAccount");
}

void PlayFabManager::RegisterNewAccountWithID() {
    const std::string email = FieldText(regiterEmail);
    const std::string password = FieldText(registerPassword);
    const std::string nickname = FieldText(registerNickname);
    // Hides the message of an earlier attempt before the new input is judged.
    Show(registerInvalidInput, false);
    // Checked here before any request is made. size() counts bytes: "12345" is refused and
    // "123456" passes.
    if (!IsValidRegistrationEmail(email) || password.size() < 6 || nickname.empty()) {
        Show(registerInvalidInput, true, "Invalid input specified");
        return;
    }
    std::weak_ptr<int> alive = lifetime;
    BackendClient::Current().RegisterPlayFabUser(
        email, password,
        [this, alive, email, password, nickname](const LoginResult& result) {
            if (alive.expired()) return;
            PlayFabId = result.PlayFabId;
            Debug::Log("Got PlayFabID: " + PlayFabId);
            Hide(registerCanvas);
            StoreCredentials(email, password);
            // The nickname becomes the local name before the session starts; the update below
            // stores the same name in the record.
            GameManager::Instance().nameMy = nickname;
            setInitNewAccountData(false);
            UpdateDisplayName(PlayFabId);
            // Follows the initial data, which does not include a player name, and completes it.
            LocalPlayerData().UpdateUserData(
                {{kLoggedType, "EmailAccount"}, {MyPlayerData::PlayerName, nickname}});
            if (fbManager) fbManager->showLoadingCanvas();
            GetPhotonToken();
        },
        [this, alive](const BackendError& error) {
            if (alive.expired()) return;
            // The back-end's own message is shown in the form, for example when it refuses the
            // address, and the form stays open for another try.
            Show(registerInvalidInput, true, error.errorMessage);
            Debug::Log("Error registering new account with email: " + error.errorMessage + "\n" +
                       Details(error));
        });
}

void PlayFabManager::LoginWithEmailAccount() {
    Show(loginInvalidEmailorPassword, false);
    // Stored credentials take precedence over the form; the fields are read only when none are
    // stored.
    std::optional<EmailCredentials> stored = Credentials(world()).LoadEmail();
    const std::string email = stored ? stored->email : FieldText(loginEmail);
    const std::string password = stored ? stored->password : FieldText(loginPassword);
    std::weak_ptr<int> alive = lifetime;
    BackendClient::Current().LoginWithEmailAddress(
        email, password,
        [this, alive, email, password](const LoginResult& result) {
            if (alive.expired()) return;
            PlayFabId = result.PlayFabId;
            Debug::Log("Got PlayFabID: " + PlayFabId);
            Hide(loginCanvas);
            // Runs only after the back-end accepted the pair, so a mistyped password is not
            // stored.
            StoreCredentials(email, password);
            if (result.NewlyCreated) {
                setInitNewAccountData(false);
            } else {
                CheckIfFirstTitleLogin(PlayFabId, false);
                Debug::Log("(existing account)");
            }
            BackendClient::Current().GetUserData(
                PlayFabId,
                [this, alive](const UserDataMap& data) {
                    if (alive.expired()) return;
                    GameManager& game = GameManager::Instance();
                    // The stored name replaces the local one; if the record has none, the local
                    // name is written instead, so afterwards both sides agree.
                    if (auto name = data.find(MyPlayerData::PlayerName); name != data.end())
                        game.nameMy = name->second.Value;
                    else
                        LocalPlayerData().UpdateUserData({{MyPlayerData::PlayerName, game.nameMy}});
                    if (fbManager) fbManager->showLoadingCanvas();
                    // Placed inside the read's answer so that the player's name is known before
                    // relay and chat start.
                    GetPhotonToken();
                },
                [this, alive](const BackendError& error) {
                    if (!alive.expired()) OnPlayFabError(error.errorMessage);
                });
        },
        [this, alive](const BackendError& error) {
            if (alive.expired()) return;
            // No message is passed, so the label appears with the text it already holds.
            Show(loginInvalidEmailorPassword, true);
            Debug::Log("Error logging in player with custom ID: " + error.errorMessage);
        });
}

void PlayFabManager::resetPassword() {
    // Clears the result of an earlier request. The label may be gone when the answer arrives after
    // a scene change; Show then does nothing.
    Show(resetPasswordInformationText, false);
    std::weak_ptr<int> alive = lifetime;
    BackendClient::Current().SendAccountRecoveryEmail(
        FieldText(resetPasswordEmail),
        [this, alive] {
            if (!alive.expired())
                Show(resetPasswordInformationText, true, "Email sent to your address. Check your inbox");
        },
        [this, alive](const BackendError&) {
            if (!alive.expired())
                Show(resetPasswordInformationText, true, "Account with specified email doesn't exist");
        });
}

void PlayFabManager::GetPhotonToken() {
    std::weak_ptr<int> alive = lifetime;
    BackendClient::Current().GetPhotonAuthenticationToken(
        RelayAppId(),
        [this, alive](const std::string& token) {
            if (!alive.expired()) OnPhotonAuthenticationSuccess(token);
        },
        [this, alive](const BackendError& error) {
            if (!alive.expired()) OnPlayFabError(error.errorMessage);
        });
}

void PlayFabManager::OnPhotonAuthenticationSuccess(const std::string& token) {
    ClientServices& services = ClientServices::Of(world());
    // connectRelay is optional. A refusal is logged and does not stop the data load or the chat.
    if (services.connectRelay && !services.connectRelay(PlayFabId, token))
        Debug::LogWarning("The relay client cannot connect to " + services.relay.server);
    // Must be set before connectToChat, which reads it, and it is kept because later chat
    // reconnects send the same token again.
    authToken = token;
    getPlayerDataRequest();
    connectToChat();
}

void PlayFabManager::connectToChat() {
    // An older client is disconnected before it is replaced, so that at most one connection acts
    // for this player.
    if (chatClient) chatClient->Disconnect();
    chatClient = std::make_unique<ChatClient>(*this);
    AuthenticationValues auth;
    auth.userId = PlayFabId;
    auth.AddAuthParameter("username", PlayFabId);
    auth.AddAuthParameter("Token", authToken);
    // A copy, so setting the app id does not alter the shared settings.
    ChatSettings settings = ClientServices::Of(world()).chat;
    settings.appId = StaticStrings::PhotonChatID;
    // A connection that cannot even start joins the same growing delay as one that drops later.
    if (!chatClient->Connect(settings, "1.4", auth)) ScheduleChatReconnect();
}

void PlayFabManager::OnConnected() {
    // Success starts the delays over, so the next drop is retried quickly and not after the long
    // wait reached earlier.
    chatBackoff.Reset();
    OnChatConnected();
}

// The chat service may be down for a while (a restart): every client retrying at once, without
// pause, would keep it down. Each attempt waits longer, up to half a minute.
void PlayFabManager::OnDisconnected() {
    Debug::Log("Chat disconnected - Reconnect");
    // Only scheduled, not done here: connectToChat destroys the current client, which may be the
    // very object that is making this call.
    ScheduleChatReconnect();
}

void PlayFabManager::ScheduleChatReconnect() {
    // The random share spreads the attempts, so clients dropped at the same moment do not all come
    // back together.
    const double delay = chatBackoff.NextDelay(world().random().value());
    Invoke("connectToChat", static_cast<float>(delay), [this] { connectToChat(); });
}

void PlayFabManager::switchUser() {
    SwitchUser(world(), SwitchUserKind::ConnectionLost);
}

void PlayFabManager::destroy() {
    // Removing the object leads to OnDestroy, which disconnects the chat and gives up the
    // GameManager entry.
    GameObject::Destroy(gameObject());
}

} // namespace dc
