/*
 * Serves the back-end's JSON calls from a static table of routes, next to the password-reset page,
 * the metrics and a health check. A request to a call runs through `Serve`, which checks the
 * ticket, parses the body, runs the handler, turns a failure into a JSON error and records the
 * time before it hands the answer on. The table's flags choose the kind of thread a call runs on.
 * The routes capture the service itself and use its `Backend` and `Metrics`, so these have to
 * outlive the HTTP front.
 */
#include "server/backend/BackendService.h"

#include "server/backend/ApiError.h"
#include "server/backend/Backend.h"
#include "server/backend/OutboxSender.h"
#include "server/backend/Request.h"
#include "server/backend/Schema.h"
#include "server/common/HttpService.h"
#include "server/common/Log.h"
#include "server/common/Metrics.h"
#include "server/common/Migrations.h"

#include <chrono>
#include <future>

namespace dc::server {
namespace {

// A table entry sets either `handler` or `later`, with the other null, and `Serve` looks at
// `later` first. `AddRoutes` tests `waits` before `queued`, so an entry with both would run on a
// waiting thread.
struct Route {
    const char* name;
    Handler handler;
    bool needsTicket;
    LaterHandler later = nullptr; // instead of `handler`
    // Leaves all its work to the storage's write queue, which keeps the order of the calls.
    bool queued = false;
    // Waits for a password hash, the social network or a write: runs on the threads kept for
    // that, never on a loop of the HTTP front, whose other connections it would hold up.
    bool waits = false;
};

// The values are positional: name, handler, ticket, later, queued, waits. The registered lambdas
// and unfinished answers keep references to these entries, which works because the table lives as
// long as the program.
constexpr Route routes[] = {
    {"LoginWithCustomID", nullptr, false, LoginWithCustomID},
    {"LoginWithFacebook", nullptr, false, LoginWithFacebook, false, true},
    {"RegisterPlayFabUser", RegisterPlayFabUser, false, nullptr, false, true},
    {"LoginWithEmailAddress", LoginWithEmailAddress, false, nullptr, false, true},
    {"SendAccountRecoveryEmail", SendAccountRecoveryEmail, false, nullptr, false, true},
    {"LinkFacebookAccount", LinkFacebookAccount, true, nullptr, false, true},
    {"UpdateUserTitleDisplayName", UpdateUserTitleDisplayName, true, nullptr, false, true},
    {"GetPhotonAuthenticationToken", GetPhotonAuthenticationToken, true},
    {"GetUserData", GetUserData, true},
    {"UpdateUserData", nullptr, true, UpdateUserData, true},
    {"GetFriendsList", GetFriendsList, true},
    {"AddFriend", AddFriend, true, nullptr, false, true},
    {"RemoveFriend", RemoveFriend, true, nullptr, false, true},
    {"GetServiceAddresses", GetServiceAddresses, false},
};

// One loop per usable CPU when no call waits on a loop; two when the storage (PostgreSQL) or the
// cluster's Redis (the login limits) answer over the network, which a loop waits for.
int FrontThreads(const BackendOptions& options, const Database& database) {
    // With 4 usable CPUs and no explicit count, SQLite without Redis gets 4 loops and PostgreSQL
    // gets 8.
    if (options.threads > 0) return options.threads;
    bool waitsOnNetwork = database.kind() != "sqlite" || !options.redisUrl.empty();
    return UsableCpuCount() * (waitsOnNetwork ? 2 : 1);
}

void SendJson(httplib::Response& response, int status, const nlohmann::json& body) {
    // Text that is not valid UTF-8 gets replacement characters; the default handling would throw
    // here, where the failure path has nobody left to turn it into an answer.
    response.status = status;
    response.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                         "application/json");
}

void SendError(httplib::Response& response, int status, const std::string& error,
               const std::string& message) {
    SendJson(response, status, {{"error", error}, {"errorMessage", message}});
}

void SendFailure(httplib::Response& response, const Route& route, std::exception_ptr failure) {
    try {
        // Rethrowing is the way to find the type behind the pointer, which must not be null. An
        // `ApiError` carries the status, name and text meant for the client; the text of another
        // exception goes to the log alone, and the client gets a fixed 500.
        std::rethrow_exception(failure);
    } catch (const ApiError& e) {
        SendError(response, e.status, e.error, e.what());
    } catch (const std::exception& e) {
        LogEvent("error", "request_failed", {{"endpoint", route.name}, {"reason", e.what()}});
        SendError(response, 500, "InternalError",
                  "The server could not complete the request. Please try again.");
    }
}

// The call a request makes, its ticket checked before the body is even parsed.
Call CallOf(Backend& backend, const Route& route, const httplib::Request& request, JobQueue* answersOn) {
    std::string playerId;
    if (route.needsTicket) {
        // A missing header and a ticket that `Use` does not accept both leave `owner` empty, so
        // they get the same 401.
        std::optional<std::string> owner;
        if (request.has_header("X-Authorization"))
            owner = backend.sessions.Use(request.get_header_value("X-Authorization"), NowSeconds());
        if (!owner) throw ApiError(401, "NotAuthenticated", "No valid session ticket: please log in again.");
        playerId = *owner;
    }
    return Call{ParseRequestBody(request.body), playerId, request.remote_addr, answersOn};
}

// Runs one API call: authentication, the handler, and every failure turned into an error answer,
// which goes to `answered` with the call's time recorded (see Call::answersOn).
void Serve(Backend& backend, Metrics& metrics, const Route& route, const httplib::Request& request,
           const HttpAnswered& answered, JobQueue* answersOn) {
    auto start = std::chrono::steady_clock::now();
    // A later answer keeps a copy of this after `Serve` has returned, so it holds the start time
    // by value and refers only to the metrics and the route, which live on. It reads the status,
    // so the response must be filled in first.
    auto finish = [&metrics, &route, start](httplib::Response& response) {
        std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        metrics.Record(route.name, response.status, elapsed.count());
    };
    httplib::Response response;
    try {
        Call call = CallOf(backend, route, request, answersOn);
        // The callback builds its own response and captures nothing of the request or of `call`,
        // which may be gone when it runs. A handler that throws before taking the call over ends
        // in the catch below and is answered there, so it must not also call the callback.
        if (route.later)
            return route.later(backend, call,
                               [&route, finish, answered](std::exception_ptr failure, nlohmann::json body) {
                                   httplib::Response response;
                                   if (failure)
                                       SendFailure(response, route, failure);
                                   else
                                       SendJson(response, 200, body);
                                   finish(response);
                                   answered(response);
                               });
        SendJson(response, 200, route.handler(backend, call));
    } catch (...) {
        SendFailure(response, route, std::current_exception());
    }
    // Recording comes first, so a client that has its answer already finds the call in the
    // metrics.
    finish(response);
    answered(response);
}

// Serve for a handler that answers at once.
void ServeNow(Backend& backend, Metrics& metrics, const Route& route, const httplib::Request& request,
              httplib::Response& response) {
    // The callback writes through a reference to the caller's response, so this suits only routes
    // whose answer is given before `Serve` returns.
    Serve(
        backend, metrics, route, request,
        [&response](httplib::Response& answer) { response = std::move(answer); }, nullptr);
}

// Names the refusals that come without a body of their own; a wrong method (405) reads like an
// unknown path.
const char* ErrorNameOf(int status) {
    switch (status) {
    case 404:
        return "NotFound";
    case 405:
        return "NotFound";
    case 413:
        return "RequestTooLarge";
    case 500:
        return "InternalError";
    default:
        return "InvalidParams";
    }
}

std::string ResetPage(const std::string& token) {
    // Keeps hexadecimal digits only, so that nothing from the query can close the `value`
    // attribute: `ab"><c` becomes `abc`. The cast is needed because `isxdigit` is undefined for
    // negative characters.
    std::string safeToken;
    for (char c : token)
        if (std::isxdigit(static_cast<unsigned char>(c))) safeToken += c;
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>Dice Court "
           "password</title></head><body>"
           "<h1>Choose a new password</h1><form method=\"post\" action=\"/Account/ResetPassword\">"
           "<input type=\"hidden\" name=\"Token\" value=\"" +
           safeToken +
           "\"><input type=\"password\" name=\"Password\" minlength=\"6\" maxlength=\"100\" required>"
           "<button type=\"submit\">Save</button></form></body></html>";
}

} // namespace

