/*
 * Holds the route table of an HTTP service and carries a request from its path to a finished
 * answer. Dispatch takes the first route that fits method and path and runs its handler in place,
 * on the waiting threads, or as one that answers later. Each of these ways passes through Finish,
 * which fills in error bodies and logs, before the answer is handed over. Files under mount points
 * are looked up separately by MountedFile.
 */
#include "server/common/HttpRoutes.h"

namespace dc::server {
namespace {

// A dot counts as an operator, so "/hello" is compared as text while "/a.json" is compiled as a
// regular expression.
bool IsLiteral(const std::string& pattern) {
    return pattern.find_first_of(".*+?[](){}|^$\\") == std::string::npos;
}

// A file name from a URL: no parent steps, no hidden files, no separators other than '/'.
bool IsSafeFileName(const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos || name.find('\\') != std::string::npos)
        return false;
    size_t start = 0;
    // The bound includes the size so that a trailing slash is seen: "a/" leaves start at 2, an
    // empty segment, and is refused.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        std::string_view segment(name.data() + start, end - start);
        if (segment.empty() || segment.front() == '.') return false;
        start = end + 1;
    }
    return true;
}

} // namespace

HttpRoutes& HttpRoutes::Add(Route route, const std::string& pattern) {
    if (IsLiteral(pattern))
        route.literal = pattern;
    else
        route.regex.emplace(pattern);
    routes.push_back(std::move(route));
    return *this;
}

HttpRoutes& HttpRoutes::Get(const std::string& pattern, HttpHandler handler) {
    return Add({.method = "GET", .handler = std::move(handler)}, pattern);
}

HttpRoutes& HttpRoutes::Post(const std::string& pattern, HttpHandler handler) {
    return Add({.method = "POST", .handler = std::move(handler)}, pattern);
}

HttpRoutes& HttpRoutes::PostLater(const std::string& pattern, HttpLaterHandler handler) {
    return Add({.method = "POST", .later = std::move(handler)}, pattern);
}

HttpRoutes& HttpRoutes::PostQueued(const std::string& pattern, HttpLaterHandler handler) {
    return Add({.method = "POST", .later = std::move(handler), .queued = true}, pattern);
}

HttpRoutes& HttpRoutes::PostWaiting(const std::string& pattern, HttpHandler handler) {
    return Add({.method = "POST", .handler = std::move(handler), .waits = true}, pattern);
}

// Must pick its route by the same rule as Dispatch, the first match in order of registration, or
// requests would start early for a handler that does not keep their order.
bool HttpRoutes::IsQueued(std::string_view method, std::string_view path) const {
    for (const Route& route : routes) {
        if (route.method != method) continue;
        if (route.regex ? std::regex_match(path.begin(), path.end(), *route.regex) : route.literal == path)
            return route.queued; // the route Dispatch takes
    }
    return false;
}

HttpRoutes& HttpRoutes::set_error_handler(HttpHandler handler) {
    errorHandler = std::move(handler);
    return *this;
}

HttpRoutes& HttpRoutes::set_logger(HttpLogger logger) {
    this->logger = std::move(logger);
    return *this;
}

bool HttpRoutes::set_mount_point(const std::string& prefix, const std::string& dir) {
    if (!std::filesystem::is_directory(dir)) return false;
    // The added slash keeps "/files" from also matching "/filesystem". The canonical path is
    // absolute, so a later change of working directory does not matter.
    mounts.push_back({prefix.ends_with('/') ? prefix : prefix + "/", std::filesystem::canonical(dir)});
    return true;
}

void HttpRoutes::Dispatch(httplib::Request& request, const HttpAnswered& answered,
                          const std::function<void(std::function<void()>)>& waiting, JobQueue& here) const {
    httplib::Response response;
    for (const Route& route : routes) {
        if (route.method != request.method) continue;
        bool matches = route.regex ? std::regex_match(request.path, request.matches, *route.regex)
                                   : request.path == route.literal;
        if (!matches) continue;
        response.status = 200;
        if (route.later) {
            // The handler may return long before it answers, so the request moves to shared
            // storage that the callback keeps alive until then.
            auto kept = std::make_shared<httplib::Request>(std::move(request));
            route.later(
                *kept,
                [this, kept, answered](httplib::Response& response) {
                    Finish(*kept, response);
                    answered(response);
                },
                here);
            return;
        }
        if (route.waits) {
            auto kept = std::make_shared<httplib::Request>(std::move(request));
            // Holds the route by reference, which stays valid only because no routes are added
            // once the service runs.
            waiting([this, &route, kept, answered] {
                httplib::Response response;
                response.status = 200;
                Run(route, *kept, response);
                answered(response);
            });
            return;
        }
        Run(route, request, response);
        return answered(response);
    }
    response.status = 404; // also for a known path asked with another method
    Finish(request, response);
    answered(response);
}

void HttpRoutes::Run(const Route& route, const httplib::Request& request, httplib::Response& response) const {
    try {
        route.handler(request, response);
    } catch (const std::exception&) {
        // Starts afresh so that nothing half-written by the handler goes out; the empty body then
        // lets Finish call the error handler.
        response = httplib::Response();
        response.status = 500;
    }
    Finish(request, response);
}

void HttpRoutes::Refuse(const httplib::Request& request, httplib::Response& response, int status) const {
    response.status = status;
    Finish(request, response);
}

// The error handler comes first, so the logger sees the answer with its final body.
void HttpRoutes::Finish(const httplib::Request& request, httplib::Response& response) const {
    if (response.status >= 400 && response.body.empty() && errorHandler) errorHandler(request, response);
    if (logger) logger(request, response);
}

// The first mount whose prefix fits decides; a name missing there is not looked for in later
// mounts.
std::optional<std::filesystem::path> HttpRoutes::MountedFile(const std::string& path) const {
    for (const Mount& mount : mounts) {
        if (!path.starts_with(mount.prefix)) continue;
        std::string name = path.substr(mount.prefix.size());
        if (!IsSafeFileName(name)) return std::nullopt;
        // The name cannot start with a slash here, since its first segment would be empty. An
        // absolute name would replace the mount's directory instead of extending it.
        std::filesystem::path file = mount.dir / name;
        std::error_code error;
        if (std::filesystem::is_regular_file(file, error)) return file;
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace dc::server
