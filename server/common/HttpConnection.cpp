/*
 * Serves HTTP/1.x on one socket as a chain of asynchronous steps, each of which starts the next
 * from its completion handler. A request passes from WaitForRequest through head and body to
 * Answer, which sends a mounted file or dispatches to the routes. Answers come back through Write
 * and Queue, which put them in request order, and Continue then decides whether to start another
 * request, flush, read more or close. The handlers share the members without a lock because they
 * run on the connection's own loop. Each pending handler holds a shared_ptr, so the connection is
 * destroyed once no operation or unanswered request refers to it.
 */
#include "server/common/HttpConnection.h"

#include "server/common/HttpConnectionTable.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/status.hpp>
#include <unistd.h>

namespace dc::server {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

// True for input that breaks HTTP or a parser limit. The two excluded codes share the parser's
// category but mean that the client stopped sending, so there is nobody to refuse.
bool IsRequestError(const beast::error_code& error) {
    return error.category() == http::make_error_code(http::error::bad_method).category() &&
           error != http::error::end_of_stream && error != http::error::partial_message;
}

// Headers that the front writes itself.
bool IsFramingHeader(const std::string& name) {
    return beast::iequals(name, "Content-Length") || beast::iequals(name, "Transfer-Encoding") ||
           beast::iequals(name, "Connection");
}

// Framing headers set by a handler are skipped, since a second Content-Length or a contradicting
// Connection would make the client misjudge where the answer ends. Keeping the connection open is
// the HTTP/1.1 default, so only closing is announced.
std::string HeadOf(int status, const httplib::Headers& headers, uint64_t contentLength, bool keepAlive) {
    std::string head = "HTTP/1.1 " + std::to_string(status) + " ";
    beast::string_view reason = http::obsolete_reason(http::int_to_status(unsigned(status)));
    head.append(reason.data(), reason.size());
    head += "\r\n";
    for (const auto& [name, value] : headers) {
        if (IsFramingHeader(name)) continue;
        head += name;
        head += ": ";
        head += value;
        head += "\r\n";
    }
    head += "Content-Length: " + std::to_string(contentLength) + "\r\n";
    if (!keepAlive) head += "Connection: close\r\n";
    head += "\r\n";
    return head;
}

} // namespace

HttpConnection::HttpConnection(Socket socket, HttpFrontState& state, JobQueue& loop)
    : stream(std::move(socket)), refusalTimer(stream.get_executor()), state(state), loop(loop),
      buffer(state.limits.maxHeadBytes + 4096) {
    // The lookup fails when the client has already gone; the address then stays empty, which Serve
    // takes as a reason to drop the connection.
    beast::error_code error;
    asio::ip::tcp::endpoint remote = stream.socket().remote_endpoint(error);
    if (!error) {
        remoteAddress = remote.address().to_string();
        remotePort = remote.port();
    }
    stream.socket().set_option(asio::ip::tcp::no_delay(true), error);
}

// Runs also for a connection that Serve turned away, so Leave is called without a successful Admit
// before it.
HttpConnection::~HttpConnection() {
    state.table.Leave(this, remoteAddress);
}

void HttpConnection::Serve(Socket socket, HttpFrontState& state, JobQueue& loop) {
    auto connection = std::make_shared<HttpConnection>(std::move(socket), state, loop);
    if (connection->remoteAddress.empty() || !state.table.Admit(connection.get(), connection->remoteAddress))
        return; // the socket closes with the connection
    asio::dispatch(connection->stream.get_executor(), [connection] { connection->WaitForRequest(); });
}

// The socket may be touched only on its loop, hence the post. The weak pointer keeps a queued
// close from prolonging the connection's life.
void HttpConnection::CloseSoon() {
    asio::post(stream.get_executor(), [weak = weak_from_this()] {
        if (auto connection = weak.lock()) connection->Close();
    });
}

// Pending operations complete with an error and their handlers call this again; the repeated calls
// do nothing more because errors are ignored.
void HttpConnection::Close() {
    beast::error_code ignored;
    stream.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    stream.socket().close(ignored);
    refusalTimer.cancel();
}

