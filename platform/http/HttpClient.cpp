/*
 * Performs HTTP requests through libcurl in two ways that share the setup in Easy. HttpClient runs
 * many transfers at once without blocking: Send registers one, Pump advances them all and hands
 * each finished response to its callback, and WaitForActivity can sleep between pumps.
 * HttpStreamGet blocks until its single transfer ends and passes the body on in pieces instead of
 * storing it. Failures of the transfer are reported in the response's error text, separately from
 * the HTTP status.
 */
#include "platform/http/HttpClient.h"

#include <algorithm>
#include <cctype>
#include <curl/curl.h>
#include <mutex>

namespace dc {

namespace {

// Both ways into this code call this first; call_once keeps concurrent first uses from
// initialising curl twice.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool SameNoCase(std::string_view a, std::string_view b) {
    // The four-iterator form also compares lengths, so "Range" does not match "Ranges". The casts
    // are needed because tolower is undefined for negative char values.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::string Trim(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return std::string(text.substr(begin, end - begin));
}

// Collects response headers; a new status line (after a redirect or "100 Continue")
// starts the list again so only the final response's headers remain.
size_t OnHeaderLine(char* data, size_t size, size_t count, void* user) {
    auto* headers = static_cast<HttpHeaders*>(user);
    // curl does not end the line with a zero byte, so the length must come from size * count.
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        headers->clear();
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
        headers->emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
    }
    // Any other count would tell curl that the write failed and end the transfer.
    return size * count;
}

size_t AppendBody(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// Owns one easy handle and the header list it points to.
struct Easy {
    CURL* handle = curl_easy_init();
    curl_slist* headerList = nullptr;

    Easy() = default;
    // A copy would free the same handle and list twice.
    Easy(const Easy&) = delete;
    Easy& operator=(const Easy&) = delete;
    ~Easy() {
        // The handle goes first because it still refers to the list.
        curl_easy_cleanup(handle);
        curl_slist_free_all(headerList);
    }

    // The request must outlive the transfer: curl keeps pointers into its body.
    void Configure(const HttpRequest& request, HttpHeaders* responseHeaders) {
        // curl copies string options such as this one, so the temporary strings used for options
        // here may go away; the POST body is the exception.
        curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
        // Keeps curl from using signals for its timeouts, which would disturb a program with
        // several threads.
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        // Addresses come from servers (promotion images, videos): only the web, never local files.
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, OnHeaderLine);
        curl_easy_setopt(handle, CURLOPT_HEADERDATA, responseHeaders);
        // Zero or less leaves curl's default, which is no limit on the total time.
        if (request.timeoutMs > 0) curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, request.timeoutMs);
        if (request.method == "POST") {
            curl_easy_setopt(handle, CURLOPT_POST, 1L);
            curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.data());
            // The explicit size lets the body contain zero bytes; otherwise curl would measure it
            // as a C string.
            curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(request.body.size()));
            // Without this curl waits for "100 Continue" on large bodies.
            headerList = curl_slist_append(headerList, "Expect:");
        } else if (request.method != "GET") {
            curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        }
        for (const auto& [name, value] : request.headers) {
            headerList = curl_slist_append(headerList, (name + ": " + value).c_str());
        }
        if (headerList) curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headerList);
        if (request.rangeStart) {
            // Open-ended range: a rangeStart of 500 gives "500-", everything from byte 500 on.
            curl_easy_setopt(handle, CURLOPT_RANGE, (std::to_string(*request.rangeStart) + "-").c_str());
        }
    }

    // The status stays 0 when no response arrived. A status such as 404 is not a curl failure, so
    // it leaves the error empty.
    void Finish(CURLcode result, HttpResponse& response) {
        long status = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        response.status = static_cast<int>(status);
        if (result != CURLE_OK) response.error = curl_easy_strerror(result);
    }
};

} // namespace

// Returns the first match. An absent header and one with an empty value both give an empty string.
std::string HttpResponse::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (SameNoCase(key, name)) return value;
    }
    return {};
}

// Held by pointer so that the addresses given to curl, of the request body and the response's
// headers and body, stay valid while the map changes. The easy handle is declared last and so
// destroyed first, before the data it points to.
struct HttpClient::Transfer {
    HttpRequest request;
    Callback callback;
    HttpResponse response;
    Easy easy;
};

HttpClient::HttpClient() {
    GlobalInit();
    multi_ = curl_multi_init();
}