// `options` is moved into the backend, so the initialiser of `http` reads them from there; this
// relies on `backend` being declared before `http`. The schema is brought up to date before any
// route exists.
BackendService::BackendService(Database& database, BackendOptions options, SocialTokenChecker& social)
    : backend(std::make_unique<Backend>(database, std::move(options), social)),
      metrics(std::make_unique<Metrics>("dc_backend")),
      http(std::make_unique<HttpService>(
          HttpLimits{.threads = FrontThreads(backend->options, database),
                     .connectionsPerAddress = backend->options.connectionsPerAddress})) {
    ApplyMigrations(database, "backend", BackendMigrations());
    AddRoutes();
}

BackendService::~BackendService() {
    Stop();
}

void BackendService::ResetPasswordFrom(const httplib::Request& request, httplib::Response& response) {
    // Not in the table because its path is not under `/Client/`; static because `Serve` keeps a
    // reference to it. Its name is the endpoint the metrics show.
    static constexpr Route reset{"ResetPassword", ResetPassword, false};
    bool fromForm = request.has_param("Token");
    if (!fromForm) return ServeNow(*backend, *metrics, reset, request, response);
    // The form's fields become the JSON body the handler expects. The rest of the request is
    // copied along, so the client address stays that of the browser.
    httplib::Request asJson = request;
    asJson.body = nlohmann::json{{"Token", request.get_param_value("Token")},
                                 {"Password", request.get_param_value("Password")}}
                      .dump();
    ServeNow(*backend, *metrics, reset, asJson, response);
    // Only success is reworded for the browser; a refused form keeps its JSON error.
    if (response.status == 200) response.set_content("Your password has been changed.", "text/plain");
}

