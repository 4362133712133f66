#pragma once

#include "server/backend/AttemptLimiter.h"
#include "server/backend/BackendOptions.h"
#include "server/backend/Sessions.h"
#include "server/backend/SocialTokenChecker.h"
#include "server/common/Database.h"

#include <exception>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

namespace dc::server {

// What the request handlers share.
struct Backend {
    // Connects to `options.redisUrl` when set; throws when it cannot.
    Backend(Database& database, BackendOptions options, SocialTokenChecker& social);

    Database& database;
    const BackendOptions options;
    SocialTokenChecker& social;
    Sessions sessions;
    // Login (and reset) attempts per client address and per account: in the cluster's Redis
    // when there is one, else in this process.
    std::unique_ptr<AttemptLimiter> addressLimiter;
    std::unique_ptr<AttemptLimiter> accountLimiter;
    std::string publicUrl;
};

// One request: its parsed body, the ticket's account (empty for logins) and the client address.
struct Call {
    nlohmann::json body;
    std::string playerId;
    std::string address;
    // Where a LaterHandler's write ends (its answer built, its request freed): the request's HTTP
    // loop, so that the storage's writer does only the database work; none: the writer itself.
    JobQueue* answersOn = nullptr;
};

int64_t NowSeconds();
int64_t NowMillis();
// "2026-12-24T01:02:03.456Z".
std::string FormatTime(int64_t unixMillis);
// Lower-case hexadecimal SHA-256, for identifiers that are credentials (guest ids, reset tokens).
std::string Sha256Hex(std::string_view text);
// A new account identifier: 16 upper-case hexadecimal characters.
std::string NewPlayerId();

using Handler = nlohmann::json (*)(Backend&, const Call&);
// The answer of a call that finishes later, given once, maybe on another thread: the body, or the
// exception that refused it.
using Answered = std::function<void(std::exception_ptr failure, nlohmann::json body)>;
// A handler whose answer waits on a write to storage: it checks the call here (and throws when it
// refuses it), then answers once the write is committed, without holding a thread meanwhile.
using LaterHandler = void (*)(Backend&, const Call&, Answered);

void LoginWithCustomID(Backend&, const Call&, Answered);
void LoginWithFacebook(Backend&, const Call&, Answered);
nlohmann::json RegisterPlayFabUser(Backend&, const Call&);
nlohmann::json LoginWithEmailAddress(Backend&, const Call&);
nlohmann::json SendAccountRecoveryEmail(Backend&, const Call&);
nlohmann::json ResetPassword(Backend&, const Call&);
nlohmann::json LinkFacebookAccount(Backend&, const Call&);
nlohmann::json UpdateUserTitleDisplayName(Backend&, const Call&);
nlohmann::json GetPhotonAuthenticationToken(Backend&, const Call&);
nlohmann::json GetUserData(Backend&, const Call&);
void UpdateUserData(Backend&, const Call&, Answered);
nlohmann::json GetFriendsList(Backend&, const Call&);
nlohmann::json AddFriend(Backend&, const Call&);
nlohmann::json RemoveFriend(Backend&, const Call&);
nlohmann::json GetServiceAddresses(Backend&, const Call&);

} // namespace dc::server
