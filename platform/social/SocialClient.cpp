/*
 * Talks to a social network's HTTP interface with JSON bodies. Calls to the network's own paths go
 * through Send, which adds the base address, the timeout and the token from the last successful
 * login, and turns the response into a result with an error text that is empty on success.
 * Download takes a full address and bypasses all of that except the timeout.
 */
#include "platform/social/SocialClient.h"

namespace dc {

namespace {

constexpr long kTimeoutMs = 10000;

SocialGraphResult ReadAnswer(const HttpResponse& response) {
    SocialGraphResult answer;
    if (!response.transportOk()) {
        answer.error = response.error;
        return answer;
    }
    // With exceptions turned off, bad JSON yields a discarded value, which is replaced by null
    // below.
    answer.result = nlohmann::json::parse(response.body, nullptr, false);
    if (answer.result.is_discarded()) {
        answer.result = nullptr;
        answer.error = "unreadable answer (HTTP " + std::to_string(response.status) + ")";
    } else if (!response.httpOk()) {
        // The server's own text is preferred. A 500 answer without a string under "error", or
        // whose body is not an object, gives "HTTP 500".
        const auto message = answer.result.find("error");
        answer.error = message != answer.result.end() && message->is_string()
                           ? message->get<std::string>()
                           : "HTTP " + std::to_string(response.status);
    }
    return answer;
}

} // namespace

void SocialClient::Configure(std::string baseUrl) {
    baseUrl_ = std::move(baseUrl);
    // A token belongs to the server that issued it, so a new address requires a new login.
    token_.reset();
}

void SocialClient::Send(HttpRequest request, GraphCallback callback) {
    if (baseUrl_.empty()) {
        // Without a base address the callback runs before Send returns, so callers must cope with
        // an immediate answer.
        callback({"no social network is configured", nullptr});
        return;
    }
    request.url = baseUrl_ + request.url;
    request.timeoutMs = kTimeoutMs;
    if (token_) request.headers.emplace_back("Authorization", "Bearer " + token_->tokenString);
    http_.Send(std::move(request),
               [callback = std::move(callback)](HttpResponse response) { callback(ReadAnswer(response)); });
}

void SocialClient::LogInWithReadPermissions(
    const std::string& accountName, const std::vector<std::string>& permissions,
    std::function<void(std::optional<SocialAccessToken>, std::string error)> done) {
    const nlohmann::json body = {{"name", accountName}, {"permissions", permissions}};
    // Dropped before sending, so the login carries no old token and a failed login leaves the
    // client logged out.
    token_.reset();
    Send(HttpRequest::Post("/login", body.dump(), {{"Content-Type", "application/json"}}),
         [this, done = std::move(done)](const SocialGraphResult& answer) {
             if (!answer.error.empty()) {
                 done(std::nullopt, answer.error);
                 return;
             }
             SocialAccessToken token{answer.result.value("user_id", ""),
                                     answer.result.value("access_token", "")};
             // Missing fields default to empty strings and end up here, so a token with only one
             // of its two parts is never stored.
             if (token.userId.empty() || token.tokenString.empty()) {
                 done(std::nullopt, "the social network sent no token");
                 return;
             }
             token_ = token;
             done(token, "");
         });
}

void SocialClient::ListAccounts(std::function<void(std::vector<std::string>)> done) {
    Send(HttpRequest::Get("/accounts"), [done = std::move(done)](const SocialGraphResult& answer) {
        std::vector<std::string> names;
        // Errors and answers without "data" produce an empty list, which the caller cannot tell
        // from a network with no accounts. Entries without a string name are skipped.
        if (answer.error.empty() && answer.result.contains("data"))
            for (const auto& account : answer.result["data"])
                if (account.contains("name") && account["name"].is_string()) names.push_back(account["name"]);
        done(std::move(names));
    });
}

void SocialClient::API(const std::string& query, GraphCallback callback) {
    // Both "me" and "/me" request the path "/me".
    Send(HttpRequest::Get(query.starts_with('/') ? query : "/" + query), std::move(callback));
}

void SocialClient::AppRequest(const std::string& message, const std::vector<std::string>& to,
                              GraphCallback callback) {
    const nlohmann::json body = {{"message", message}, {"to", to}};
    Send(HttpRequest::Post("/me/apprequests", body.dump(), {{"Content-Type", "application/json"}}),
         std::move(callback));
}

void SocialClient::ShareLink(const std::string& link, GraphCallback callback) {
    const nlohmann::json body = {{"link", link}};
    Send(HttpRequest::Post("/me/feed", body.dump(), {{"Content-Type", "application/json"}}),
         std::move(callback));
}

void SocialClient::Download(const std::string& url, std::function<void(std::optional<std::string>)> done) {
    // The address is used as given and no Authorization header is added, so the token does not go
    // to the host it names. A failed download yields nullopt without a reason.
    HttpRequest request = HttpRequest::Get(url);
    request.timeoutMs = kTimeoutMs;
    http_.Send(std::move(request), [done = std::move(done)](HttpResponse response) {
        done(response.httpOk() ? std::optional(std::move(response.body)) : std::nullopt);
    });
}

} // namespace dc