void BackendService::AddRoutes() {
    HttpRoutes& server = http->server();
    for (const Route& route : routes) {
        std::string path = std::string("/Client/") + route.name;
        auto serveLater = [this, &route](const httplib::Request& request, HttpAnswered answered,
                                         JobQueue& here) {
            Serve(*backend, *metrics, route, request, answered, &here);
        };
        auto serveNow = [this, &route](const httplib::Request& request, httplib::Response& response) {
            ServeNow(*backend, *metrics, route, request, response);
        };
        // The order of the tests matters: a queued route also sets `later`, and a waiting one may,
        // so the plain `later` test has to come after both.
        if (route.waits && !route.later)
            server.PostWaiting(path, serveNow);
        else if (route.waits)
            server.PostWaiting(
                path, [this, &route](const httplib::Request& request, httplib::Response& response) {
                    // Waits here for the answer, which may come from the storage's thread.
                    std::promise<httplib::Response> answer;
                    Serve(
                        *backend, *metrics, route, request,
                        [&answer](httplib::Response& response) { answer.set_value(std::move(response)); },
                        nullptr);
                    // The promise lives on this stack, so the thread has to stay until the answer
                    // is there. A handler that throws is answered by `Serve` itself, so the wait
                    // ends then too.
                    response = answer.get_future().get();
                });
        else if (route.queued)
            server.PostQueued(path, serveLater);
        else if (route.later)
            server.PostLater(path, serveLater);
        else
            server.Post(path, serveNow);
    }
    server.PostWaiting("/Account/ResetPassword",
                       [this](const httplib::Request& request, httplib::Response& response) {
                           ResetPasswordFrom(request, response);
                       });
    server.Get("/Account/ResetPassword", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content(ResetPage(request.get_param_value("token")), "text/html");
    });
    server.Get("/metrics", [this](const httplib::Request&, httplib::Response& response) {
        response.set_content(metrics->Render(), "text/plain; version=0.0.4");
    });
    server.Get("/health", [this](const httplib::Request&, httplib::Response& response) {
        try {
            // A trivial query makes the check fail with the storage, not just with the process.
            backend->database.Read([](SqlSession& sql) { sql.Query("SELECT 1"); });
            SendJson(response, 200, {{"status", "ok"}});
        } catch (const std::exception&) {
            SendError(response, 503, "StorageUnavailable", "The storage does not answer.");
        }
    });
    server.set_error_handler([this](const httplib::Request&, httplib::Response& response) {
        // Answers that already have a body were written and counted by `Serve` and pass unchanged.
        // What remains, such as an unknown path, is counted as "other" with no duration.
        if (!response.body.empty()) return;
        metrics->Record("other", response.status, 0);
        SendError(response, response.status, ErrorNameOf(response.status),
                  "The request was refused (HTTP " + std::to_string(response.status) + ").");
    });
    server.set_logger([this](const httplib::Request& request, const httplib::Response& response) {
        if (backend->options.accessLog)
            LogEvent("info", "request",
                     {{"address", request.remote_addr},
                      {"endpoint", request.path},
                      {"status", std::to_string(response.status)}});
    });
}

int BackendService::Start(const std::string& host, int port) {
    int bound = http->Start(host, port, [this](int bound) {
        backend->publicUrl = backend->options.publicUrl.empty() ? "http://127.0.0.1:" + std::to_string(bound)
                                                                : backend->options.publicUrl;
    });
    // Without a mail relay no sender exists and messages stay in the outbox. A repeated `Start`
    // keeps the sender it has; one after `Stop` makes a new one.
    if (!backend->options.smtp.url.empty() && !outbox)
        outbox = std::make_unique<OutboxSender>(backend->database, backend->options.smtp);
    return bound;
}

void BackendService::Stop() {
    // Also runs from the destructor, so it can come a second time after an explicit call;
    // resetting an empty `outbox` does nothing.
    http->Stop();
    outbox.reset();
}

} // namespace dc::server
