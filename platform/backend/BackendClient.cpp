/*
 * Turns typed calls into JSON posts to the back-end, and their answers into typed results or a
 * BackendError. The public methods build a body and hand it to State, where Login, Done, Write and
 * AfterWrites all lead to Call, which posts it or stores a refusal. Pump then runs the callbacks,
 * those of finished transfers before the stored refusals. A login leaves its ticket in State, so
 * it has to be answered before calls that need a ticket are sent. Writes of user data share one
 * queue with the reads that must not overtake them.
 */
#include "platform/backend/BackendClient.h"

#include "platform/backend/BackendAnswers.h"
#include "platform/http/HttpClient.h"

#include <deque>
#include <nlohmann/json.hpp>

namespace dc {

using nlohmann::json;

namespace {

// Long enough for a busy server, short enough that a lost answer still ends in an error.
constexpr long RequestTimeoutMs = 15000;

// Without a transport there is no body to read, so the error is built from the transport's own
// text; otherwise ReadError takes it from the status and the body.
BackendError ErrorOf(const HttpResponse& response) {
    if (!response.transportOk())
        return {response.status, "ConnectionError", "Cannot reach the back-end: " + response.error, ""};
    return ReadError(response.status, response.body);
}

// For a transfer that succeeded with a body that does not fit. Callers recognise it by `error`,
// since httpCode says 200.
BackendError MalformedAnswer(const std::string& what) {
    return BackendError{200, "ServiceError", "The back-end sent a malformed answer: " + what, ""};
}

} // namespace

// Callbacks stored in here capture this object by raw pointer. That works because BackendClient
// owns it for life and can be neither copied nor moved, so the address never changes.
struct BackendClient::State {
    HttpClient http;
    std::string baseUrl;
    std::string titleId;
    std::string sessionTicket;
    // Answers decided without a transfer; delivered by the next Pump so that no call answers
    // before it returns.
    std::vector<std::function<void()>> ready;
    // May be unset. A request that has to wait reports itself when it is queued and again when
    // Call takes it, so the callback must bear more than one call per request.
    std::function<void()> onCallQueued;
    // Writes of user data go out one at a time, in call order: two writes of one key (two coin
    // additions in a row) must not reach the server in the other order.
    std::deque<std::function<void()>> waitingWrites;
    // True from handing a write to Call until its answer, good or bad, has been delivered. While
    // it is false, waitingWrites is empty, except during NextWrite.
    bool writeInFlight = false;

    using OnData = std::function<void(const json&)>;

    // Sends at once when no write is under way, else stores the same call for NextWrite to repeat.
    // Of three writes in a row the first goes out and two wait; the first answer sends the second.
    // Refused writes take the same path, so three writes without a login need three Pumps to
    // answer.
    void Write(const std::string& operation, json body, OnDone onDone, OnError onError) {
        if (writeInFlight) {
            if (onCallQueued) onCallQueued();
            waitingWrites.push_back([=, this] { Write(operation, body, onDone, onError); });
            return;
        }
        writeInFlight = true;
        Call(
            operation, std::move(body), true,
            [this, onDone](const json&) {
                // The flag is still set while the caller's callback runs, so a write made inside
                // it joins the end of the queue instead of overtaking those that wait.
                onDone();
                NextWrite();
            },
            [this, onError](const BackendError& error) {
                // A failed write has to free the queue as well, or the writes behind it would
                // never be sent.
                onError(error);
                NextWrite();
            });
    }

    // A read of user data sent while writes are under way waits for them, so that it sees them.
    void AfterWrites(std::function<void()> call) {
        if (!writeInFlight) {
            call();
            return;
        }
        if (onCallQueued) onCallQueued();
        waitingWrites.push_back([this, call = std::move(call)] {
            // The read does not hold the queue: once it is handed to Call, the next entry starts
            // without waiting for its answer. Its callbacks know nothing of the queue, so
            // NextWrite has to be called here.
            call();
            NextWrite();
        });
    }

    void NextWrite() {
        // Cleared first because a stored write calls Write again, which would otherwise put it
        // back in the queue.
        writeInFlight = false;
        if (waitingWrites.empty()) return;
        // Taken out before it runs: a waiting read calls NextWrite itself, which would find the
        // same entry in front and run it again.
        auto next = std::move(waitingWrites.front());
        waitingWrites.pop_front();
        next();
    }

