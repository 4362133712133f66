#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dc {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method = "GET"; // "GET" or "POST"
    std::string url;
    HttpHeaders headers;
    std::string body;                  // sent as it is with POST
    std::optional<int64_t> rangeStart; // asks for "bytes=N-"
    long timeoutMs = 0;                // 0: no time-out

    static HttpRequest Get(std::string url) {
        HttpRequest request;
        request.url = std::move(url);
        return request;
    }
    static HttpRequest Post(std::string url, std::string body, HttpHeaders headers = {}) {
        HttpRequest request;
        request.method = "POST";
        request.url = std::move(url);
        request.body = std::move(body);
        request.headers = std::move(headers);
        return request;
    }
};

struct HttpResponse {
    int status = 0; // HTTP status; 0 when no response arrived
    std::string body;
    HttpHeaders headers; // names as the server sent them
    std::string error;   // transport error text (also for a body cut short); empty on success

    bool transportOk() const { return error.empty(); }
    bool httpOk() const { return transportOk() && status >= 200 && status < 300; }
    // Value of the first header with this name, compared without case; empty when absent.
    std::string header(std::string_view name) const;
};

// Asynchronous HTTP client on libcurl's multi interface. Nothing blocks: Send queues the
// request, Pump (once per frame, on the owning thread) moves the transfers on and answers
// finished ones. Each request is answered exactly once, from inside Pump, unless it is
// cancelled first or the client is destroyed. Not thread-safe: use it from one thread.
class HttpClient {
public:
    using RequestId = uint64_t;
    using Callback = std::function<void(HttpResponse)>;

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    RequestId Send(HttpRequest request, Callback callback);
    // Drops the request; its callback is never called.
    void Cancel(RequestId id);
    void Pump();
    // Blocks until a transfer's socket is ready or `timeoutMs` passed; for a caller that has
    // nothing else to do until an answer arrives (a headless world on a virtual clock).
    void WaitForActivity(int timeoutMs);
    size_t pending() const { return transfers_.size(); }

private:
    struct Transfer;
    void* multi_;
    RequestId nextId_ = 1;
    std::map<RequestId, std::unique_ptr<Transfer>> transfers_;
};

// Blocking GET for worker threads that stream a body to a sink in chunks of at most
// `chunkSize` bytes. `onHeaders` gets the status and the announced content length (-1 when
// unknown) before the first chunk and may refuse the body by returning false; `onChunk`
// returning false stops the transfer (reported as a transport error). A body refused by
// `onHeaders` is not an error. The response carries status, headers and error; no body.
HttpResponse HttpStreamGet(const HttpRequest& request, size_t chunkSize,
                           const std::function<bool(int status, int64_t contentLength)>& onHeaders,
                           const std::function<bool(const char* data, size_t size)>& onChunk);

} // namespace dc
