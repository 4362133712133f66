/*
 * Puts the service on HTTP. One handler takes every GET and POST under /api/extApi/, shows the
 * request to the optional hook, lets the service answer it and records status and duration in the
 * metrics. The metrics page and the promotion files are served beside it without passing through
 * the service.
 */
#include "server/maker/MakerServer.h"

#include <chrono>

namespace dc::maker {

namespace {

// Returns the part after "?" still escaped, because ParseQueryFields has to split it before
// decoding. The view points into the request and must not outlive it.
std::string_view RawQuery(const httplib::Request& request) {
    std::string_view target = request.target;
    size_t question = target.find('?');
    return question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
}

} // namespace

// The service works on store_, so store_ has to be constructed before it. Only settings and
// onRequest are moved out of options, which leaves threads and filesDir readable.
MakerServer::MakerServer(server::Database& database, MakerServerOptions options)
    : store_(database), service_(store_, std::move(options.settings)), http_(options.threads),
      onRequest_(std::move(options.onRequest)) {
    server::HttpRoutes& http = http_.server();
    auto handle = [this](const httplib::Request& request, httplib::Response& response) {
        auto started = std::chrono::steady_clock::now();
        if (onRequest_) {
            onRequest_(request.method, request.path, std::string(RawQuery(request)), request.body);
        }
        MakerAnswer answer = service_.Handle(request.method, request.path, RawQuery(request), request.body,
                                             request.remote_addr);
        response.status = answer.status;
        // Refusals by the service also carry status 200 and JSON; plain text is left for unknown
        // paths.
        response.set_content(answer.body, answer.status == 200 ? "application/json" : "text/plain");
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
        // Unknown paths share one label, so probing cannot grow the metrics without bound.
        metrics_.Record(answer.status == 404 ? "other" : request.path, answer.status, took.count());
    };
    http.Get("/api/extApi/.*", handle);
    http.Post("/api/extApi/.*", handle);
    http.Get("/metrics", [this](const httplib::Request&, httplib::Response& response) {
        response.set_content(metrics_.Render(), "text/plain; version=0.0.4");
    });
    if (!options.filesDir.empty()) {
        // Created first, so the folder exists by the time it is mounted.
        std::filesystem::create_directories(options.filesDir);
        http.set_mount_point("/files", options.filesDir.string());
    }
}

// Stops the front before any member is destroyed: onRequest_ goes before http_, and the handlers
// use it.
MakerServer::~MakerServer() {
    Stop();
}

int MakerServer::Start(const std::string& host, int port) {
    return http_.Start(host, port);
}

void MakerServer::Stop() {
    http_.Stop();
}

} // namespace dc::maker