void HttpConnection::WaitForRequest() {
    if (state.stopping) return Close();
    // Bytes of a next request are already here, so the connection does not count as idle.
    if (buffer.size() > 0) return ReadHead();
    state.table.SetIdle(this, remoteAddress, true);
    // Covers just the wait for the first bytes; ContinueHead sets the head deadline once they
    // arrive.
    stream.expires_after(state.limits.idleTimeout);
    stream.async_read_some(buffer.prepare(4096),
                           [self = shared_from_this()](beast::error_code error, size_t bytes) {
                               self->state.table.SetIdle(self.get(), self->remoteAddress, false);
                               if (error) return self->Close();
                               self->buffer.commit(bytes);
                               self->ReadHead();
                           });
}

// A parser serves a single message, so each request gets a fresh one, with its limits set before
// any byte is parsed.
void HttpConnection::NewParser() {
    parser.emplace();
    parser->header_limit(uint32_t(state.limits.maxHeadBytes));
    parser->body_limit(state.limits.maxBodyBytes);
}

void HttpConnection::ReadHead() {
    NewParser();
    ContinueHead();
}

// Also entered from Continue with a parser that ReadAhead has begun to feed, which is why it does
// not make a new one.
void HttpConnection::ContinueHead() {
    stream.expires_after(state.limits.headDeadline);
    http::async_read_header(stream, buffer, *parser,
                            [self = shared_from_this()](beast::error_code error, size_t) {
                                if (error) return self->OnReadError(error);
                                self->AfterHead();
                            });
}

void HttpConnection::AfterHead() {
    auto& request = parser->get();
    // A client that expects this holds its body back until told to go on. If the whole request is
    // already here, the interim answer is pointless. Earlier answers have been flushed by now, so
    // it cannot overtake them.
    if (beast::iequals(request[http::field::expect], "100-continue") && !parser->is_done()) {
        static constexpr char goOn[] = "HTTP/1.1 100 Continue\r\n\r\n";
        stream.expires_after(state.limits.writeDeadline);
        return asio::async_write(stream, asio::buffer(goOn, sizeof goOn - 1),
                                 [self = shared_from_this()](beast::error_code error, size_t) {
                                     if (error) return self->Close();
                                     self->ReadBody();
                                 });
    }
    ReadBody();
}

void HttpConnection::ReadBody() {
    if (parser->is_done()) return Answer();
    stream.expires_after(state.limits.bodyDeadline);
    http::async_read(stream, buffer, *parser, [self = shared_from_this()](beast::error_code error, size_t) {
        if (error) return self->OnReadError(error);
        self->Answer();
    });
}

void HttpConnection::OnReadError(beast::error_code error) {
    if (error == http::error::body_limit) return Refuse(413);
    if (error == http::error::header_limit) return Refuse(431);
    if (IsRequestError(error)) return Refuse(400);
    Close();
}

// Builds the record that routes work with from whatever was parsed; before the head is complete it
// holds just the client's address. For "/a%20b?x=1" the target stays as sent, the path becomes "/a
// b" and params gets x=1. A plus sign in the path is kept. The body is moved out of the parser, so
// call this once per request and reset the parser afterwards.
httplib::Request HttpConnection::RequestRecord() {
    httplib::Request request;
    request.remote_addr = remoteAddress;
    request.remote_port = remotePort;
    if (!parser || !parser->is_header_done()) return request;
    auto& message = parser->get();
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    request.version = message.version() == 10 ? "HTTP/1.0" : "HTTP/1.1";
    size_t question = request.target.find('?');
    request.path = httplib::detail::decode_url(request.target.substr(0, question), false);
    if (question != std::string::npos)
        httplib::detail::parse_query_text(request.target.substr(question + 1), request.params);
    for (const auto& field : message)
        request.headers.emplace(std::string(field.name_string()), std::string(field.value()));
    if (parser->is_done()) request.body = std::move(message.body());
    if (request.get_header_value("Content-Type").starts_with("application/x-www-form-urlencoded"))
        httplib::detail::parse_query_text(request.body, request.params);
    return request;
}

