#pragma once

#include "server/common/JobQueue.h"

#include <filesystem>
#include <functional>
#include <httplib.h>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace dc::server {

using HttpHandler = std::function<void(const httplib::Request&, httplib::Response&)>;
using HttpLogger = std::function<void(const httplib::Request&, const httplib::Response&)>;
// Takes the answer of a request, once, on any thread.
using HttpAnswered = std::function<void(httplib::Response&)>;
// A handler that answers later: it calls `answered` when it is done, on whatever thread; it does
// not throw. `here` runs jobs on the loop of the request's connection, where `answered` costs the
// least.
using HttpLaterHandler = std::function<void(const httplib::Request&, HttpAnswered answered, JobQueue& here)>;

// The routes of one HTTP service, registered the way cpp-httplib's Server takes them (a path or
// a regular expression of the whole path, and a handler of a request and its response), so a
// service reads the same whichever front serves it. Routes are added before the service starts;
// after that the table is only read, from any thread.
class HttpRoutes {
public:
    HttpRoutes& Get(const std::string& pattern, HttpHandler handler);
    HttpRoutes& Post(const std::string& pattern, HttpHandler handler);
    HttpRoutes& PostLater(const std::string& pattern, HttpLaterHandler handler);
    // A PostLater route whose handler leaves all its work to a queue that keeps the order of the
    // calls (the storage's writes): a pipelined request to it starts before the answer of the one
    // before when that one is also such a route, so that their work can go together.
    HttpRoutes& PostQueued(const std::string& pattern, HttpLaterHandler handler);
    // A Post route whose handler may wait (a password hash, another service, a write to storage):
    // it runs on the threads kept for such handlers, so that it holds up no other connection.
    HttpRoutes& PostWaiting(const std::string& pattern, HttpHandler handler);
    // Called for every answer of 400 or above that has no body yet (also the front's own
    // refusals: unknown path, body too large), so the service can give it its error format.
    HttpRoutes& set_error_handler(HttpHandler handler);
    // Sees every request and its answer.
    HttpRoutes& set_logger(HttpLogger logger);
    // GET <prefix>/<name> serves the file <dir>/<name> (ranges allowed), streamed from the file.
    bool set_mount_point(const std::string& prefix, const std::string& dir);

    // Runs the matching handler (404 when none), then the error handler and the logger, and hands
    // the answer to `answered`: at once, or later from another thread for a PostLater route and
    // for a PostWaiting one, run by `waiting` (both take `request` over). `here` is the loop
    // Dispatch runs on.
    void Dispatch(httplib::Request& request, const HttpAnswered& answered,
                  const std::function<void(std::function<void()>)>& waiting, JobQueue& here) const;
    // Gives a refusal of the front its body through the error handler, and logs it.
    void Refuse(const httplib::Request& request, httplib::Response& response, int status) const;
    // Whether a request for `path` (as sent, without its query) goes to a PostQueued route.
    bool IsQueued(std::string_view method, std::string_view path) const;
    // The file a GET of `path` names under a mount point, if it is a regular file there.
    std::optional<std::filesystem::path> MountedFile(const std::string& path) const;

private:
    struct Route {
        std::string method{};
        std::string literal{};             // the whole path, when the pattern has no operators
        std::optional<std::regex> regex{}; // else the pattern
        HttpHandler handler{};
        HttpLaterHandler later{}; // instead of `handler`
        bool queued = false;
        bool waits = false;
    };
    struct Mount {
        std::string prefix;
        std::filesystem::path dir;
    };

    HttpRoutes& Add(Route route, const std::string& pattern);
    // Runs a route's handler, then Finish.
    void Run(const Route& route, const httplib::Request& request, httplib::Response& response) const;
    void Finish(const httplib::Request& request, httplib::Response& response) const;

    std::vector<Route> routes;
    std::vector<Mount> mounts;
    HttpHandler errorHandler;
    HttpLogger logger;
};

} // namespace dc::server
