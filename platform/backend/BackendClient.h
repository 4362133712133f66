#pragma once

#include "platform/backend/UserData.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dc {

// A refused or failed back-end call: `error` names it ("InvalidParams", "NotAuthenticated",
// "ConnectionError", ...), `errorMessage` is the human-readable text callers log or show.
struct BackendError {
    int httpCode = 0;
    std::string error;
    std::string errorMessage;
    std::string details;
};

struct LoginResult {
    std::string PlayFabId;
    bool NewlyCreated = false;
};

struct FriendInfo {
    std::string FriendPlayFabId;
    std::string TitleDisplayName;
    std::string FacebookId; // empty unless the friend came from the social network
};

// The asynchronous client of the back-end's HTTP API. Every call answers exactly once, from
// inside a later Pump (the owning world pumps it once per frame on its main thread), with
// either its result callback or its error callback; destroying the client drops the pending
// answers. A successful login keeps the session ticket in memory only; the calls after it send
// the ticket, and calls without one fail with "NotAuthenticated" without being sent.
class BackendClient {
public:
    using OnDone = std::function<void()>;
    template <class T>
    using OnResult = std::function<void(const T&)>;
    using OnError = std::function<void(const BackendError&)>;

    BackendClient();
    ~BackendClient();
    BackendClient(const BackendClient&) = delete;
    BackendClient& operator=(const BackendClient&) = delete;

    // The client of the current world, created on first use; that world's frame loop pumps it
    // while calls are pending, so answers arrive on the world's main thread.
    static BackendClient& Current();

    // Called whenever a call is queued; the owner starts pumping on it.
    void SetOnCallQueued(std::function<void()> onCallQueued);

    // The service's address ("http://127.0.0.1:PORT") and the title identifier sent with logins.
    void Configure(std::string baseUrl, std::string titleId);
    bool IsLoggedIn() const;
    // Forgets the session ticket (account switch).
    void Logout();
    // Moves the transfers on and delivers the answers that are ready.
    void Pump();
    size_t pending() const;
    // Blocks until an answer may be ready for the next Pump, at most `timeoutMs`.
    void WaitForAnswers(int timeoutMs);

    void LoginWithCustomID(const std::string& customId, bool createAccount, OnResult<LoginResult> onResult,
                           OnError onError);
    void LoginWithFacebook(const std::string& accessToken, bool createAccount, OnResult<LoginResult> onResult,
                           OnError onError);
    void LinkFacebookAccount(const std::string& accessToken, bool forceLink, OnDone onDone, OnError onError);
    // Registration logs the new account in, as the other logins do.
    void RegisterPlayFabUser(const std::string& email, const std::string& password,
                             OnResult<LoginResult> onResult, OnError onError);
    void LoginWithEmailAddress(const std::string& email, const std::string& password,
                               OnResult<LoginResult> onResult, OnError onError);
    void SendAccountRecoveryEmail(const std::string& email, OnDone onDone, OnError onError);

    void UpdateUserTitleDisplayName(const std::string& displayName, OnDone onDone, OnError onError);
    // All keys of the own record; another player's record shows its public keys only.
    void GetUserData(const std::string& playFabId, OnResult<UserDataMap> onResult, OnError onError);
    void UpdateUserData(const UserDataUpdate& update, UserDataPermission permission, OnDone onDone,
                        OnError onError);

    void GetFriendsList(bool includeFacebookFriends, OnResult<std::vector<FriendInfo>> onResult,
                        OnError onError);
    void AddFriend(const std::string& friendPlayFabId, OnDone onDone, OnError onError);
    void RemoveFriend(const std::string& friendPlayFabId, OnDone onDone, OnError onError);

    // A relay authentication token for the relay application `appId`.
    void GetPhotonAuthenticationToken(const std::string& appId, OnResult<std::string> onResult,
                                      OnError onError);

private:
    struct State;
    std::unique_ptr<State> state;
};

} // namespace dc