void HttpConnection::Answer() {
    keepAlive = parser->get().keep_alive() && !state.stopping;
    // Must be worked out before the parser is reset. A request that ends the connection counts as
    // not queued, so nothing is started behind it.
    lastQueued = keepAlive && IsQueued(*parser);
    httplib::Request request = RequestRecord();
    parser.reset();
    if (request.method == "GET") {
        if (std::optional<std::filesystem::path> path = state.routes.MountedFile(request.path)) {
            try {
                return WriteFile(PlanFileAnswer(*path, request.get_header_value("Range")));
            } catch (const std::exception&) {
                // Gone between the check and the open: answered as unknown below.
            }
        }
    }
    // Numbers run on over the connection's life: with firstStarted 5 and two requests under way (5
    // and 6), this one is 7. The entry must exist before Dispatch, which may answer before it
    // returns.
    uint64_t number = firstStarted + started.size();
    started.push_back({keepAlive, std::nullopt});
    // Answered here and now for most routes; from another thread for one that waits on storage.
    state.routes.Dispatch(
        request,
        [self = shared_from_this(), number](httplib::Response& response) {
            // Runs inline when the answer comes on the loop's thread and is queued to the loop
            // otherwise, so Write always runs there.
            asio::dispatch(self->stream.get_executor(),
                           [self, number, response = std::move(response)] { self->Write(number, response); });
        },
        state.waiting, loop);
    // Answered at once, it went on from its answer.
    if (!Answered(number)) Continue();
}

bool HttpConnection::IsQueued(const Parser& request) const {
    beast::string_view target = request.get().target(), method = request.get().method_string();
    target = target.substr(0, target.find('?'));
    return state.routes.IsQueued({method.data(), method.size()}, {target.data(), target.size()});
}

// Numbers below firstStarted have moved to `out`; a later one may hold its answer while an earlier
// request is still waiting.
bool HttpConnection::Answered(uint64_t number) const {
    return number < firstStarted || started[number - firstStarted].answer;
}

// After a refused request the start of the next one is unknown, so the connection ends with this
// answer. It still takes a number and passes through Write like any other.
void HttpConnection::Refuse(int status) {
    keepAlive = false;
    httplib::Request request = RequestRecord();
    parser.reset();
    httplib::Response response;
    state.routes.Refuse(request, response, status);
    uint64_t number = firstStarted + started.size();
    started.push_back({false, std::nullopt});
    Write(number, response);
}

void HttpConnection::Write(uint64_t number, const httplib::Response& response) {
    if (response.status != 429 || state.limits.refusalDelay.count() <= 0) return Queue(number, response);
    // Refusals of requests under way together wait for one timer.
    heldBack.emplace_back(number, response);
    // The first refusal held back has started the timer; later ones join it and so may wait less
    // than the full delay.
    if (heldBack.size() > 1) return;
    refusalTimer.expires_after(state.limits.refusalDelay);
    refusalTimer.async_wait([self = shared_from_this()](beast::error_code error) {
        if (error) return self->Close();
        // The list is emptied first, because Queue can lead to new requests whose refusals are
        // added to heldBack during this loop.
        for (auto& [number, response] : std::exchange(self->heldBack, {}))
            self->Queue(number, response);
    });
}

void HttpConnection::Queue(uint64_t number, const httplib::Response& response) {
    Started& request = started[number - firstStarted];
    request.answer = HeadOf(response.status, response.headers, response.body.size(), request.keepAlive);
    *request.answer += response.body;
    // Moves the unbroken run of answered requests at the front. If 6 is answered before 5 it
    // stays; when 5 follows, both go to `out` in order and firstStarted becomes 7.
    for (; !started.empty() && started.front().answer; ++firstStarted) {
        out += *started.front().answer;
        started.pop_front();
    }
    Continue();
}

// A request that has already arrived whole behind the one just answered is answered at once, and
// its answer leaves with the others in one write: a client that pipelines costs one write and
// one wake-up per batch instead of one per request. Requests to queued routes start while the
// ones before them (to queued routes too) wait for their answers; any other waits its turn.
void HttpConnection::Continue() {
    // While answers are outstanding, go on only behind a queued route and below maxStarted, which
    // also counts answers stuck behind an earlier one.
    if (!started.empty() && (!lastQueued || started.size() >= maxStarted)) return;
    if (!keepAlive) {
        if (started.empty()) Flush(&HttpConnection::DrainAndClose);
        return;
    }
    if (started.empty() && out.size() >= maxQueuedAnswerBytes) return Flush(&HttpConnection::Continue);
    // A parser left from an earlier call still holds a request waiting its turn, and a stored
    // error must not be parsed again.
    if (!parser && !aheadError && buffer.size() > 0) ReadAhead();
    if (parser && parser->is_done() && (started.empty() || IsQueued(*parser))) return Answer();
    // The parsed request or its error stays in the members; Queue calls Continue again when an
    // answer arrives. Every flush here happens with nothing under way, so no answer is appended to
    // `out` while it is being written.
    if (!started.empty()) return;
    if (beast::error_code error = std::exchange(aheadError, {})) return OnReadError(error);
    if (!parser) return Flush(&HttpConnection::WaitForRequest);
    // Only part of the next request is here: the answers go, then the rest is read.
    Flush(parser->is_header_done() ? &HttpConnection::AfterHead : &HttpConnection::ContinueHead);
}