// Each easy handle must leave the multi handle before it is freed, and the multi handle goes last.
// Callbacks of unfinished requests are not run.
HttpClient::~HttpClient() {
    for (auto& [id, transfer] : transfers_) {
        curl_multi_remove_handle(static_cast<CURLM*>(multi_), transfer->easy.handle);
    }
    transfers_.clear();
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

// Only registers the transfer; the callback runs from a later Pump, never from inside Send.
HttpClient::RequestId HttpClient::Send(HttpRequest request, Callback callback) {
    RequestId id = nextId_++;
    auto transfer = std::make_unique<Transfer>();
    transfer->request = std::move(request);
    transfer->callback = std::move(callback);
    Easy& easy = transfer->easy;
    easy.Configure(transfer->request, &transfer->response.headers);
    curl_easy_setopt(easy.handle, CURLOPT_WRITEFUNCTION, AppendBody);
    curl_easy_setopt(easy.handle, CURLOPT_WRITEDATA, &transfer->response.body);
    // The id travels with the handle so that Pump can find the transfer again in the map.
    curl_easy_setopt(easy.handle, CURLOPT_PRIVATE, reinterpret_cast<void*>(id));
    curl_multi_add_handle(static_cast<CURLM*>(multi_), easy.handle);
    transfers_.emplace(id, std::move(transfer));
    return id;
}

// Drops the request without running its callback; an unknown id is ignored. A request that Pump
// has already collected is out of the map, so cancelling it from another callback has no effect.
void HttpClient::Cancel(RequestId id) {
    auto found = transfers_.find(id);
    if (found == transfers_.end()) return;
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), found->second->easy.handle);
    transfers_.erase(found);
}

void HttpClient::Pump() {
    auto* multi = static_cast<CURLM*>(multi_);
    int running = 0;
    curl_multi_perform(multi, &running);

    // Collect first, answer afterwards: a callback may Send or Cancel.
    std::vector<std::unique_ptr<Transfer>> finished;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        void* privateData = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &privateData);
        auto found = transfers_.find(reinterpret_cast<RequestId>(privateData));
        if (found == transfers_.end()) continue;
        // The result has to be read before the handle is removed, because removal invalidates the
        // message.
        found->second->easy.Finish(message->data.result, found->second->response);
        curl_multi_remove_handle(multi, message->easy_handle);
        finished.push_back(std::move(found->second));
        transfers_.erase(found);
    }
    for (auto& transfer : finished) {
        if (transfer->callback) transfer->callback(std::move(transfer->response));
    }
}

void HttpClient::WaitForActivity(int timeoutMs) {
    // With no transfers curl_multi_poll would still sleep for the whole timeout.
    if (transfers_.empty()) return;
    curl_multi_poll(static_cast<CURLM*>(multi_), nullptr, 0, timeoutMs, nullptr);
}

namespace {

// Borrows everything from HttpStreamGet's arguments and locals, which outlive the blocking
// transfer.
struct StreamState {
    Easy* easy;
    const std::function<bool(int, int64_t)>* onHeaders;
    const std::function<bool(const char*, size_t)>* onChunk;
    bool headersSeen = false;
    bool refused = false;
};

size_t StreamBody(char* data, size_t size, size_t count, void* user) {
    auto* state = static_cast<StreamState*>(user);
    size_t bytes = size * count;
    // The first piece of body is the moment to announce the headers, as the final status is known
    // by then. The length stays -1 when the server gave none.
    if (!state->headersSeen) {
        state->headersSeen = true;
        long status = 0;
        curl_off_t length = -1;
        curl_easy_getinfo(state->easy->handle, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(state->easy->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (!(*state->onHeaders)(static_cast<int>(status), length)) {
            state->refused = true;
            // Taking 0 of the bytes offered makes curl stop with a write error; the refused flag
            // marks that stop as intended.
            return 0;
        }
    }
    // A stop requested here sets no flag, so it ends up as an error text in the response.
    return (*state->onChunk)(data, bytes) ? bytes : 0;
}

} // namespace

HttpResponse HttpStreamGet(const HttpRequest& request, size_t chunkSize,
                           const std::function<bool(int, int64_t)>& onHeaders,
                           const std::function<bool(const char*, size_t)>& onChunk) {
    GlobalInit();
    HttpResponse response;
    Easy easy;
    easy.Configure(request, &response.headers);
    StreamState state{&easy, &onHeaders, &onChunk};
    curl_easy_setopt(easy.handle, CURLOPT_BUFFERSIZE, static_cast<long>(chunkSize));
    curl_easy_setopt(easy.handle, CURLOPT_WRITEFUNCTION, StreamBody);
    curl_easy_setopt(easy.handle, CURLOPT_WRITEDATA, &state);
    CURLcode result = curl_easy_perform(easy.handle);
    // A refusal by onHeaders is a normal outcome, so its write error is replaced by CURLE_OK and
    // the response keeps its status with an empty error.
    easy.Finish(state.refused ? CURLE_OK : result, response);
    if (!state.headersSeen && result == CURLE_OK) {
        // An empty body still announces its headers.
        long status = 0;
        curl_off_t length = -1;
        curl_easy_getinfo(easy.handle, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(easy.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        // The answer is ignored because the transfer is already over.
        onHeaders(static_cast<int>(status), length);
    }
    return response;
}

} // namespace dc