    // Ends in one of the two callbacks: onError for a refusal, a failed response or a body that is
    // no JSON object, onData for the rest. An onData that can still reject the content needs its
    // own copy of the caller's error callback.
    void Call(const std::string& operation, json body, bool withTicket, OnData onData, OnError onError) {
        // Refusals are announced too, since they also need a Pump to be delivered.
        if (onCallQueued) onCallQueued();
        // Tested before the ticket, so a client without an address reports "ConnectionError" even
        // when nobody is logged in.
        if (baseUrl.empty()) {
            Refuse(std::move(onError), {0, "ConnectionError", "No back-end is configured", ""});
            return;
        }
        HttpHeaders headers = {{"Content-Type", "application/json"}};
        if (withTicket) {
            if (sessionTicket.empty()) {
                Refuse(std::move(onError), {0, "NotAuthenticated", "Not logged in", ""});
                return;
            }
            headers.emplace_back("X-Authorization", sessionTicket);
        }
        // Text that is not UTF-8 (a cut name) is sent with replacement characters instead of throwing.
        std::string text = body.dump(-1, ' ', false, json::error_handler_t::replace);
        HttpRequest request =
            HttpRequest::Post(baseUrl + "/Client/" + operation, std::move(text), std::move(headers));
        request.timeoutMs = RequestTimeoutMs;
        http.Send(std::move(request),
                  [onData = std::move(onData), onError = std::move(onError)](HttpResponse response) {
                      if (!response.httpOk()) {
                          onError(ErrorOf(response));
                          return;
                      }
                      // Unreadable text gives a discarded value, which is not an object either, so
                      // one test catches it together with arrays and plain values.
                      json answer = json::parse(response.body, nullptr, false);
                      if (!answer.is_object()) {
                          onError(MalformedAnswer("not a JSON object"));
                          return;
                      }
                      onData(answer);
                  });
    }

    void Refuse(OnError onError, BackendError error) {
        ready.push_back([onError = std::move(onError), error = std::move(error)] { onError(error); });
    }

    // Serves the logins and the registration. No ticket is sent, and one already held is replaced
    // only by a well-formed answer, so a failed login leaves the earlier session in place.
    void Login(const std::string& operation, json body, OnResult<LoginResult> onResult, OnError onError) {
        body["TitleId"] = titleId;
        Call(
            operation, std::move(body), false,
            [this, onResult = std::move(onResult), onError](const json& data) {
                std::optional<LoginAnswer> login = ReadLoginAnswer(data);
                if (!login) {
                    onError(MalformedAnswer("login without account or ticket"));
                    return;
                }
                // Stored before the callback runs, so that calls made inside onResult already
                // carry the new ticket.
                sessionTicket = login->sessionTicket;
                onResult(login->result);
            },
            onError);
    }

