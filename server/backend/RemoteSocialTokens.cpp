/*
 * Finds a token's owner with one blocking HTTP GET and reads the answer as JSON. A failed
 * transfer, a status other than 200 or an answer without a valid flag and a text user id yields no
 * user. Each call has its own curl handle.
 */
#include "server/backend/RemoteSocialTokens.h"

#include "server/common/Log.h"

#include <curl/curl.h>
#include <memory>
#include <nlohmann/json.hpp>

namespace dc::server {

namespace {

// May run several times per response, so it appends. Returning anything but the byte count would
// make libcurl abort the transfer.
size_t Collect(char* data, size_t size, size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

} // namespace

std::optional<std::string> RemoteSocialTokens::UserOfToken(const std::string& accessToken) {
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) return std::nullopt;
    // Escaping keeps the token within its parameter: "a&b" is sent as "a%26b".
    char* escaped = curl_easy_escape(curl.get(), accessToken.data(), int(accessToken.size()));
    const std::string url = socialUrl_ + "/debug_token?input_token=" + (escaped ? escaped : "");
    curl_free(escaped);
    std::string body;
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, 5000L);
    // Keeps libcurl from using signals for timeouts, which does not suit a process with several
    // threads.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
    long status = 0;
    if (const CURLcode result = curl_easy_perform(curl.get()); result != CURLE_OK) {
        // The token is a credential: only the failure is logged.
        LogEvent("warn", "social_check_failed", {{"reason", curl_easy_strerror(result)}});
        return std::nullopt;
    }
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    // With exceptions off, malformed JSON becomes a discarded value, which the is_object test
    // below turns away.
    const nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
    const nlohmann::json::json_pointer valid("/data/is_valid"), user("/data/user_id");
    if (status != 200 || !answer.is_object() || !answer.contains(valid) || answer[valid] != true ||
        !answer.contains(user) || !answer[user].is_string())
        return std::nullopt;
    return answer[user].get<std::string>();
}

} // namespace dc::server
