/*
 * Turns one POST to the back-end into the addresses and maker keys that ClientServices carries. It
 * pumps an HttpClient of its own until the reply arrives, so no frame loop has to be running.
 */
#include "app/client/ServiceDirectory.h"

#include "account/ClientServices.h"
#include "platform/http/HttpClient.h"

#include <chrono>
#include <nlohmann/json.hpp>

namespace dc {

namespace {

// "http://host:port" -> "host" (an IPv6 literal keeps no brackets).
std::string HostOf(const std::string& url) {
    std::string rest = url.substr(url.find("://") == std::string::npos ? 0 : url.find("://") + 3);
    rest = rest.substr(0, rest.find('/'));
    // Brackets come first, since an IPv6 address has colons of its own: "[::1]:8080" gives "::1".
    if (rest.starts_with('[')) return rest.substr(1, rest.find(']') - 1);
    return rest.substr(0, rest.rfind(':'));
}

std::string UrlHost(const std::string& host) {
    // A colon marks an IPv6 literal, which needs its brackets back before a port can follow.
    return host.find(':') == std::string::npos ? host : "[" + host + "]";
}

} // namespace

bool FetchServiceDirectory(const std::string& backendUrl, ClientServices& services, std::string& error) {
    HttpClient http;
    HttpRequest request = HttpRequest::Post(backendUrl + "/Client/GetServiceAddresses", "{}",
                                            {{"Content-Type", "application/json"}});
    request.timeoutMs = 10000;
    std::optional<HttpResponse> answer;
    // The callback writes to a local by reference, which holds because the loop below does not
    // leave before the answer is set.
    http.Send(std::move(request), [&answer](HttpResponse response) { answer = std::move(response); });
    while (!answer) {
        http.WaitForActivity(100);
        http.Pump();
    }
    if (!answer->httpOk()) {
        error = answer->transportOk() ? "the back-end answered HTTP " + std::to_string(answer->status)
                                      : answer->error;
        return false;
    }
    // With exceptions off, malformed JSON gives a discarded value; reading "host" from it then
    // throws inside the try, so it ends like a missing key.
    const nlohmann::json body = nlohmann::json::parse(answer->body, nullptr, false);
    try {
        // Services without a host of their own are on the back-end's host.
        const std::string host = body.value("host", "").empty() ? HostOf(backendUrl) : body.value("host", "");
        const auto port = [&](const char* service) { return body.at(service).get<int>(); };
        // Fields are filled one after another, so after a failure some may already be set; use
        // them only when true is returned.
        services.backendUrl = backendUrl;
        services.relay.server = services.chat.server = host;
        services.relay.port = static_cast<uint16_t>(port("relay"));
        services.chat.port = static_cast<uint16_t>(port("chat"));
        services.makerUrl = "http://" + UrlHost(host) + ":" + std::to_string(port("maker"));
        services.socialUrl = "http://" + UrlHost(host) + ":" + std::to_string(port("social"));
        services.makerAppKey = body.at("makerAppKey").get<std::string>();
        services.makerAppSecret = body.at("makerAppSecret").get<std::string>();
    } catch (const nlohmann::json::exception&) {
        error = "the back-end's service addresses are incomplete";
        return false;
    }
    return true;
}

} // namespace dc
