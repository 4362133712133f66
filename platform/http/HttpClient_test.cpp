/*
 * Exercises the asynchronous client and the blocking stream call against a real HTTP server that
 * runs on a second thread of the test process. The fixture registers fixed routes, starts the
 * server before each test and joins its thread afterwards. Single-request tests go through Fetch,
 * which owns a client, sends and pumps until the callback has filled the answer. Tests about
 * waiting, cancelling or several requests keep their own client and pump it themselves, since
 * callbacks run only inside Pump.
 */
#include "platform/http/HttpClient.h"

#include <arpa/inet.h>
#include <chrono>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace dc {
namespace {

// A loopback server on a port chosen by the OS, stopped with the fixture.
class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("X-Greeting", "hi");
            res.set_content("hello", "text/plain");
        });
        server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("not here", "text/plain");
        });
        server_.Get("/digits", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("0123456789", "application/octet-stream");
        });
        // Larger than the 32768-byte chunk limit of the stream test, so the body has to arrive in
        // several pieces.
        server_.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(100000, 'x'), "application/octet-stream");
        });
        server_.Get("/moved",
                    [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
        server_.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Content-Type") + "|" + req.body, "text/plain");
        });
        // Idle keep-alive connections would hold every worker of the small test pool.
        server_.set_keep_alive_max_count(1);
        // Binding on the test thread sets port_ before the listening thread exists, so Url can
        // read it without a lock.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // The test body starts only once the server runs, and the stop in TearDown then meets a
        // running loop.
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void TearDown() override {
        // The order matters: listen_after_bind returns only after stop, so joining first would
        // wait forever.
        server_.stop();
        thread_.join();
    }

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    // Pumps until nothing is pending (bounded, so a fault fails instead of hanging).
    void PumpAll(HttpClient& client) {
        // 5000 rounds with a pause of 1 ms give a transfer at least five seconds.
        for (int i = 0; i < 5000 && client.pending() > 0; ++i) {
            client.Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A failed ASSERT leaves only this helper, not its caller, so Fetch still goes on to its
        // own check of the call count.
        ASSERT_EQ(client.pending(), 0u);
    }

    // The callback writes to locals by reference, which works because it runs inside PumpAll while
    // this frame is alive. Counting the calls catches a request answered twice as well as one
    // never answered.
    HttpResponse Fetch(HttpRequest request) {
        HttpClient client;
        HttpResponse answer;
        int calls = 0;
        client.Send(std::move(request), [&](HttpResponse r) {
            answer = std::move(r);
            ++calls;
        });
        PumpAll(client);
        EXPECT_EQ(calls, 1);
        return answer;
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

TEST_F(HttpClientTest, GetDeliversStatusBodyAndHeaders) {
    HttpResponse r = Fetch(HttpRequest::Get(Url("/hello")));
    EXPECT_TRUE(r.httpOk());
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "hello");
    // The server sent "X-Greeting"; the lower-case lookup shows that case is ignored.
    EXPECT_EQ(r.header("x-greeting"), "hi");
    EXPECT_EQ(r.header("absent"), "");
}

TEST_F(HttpClientTest, WaitingForActivityBetweenPumpsGetsTheAnswer) {
    HttpClient client;
    client.WaitForActivity(1000); // nothing in flight: returns at once
    std::string body;
    client.Send(HttpRequest::Get(Url("/big")), [&](HttpResponse r) { body = r.body; });
    // Waiting alone delivers nothing: Pump has to follow it to run the callback. Each wait lasts
    // at most 100 ms, so the loop is bounded even if no answer comes.
    for (int i = 0; i < 1000 && client.pending() > 0; ++i) {
        client.WaitForActivity(100);
        client.Pump();
    }
    EXPECT_EQ(body.size(), 100000u);
}

// The caller sees the final answer, status 200 from /hello, and not the redirect itself. A file
// URL must end as a transport error with no body, so local files can't be read through the client.
TEST_F(HttpClientTest, RedirectsAreFollowedOnTheWebOnly) {
    HttpResponse moved = Fetch(HttpRequest::Get(Url("/moved")));
    EXPECT_EQ(moved.status, 200);
    EXPECT_EQ(moved.body, "hello");
    HttpResponse file = Fetch(HttpRequest::Get("file:///etc/hostname"));
    EXPECT_FALSE(file.transportOk());
    EXPECT_TRUE(file.body.empty());
}

// A 404 is a complete HTTP exchange: error stays empty and transportOk holds, while httpOk fails
// because 404 lies outside 200 to 299.
TEST_F(HttpClientTest, ErrorStatusStillCarriesTheBody) {
    HttpResponse r = Fetch(HttpRequest::Get(Url("/missing")));
    EXPECT_TRUE(r.transportOk());
    EXPECT_FALSE(r.httpOk());
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body, "not here");
}

