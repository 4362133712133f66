#pragma once

#include "server/common/Database.h"

#include <optional>
#include <string>
#include <vector>

namespace dc::server {

struct SocialAccount {
    std::string id;
    std::string name;
};

struct SocialRequest {
    std::string id;
    std::string fromId;
    std::string toId;
    std::string message;
};

// The social-network stand-in's accounts, app requests and shared links.
class SocialStore {
public:
    explicit SocialStore(Database& database);

    // The account of that name, created when it is new. Names are compared exactly.
    SocialAccount AccountNamed(const std::string& name);
    std::optional<SocialAccount> Find(const std::string& id);
    // Every account, oldest first.
    std::vector<SocialAccount> Accounts();
    // Requests from `fromId` to each of `toIds`; the identifiers of the new requests.
    std::string AddRequest(const std::string& fromId, const std::vector<std::string>& toIds,
                           const std::string& message);
    std::vector<SocialRequest> RequestsTo(const std::string& toId);
    std::string AddPost(const std::string& userId, const std::string& link);

private:
    Database& database_;
};

} // namespace dc::server
