#include "sdk/HttpHelper.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "platform/http/HttpClient.h"

#include <memory>

namespace dc {

namespace {

// One client per world, shared so that a request guard outliving it sees it gone.
struct WorldHttpClient {
    std::shared_ptr<HttpClient> client = std::make_shared<HttpClient>();
};

// Cancels the request when the routine is stopped before the answer came.
struct PendingRequest {
    std::weak_ptr<HttpClient> client;
    HttpClient::RequestId id = 0;
    std::shared_ptr<std::optional<HttpResponse>> response = std::make_shared<std::optional<HttpResponse>>();

    ~PendingRequest() {
        if (response->has_value()) return;
        if (auto alive = client.lock()) alive->Cancel(id);
    }
};

Routine Send(HttpRequest request, bool errorStatusIsFailure, HttpHelper::Answer action) {
    std::shared_ptr<HttpClient> client = World::current()->singleton<WorldHttpClient>().client;
    PendingRequest pending;
    pending.client = client;
    pending.id = client->Send(std::move(request),
                              [response = pending.response](HttpResponse r) { *response = std::move(r); });
    // A named awaitable: g++ 12 destroys temporaries of a co_await expression twice.
    Until answered([&] {
        client->Pump();
        return pending.response->has_value();
    });
    co_await answered;
    HttpResponse& response = **pending.response;
    if (!response.transportOk()) {
        Debug::Log(response.error);
        action(std::nullopt);
    } else if (errorStatusIsFailure && !response.httpOk()) {
        Debug::Log("HTTP/1.1 " + std::to_string(response.status));
        action(std::nullopt);
    } else {
        action(std::move(response.body));
    }
}

} // namespace

Routine HttpHelper::RequestGet(std::string url, Answer action) {
    return Send(HttpRequest::Get(std::move(url)), true, std::move(action));
}

Routine HttpHelper::RequestPost(std::string url, std::string postData, Answer action) {
    return Send(
        HttpRequest::Post(std::move(url), std::move(postData), {{"Content-Type", "application/json"}}), false,
        std::move(action));
}

} // namespace dc