TEST_F(HttpClientTest, PostSendsBodyAndHeaders) {
    // The echo route joins content type and body with "|", so one comparison covers both.
    HttpResponse r =
        Fetch(HttpRequest::Post(Url("/echo"), R"({"a":"b"})", {{"Content-Type", "application/json"}}));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, R"(application/json|{"a":"b"})");
}

TEST_F(HttpClientTest, RangeAsksForTheRestOfTheFile) {
    HttpRequest request = HttpRequest::Get(Url("/digits"));
    // Asks for "bytes=4-": "0123" is skipped and six of the ten digits remain. The route sets the
    // whole text; the server library cuts it and answers 206.
    request.rangeStart = 4;
    HttpResponse r = Fetch(request);
    EXPECT_EQ(r.status, 206);
    EXPECT_EQ(r.body, "456789");
}

TEST_F(HttpClientTest, RefusedConnectionIsATransportError) {
    // A port that was free a moment ago and has no listener.
    int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and bind lets the system choose a free one; getsockname then reads
    // which it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), size), 0);
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size);
    int port = ntohs(address.sin_port);
    ::close(socket);
    HttpResponse r = Fetch(HttpRequest::Get("http://127.0.0.1:" + std::to_string(port) + "/"));
    EXPECT_FALSE(r.transportOk());
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.error.empty());
}

// The first callback sends from inside Pump, so the follow-up already counts as pending when
// PumpAll looks again, and the loop goes on until it is answered. The cancelled request would add
// "x" to the list if its callback ever ran.
TEST_F(HttpClientTest, CallbackMaySendAgainAndCancelledRequestsStaySilent) {
    HttpClient client;
    std::vector<std::string> answers;
    client.Send(HttpRequest::Get(Url("/hello")), [&](HttpResponse r) {
        answers.push_back(r.body);
        client.Send(HttpRequest::Get(Url("/digits")),
                    [&](HttpResponse again) { answers.push_back(again.body); });
    });
    auto cancelled =
        client.Send(HttpRequest::Get(Url("/big")), [&](HttpResponse) { answers.push_back("x"); });
    client.Cancel(cancelled);
    PumpAll(client);
    EXPECT_EQ(answers, (std::vector<std::string>{"hello", "0123456789"}));
}

TEST_F(HttpClientTest, ManyRequestsAtOnceAnswerEachOnce) {
    HttpClient client;
    int answered = 0;
    for (int i = 0; i < 20; ++i) {
        // Adds 1 only for the right body, so a lost or wrong answer leaves the sum below 20 and a
        // repeated one lifts it above.
        client.Send(HttpRequest::Get(Url("/hello")), [&](HttpResponse r) { answered += r.body == "hello"; });
    }
    PumpAll(client);
    EXPECT_EQ(answered, 20);
}

// 100000 bytes in chunks of at most 32768 take at least four calls, as three carry only 98304. The
// sum shows that nothing is lost between chunks.
TEST_F(HttpClientTest, StreamGetDeliversChunksNoLargerThanAsked) {
    int status = 0;
    int64_t length = 0;
    size_t total = 0;
    size_t largest = 0;
    HttpResponse r = HttpStreamGet(
        HttpRequest::Get(Url("/big")), 32768,
        [&](int s, int64_t l) {
            status = s;
            length = l;
            return true;
        },
        [&](const char*, size_t size) {
            total += size;
            largest = std::max(largest, size);
            return true;
        });
    EXPECT_TRUE(r.transportOk());
    EXPECT_EQ(status, 200);
    EXPECT_EQ(length, 100000);
    EXPECT_EQ(total, 100000u);
    EXPECT_LE(largest, 32768u);
}

TEST_F(HttpClientTest, StreamGetRangeAndRefusal) {
    int64_t length = 0;
    std::string body;
    HttpRequest ranged = HttpRequest::Get(Url("/digits"));
    ranged.rangeStart = 7;
    HttpStreamGet(
        ranged, 32768,
        [&](int, int64_t l) {
            length = l;
            return true;
        },
        [&](const char* data, size_t size) {
            body.append(data, size);
            return true;
        });
    // The announced length counts the three bytes from offset 7 on, not the ten of the whole
    // resource.
    EXPECT_EQ(length, 3);
    EXPECT_EQ(body, "789");

    bool chunkSeen = false;
    // Returning false from the header callback refuses the body. The assignment in the chunk
    // callback both records the call and returns true, so chunkSeen stays false only if no chunk
    // was delivered.
    HttpResponse refused = HttpStreamGet(
        HttpRequest::Get(Url("/digits")), 32768, [](int, int64_t) { return false; },
        [&](const char*, size_t) { return chunkSeen = true; });
    EXPECT_TRUE(refused.transportOk());
    EXPECT_EQ(refused.status, 200);
    EXPECT_FALSE(chunkSeen);
}

} // namespace
} // namespace dc
