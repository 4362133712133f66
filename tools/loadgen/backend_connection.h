#pragma once

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace dc::loadgen {

// Where the back-end listens, resolved once for every connection of a run.
struct BackendAddress {
    std::string host; // sent as the Host header
    sockaddr_storage address{};
    socklen_t length = 0;
};
// "HOST:PORT" resolved; nothing when it is malformed or does not resolve.
std::optional<BackendAddress> ResolveBackend(const std::string& server);

// One keep-alive connection to the back-end, as a client's connection pool holds it: requests may
// be sent several at once (pipelined) and their answers are read back in order. Non-blocking: the
// thread that owns it watches its socket with its epoll set and calls Advance when it is ready.
class BackendConnection {
public:
    struct Call {
        std::string operation; // "LoginWithCustomID"
        std::string body;      // JSON
        std::string ticket;    // X-Authorization, empty for none
    };
    using Answer = boost::beast::http::response<boost::beast::http::string_body>;
    using Clock = std::chrono::steady_clock;
    enum class Progress { Waiting, Answered, Failed };

    // The socket joins `epoll` (edge-triggered) with `tag` as its event data.
    BackendConnection(const BackendAddress& address, int epoll, uint64_t tag)
        : address_(address), epoll_(epoll), tag_(tag) {}
    ~BackendConnection() { Close(); }
    BackendConnection(const BackendConnection&) = delete;
    BackendConnection& operator=(const BackendConnection&) = delete;

    // Queues every call for one write, connecting first when not connected (at the start, or
    // after the server closed the connection or it failed). One batch at a time.
    void Send(const std::vector<Call>& calls);

    // Writes what is pending and reads what arrived; `arrived(i, answer)` is called as answer i
    // of the batch comes in. Answered once all are in; Failed on a network failure or after 10 s
    // without progress (`error()` says what). A kept connection that fails before its first
    // answer may have been closed by the server while idle (at its connection cap): nothing was
    // answered on it, so the batch goes once more on a new one before it counts as failed.
    template <typename Arrived>
    Progress Advance(Arrived&& arrived) {
        if (!busy_) {
            DropIfClosed();
            return Progress::Waiting;
        }
        while (true) {
            Transfer();
            for (; !answers_.empty(); answers_.erase(answers_.begin()))
                arrived(answered_++, answers_.front());
            if (error_.empty() || !Retry()) break;
        }
        if (!error_.empty()) {
            busy_ = false;
            Close();
            return Progress::Failed;
        }
        if (answered_ < expected_) return Progress::Waiting;
        busy_ = false;
        if (closeAfter_) Close();
        return Progress::Answered;
    }

    // Fails a batch that has made no progress for 10 s; the next Advance reports it.
    void ExpireIfStalled(Clock::time_point now);
    bool busy() const { return busy_; }
    const std::string& error() const { return error_; }

private:
    void Connect();
    void Close();
    // Sends what is left of `out_`, then reads and parses until the socket has nothing more.
    void Transfer();
    void Parse();
    bool Retry();
    // Between batches the only news a socket can bring is the server closing it.
    void DropIfClosed();

    const BackendAddress& address_;
    int epoll_;
    uint64_t tag_;
    int socket_ = -1;
    bool kept_ = false;    // the batch started on a connection opened before it
    bool retried_ = false; // the batch was sent once more
    bool busy_ = false;
    bool closeAfter_ = false; // the server said it closes the connection after this answer
    std::string out_;
    size_t written_ = 0;
    size_t expected_ = 0, answered_ = 0;
    std::vector<Answer> answers_; // parsed, not yet handed over
    std::optional<boost::beast::http::response_parser<boost::beast::http::string_body>> parser_;
    boost::beast::flat_buffer in_;
    std::string error_;
    Clock::time_point lastProgress_;
};

} // namespace dc::loadgen