void HttpConnection::ReadAhead() {
    NewParser();
    beast::error_code error;
    // The head and the body take separate calls of put. Bytes after the end of this request remain
    // in the buffer for the next one, and a call that uses nothing means that more input is
    // needed.
    while (buffer.size() > 0 && !parser->is_done()) {
        size_t used = parser->put(buffer.data(), error);
        buffer.consume(used);
        if (error || used == 0) break;
    }
    if (error && error != http::error::need_more) aheadError = error;
}

void HttpConnection::Flush(void (HttpConnection::*then)()) {
    if (out.empty()) return (this->*then)();
    stream.expires_after(state.limits.writeDeadline);
    asio::async_write(stream, asio::buffer(out),
                      [self = shared_from_this(), then](beast::error_code error, size_t) {
                          if (error) return self->Close();
                          // The write reads from `out` until it completes, so it is cleared here,
                          // and before `then`, which may append to it.
                          self->out.clear();
                          ((*self).*then)();
                      });
}

// The answer moves into a member so that its descriptor and texts outlast the writes. The head
// joins `out` behind earlier answers, which therefore leave first.
void HttpConnection::WriteFile(HttpFileAnswer answer) {
    file = std::move(answer);
    out += HeadOf(file.status, file.headers, file.contentLength, keepAlive);
    piece = 0;
    Flush(&HttpConnection::WriteNextPiece);
}

// Texts go out whole; a part of the file goes out 64 KiB at a time, read just before it is sent.
void HttpConnection::WriteNextPiece() {
    while (piece < file.pieces.size() && file.pieces[piece].text.empty() && file.pieces[piece].length == 0)
        ++piece;
    if (piece == file.pieces.size()) {
        file.Close();
        return Continue();
    }
    HttpFileAnswer::Piece& next = file.pieces[piece];
    asio::const_buffer out;
    if (!next.text.empty()) {
        out = asio::buffer(next.text);
        ++piece;
    } else {
        // A part of 150,000 bytes goes out as 65,536, 65,536 and 18,928. A short read merely
        // advances less, and the part is skipped by the loop above once its length reaches 0.
        chunk.resize(std::min<uint64_t>(next.length, 64 * 1024));
        ssize_t got = ::pread(file.fd, chunk.data(), chunk.size(), off_t(next.offset));
        if (got <= 0) return Close(); // the file shrank under us: the length already sent is wrong
        out = asio::buffer(chunk.data(), size_t(got));
        next.offset += uint64_t(got);
        next.length -= uint64_t(got);
    }
    stream.expires_after(state.limits.writeDeadline);
    asio::async_write(stream, out, [self = shared_from_this()](beast::error_code error, size_t) {
        if (error) return self->Close();
        self->WriteNextPiece();
    });
}

// Closing with unread bytes would reset the connection and could destroy the answer before the
// client reads it; so the rest of what the client sends is read (briefly, boundedly) and dropped.
void HttpConnection::DrainAndClose() {
    beast::error_code ignored;
    stream.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    buffer.clear();
    drained = 0;
    // Set once and not renewed by DrainSome, so the whole drain lasts at most a second however
    // slowly the client sends.
    stream.expires_after(std::chrono::seconds(1));
    chunk.resize(16 * 1024);
    DrainSome();
}

void HttpConnection::DrainSome() {
    stream.async_read_some(asio::buffer(chunk),
                           [self = shared_from_this()](beast::error_code error, size_t bytes) {
                               self->drained += bytes;
                               if (error || self->drained > 1024 * 1024) return self->Close();
                               self->DrainSome();
                           });
}

} // namespace dc::server