    // For calls with a ticket whose answer holds nothing the caller needs: any JSON object counts
    // as success. These calls bypass the write queue and may overlap a write of user data.
    void Done(const std::string& operation, json body, OnDone onDone, OnError onError) {
        Call(
            operation, std::move(body), true, [onDone = std::move(onDone)](const json&) { onDone(); },
            std::move(onError));
    }
};

BackendClient::BackendClient() : state(std::make_unique<State>()) {}
// Defined here because the header only declares State, and unique_ptr needs the complete type to
// delete it.
BackendClient::~BackendClient() = default;

void BackendClient::Configure(std::string baseUrl, std::string titleId) {
    // Call adds "/Client/" itself, so a slash left at the end would be doubled. A text of slashes
    // alone becomes empty and counts as not configured.
    while (!baseUrl.empty() && baseUrl.back() == '/')
        baseUrl.pop_back();
    state->baseUrl = std::move(baseUrl);
    state->titleId = std::move(titleId);
}

void BackendClient::SetOnCallQueued(std::function<void()> callback) {
    state->onCallQueued = std::move(callback);
}

bool BackendClient::IsLoggedIn() const {
    return !state->sessionTicket.empty();
}
void BackendClient::Logout() {
    state->sessionTicket.clear();
}

void BackendClient::Pump() {
    state->http.Pump();
    std::vector<std::function<void()>> answers;
    // An answer may make a call that is refused and pushed to `ready`, which must not happen to
    // the vector being looped over. That refusal waits for the next Pump; one pushed during
    // http.Pump() above is still delivered in this one.
    answers.swap(state->ready);
    for (auto& answer : answers)
        answer();
}

size_t BackendClient::pending() const {
    // Waiting writes are not counted, but the write they wait for is, as a transfer or as a stored
    // refusal.
    return state->http.pending() + state->ready.size();
}

void BackendClient::WaitForAnswers(int timeoutMs) {
    // A stored refusal needs no network activity, so waiting for some would only delay it.
    if (state->ready.empty()) state->http.WaitForActivity(timeoutMs);
}

void BackendClient::LoginWithCustomID(const std::string& customId, bool createAccount,
                                      OnResult<LoginResult> onResult, OnError onError) {
    state->Login("LoginWithCustomID", {{"CustomId", customId}, {"CreateAccount", createAccount}},
                 std::move(onResult), std::move(onError));
}

void BackendClient::LoginWithFacebook(const std::string& accessToken, bool createAccount,
                                      OnResult<LoginResult> onResult, OnError onError) {
    state->Login("LoginWithFacebook", {{"AccessToken", accessToken}, {"CreateAccount", createAccount}},
                 std::move(onResult), std::move(onError));
}

void BackendClient::LinkFacebookAccount(const std::string& accessToken, bool forceLink, OnDone onDone,
                                        OnError onError) {
    state->Done("LinkFacebookAccount", {{"AccessToken", accessToken}, {"ForceLink", forceLink}},
                std::move(onDone), std::move(onError));
}

void BackendClient::RegisterPlayFabUser(const std::string& email, const std::string& password,
                                        OnResult<LoginResult> onResult, OnError onError) {
    state->Login("RegisterPlayFabUser",
                 {{"Email", email}, {"Password", password}, {"RequireBothUsernameAndEmail", false}},
                 std::move(onResult), std::move(onError));
}

void BackendClient::LoginWithEmailAddress(const std::string& email, const std::string& password,
                                          OnResult<LoginResult> onResult, OnError onError) {
    state->Login("LoginWithEmailAddress", {{"Email", email}, {"Password", password}}, std::move(onResult),
                 std::move(onError));
}

void BackendClient::SendAccountRecoveryEmail(const std::string& email, OnDone onDone, OnError onError) {
    // Done would demand a ticket, which a player who forgot the password cannot have. The title
    // goes into the body here because only Login adds it by itself.
    state->Call(
        "SendAccountRecoveryEmail", {{"Email", email}, {"TitleId", state->titleId}}, false,
        [onDone = std::move(onDone)](const json&) { onDone(); }, std::move(onError));
}

void BackendClient::UpdateUserTitleDisplayName(const std::string& displayName, OnDone onDone,
                                               OnError onError) {
    state->Done("UpdateUserTitleDisplayName", {{"DisplayName", displayName}}, std::move(onDone),
                std::move(onError));
}

void BackendClient::GetUserData(const std::string& playFabId, OnResult<UserDataMap> onResult,
                                OnError onError) {
    // onError is copied, not moved, because two places need it: Call for a failed request and the
    // data callback for a malformed record.
    state->AfterWrites([state = state.get(), playFabId, onResult = std::move(onResult), onError] {
        state->Call(
            "GetUserData", {{"PlayFabId", playFabId}}, true,
            [onResult, onError](const json& data) {
                if (std::optional<UserDataMap> map = ReadUserData(data))
                    onResult(*map);
                else
                    onError(MalformedAnswer("user data"));
            },
            onError);
    });
}

void BackendClient::UpdateUserData(const UserDataUpdate& update, UserDataPermission permission, OnDone onDone,
                                   OnError onError) {
    // One permission covers the whole update, so keys that differ in it need separate calls.
    state->Write(
        "UpdateUserData",
        {{"Data", update}, {"Permission", permission == UserDataPermission::Public ? "Public" : "Private"}},
        std::move(onDone), std::move(onError));
}

void BackendClient::GetFriendsList(bool includeFacebookFriends, OnResult<std::vector<FriendInfo>> onResult,
                                   OnError onError) {
    state->Call(
        "GetFriendsList", {{"IncludeFacebookFriends", includeFacebookFriends}}, true,
        [onResult = std::move(onResult), onError](const json& data) {
            if (std::optional<std::vector<FriendInfo>> friends = ReadFriends(data))
                onResult(*friends);
            else
                onError(MalformedAnswer("friends list"));
        },
        std::move(onError));
}

void BackendClient::AddFriend(const std::string& friendPlayFabId, OnDone onDone, OnError onError) {
    state->Done("AddFriend", {{"FriendPlayFabId", friendPlayFabId}}, std::move(onDone), std::move(onError));
}

void BackendClient::RemoveFriend(const std::string& friendPlayFabId, OnDone onDone, OnError onError) {
    state->Done("RemoveFriend", {{"FriendPlayFabId", friendPlayFabId}}, std::move(onDone),
                std::move(onError));
}

void BackendClient::GetPhotonAuthenticationToken(const std::string& appId, OnResult<std::string> onResult,
                                                 OnError onError) {
    state->Call(
        "GetPhotonAuthenticationToken", {{"PhotonApplicationId", appId}}, true,
        [onResult = std::move(onResult), onError](const json& data) {
            if (std::optional<std::string> token = ReadRelayToken(data))
                onResult(*token);
            else
                onError(MalformedAnswer("no relay token"));
        },
        std::move(onError));
}

} // namespace dc
