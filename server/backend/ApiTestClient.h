#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <string>

namespace dc::server {

struct ApiAnswer {
    int status = 0;
    nlohmann::json body;

    std::string error() const { return body.value("error", ""); }
};

// A blocking client of the back-end API on 127.0.0.1, for tests and tools.
class ApiTestClient {
public:
    explicit ApiTestClient(int port) : http("127.0.0.1", port) {
        http.set_read_timeout(10);
        http.set_tcp_nodelay(true);
    }

    // POST /Client/<operation> with `body` (sent as it stands when it is a string).
    ApiAnswer Call(const std::string& operation, const nlohmann::json& body, const std::string& ticket = "") {
        httplib::Headers headers;
        if (!ticket.empty()) headers.emplace("X-Authorization", ticket);
        std::string text = body.is_string() ? body.get<std::string>() : body.dump();
        httplib::Result result =
            http.Post(("/Client/" + operation).c_str(), headers, text, "application/json");
        if (!result) return {0, nullptr};
        return {result->status, nlohmann::json::parse(result->body, nullptr, false)};
    }

    httplib::Client http;
};

} // namespace dc::server
