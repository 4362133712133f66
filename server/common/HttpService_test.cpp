/*
 * Tests the HTTP service over real loopback sockets, and the range parser by itself. The fixture
 * starts a service on a free port for each test, with short deadlines and small caps, and routes
 * that answer at once, later from another thread, or only when the test lets them. The tests write
 * raw request bytes, often cut short or pipelined, and check the answers, their order and when
 * connections close. The caps per address are tested with different loopback source addresses.
 */
#include "server/common/ByteRanges.h"
#include "server/common/HttpService.h"
#include "server/common/RawConnection.h"
#include "server/common/TestStorage.h"

#include <atomic>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace dc::server {
namespace {

using namespace std::chrono_literals;

// The idle timeout is kept well above the head and body deadlines, so a test can tell which of
// them closed a connection. Limits not set here keep their defaults, among them the 16 KB cap on a
// head.
HttpLimits TestLimits() {
    HttpLimits limits;
    limits.threads = 2;
    limits.maxBodyBytes = 1024;
    limits.idleTimeout = 3s;
    limits.headDeadline = 400ms;
    limits.bodyDeadline = 400ms;
    limits.connectionsPerAddress = 4;
    limits.refusalDelay = 300ms;
    return limits;
}

// Handlers capture the fixture and run on the service's threads, so the fixture's members must
// outlive the service, and threads that answer later must be joined before it goes.
class HttpFrontTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(files.path() / "clip.bin") << Pattern();
        HttpRoutes& routes = http.server();
        routes.Get("/hello", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("hello", "text/plain");
        });
        routes.Get("/limited",
                   [](const httplib::Request&, httplib::Response& response) { response.status = 429; });
        routes.Post("/echo", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(std::to_string(request.body.size()), "text/plain");
        });
        // Answered from a thread of its own, as a handler waiting on storage is.
        routes.PostLater("/later", [this](const httplib::Request& request, HttpAnswered answered, JobQueue&) {
            // The thread takes its own copy of the body and builds its own response, so it uses
            // nothing of the handler's call but the callback.
            answerers.emplace_back([answered, body = request.body] {
                std::this_thread::sleep_for(20ms);
                httplib::Response response;
                response.set_content("later " + body, "text/plain");
                answered(response);
            });
        });
        // Answered after the milliseconds its body names, counting the requests under way at once.
        routes.PostQueued("/queued",
                          [this](const httplib::Request& request, HttpAnswered answered, JobQueue&) {
                              int now = ++queuedUnderWay;
                              // Raises the maximum without a lock. A failed exchange reloads
                              // `most`, so the loop ends either when this count is stored or when
                              // another thread has stored one at least as high.
                              for (int most = mostQueuedUnderWay;
                                   now > most && !mostQueuedUnderWay.compare_exchange_weak(most, now);)
                                  ;
                              answerers.emplace_back([this, answered, body = request.body] {
                                  std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(body)));
                                  httplib::Response response;
                                  response.set_content("queued " + body, "text/plain");
                                  // Counted down before answering: the answer can let the next
                                  // request start, which would otherwise be counted together with
                                  // this one.
                                  --queuedUnderWay;
                                  answered(response);
                              });
                          });
        // Holds its thread until the test lets it go, as a password hash or a write does.
        routes.PostWaiting("/wait", [this](const httplib::Request& request, httplib::Response& response) {
            letGo.wait();
            response.set_content("waited " + request.body, "text/plain");
        });
        // Gives refusals a body that names their status, so tests can tell which refusal arrived,
        // as in "refused 404".
        routes.set_error_handler([](const httplib::Request&, httplib::Response& response) {
            response.set_content("refused " + std::to_string(response.status), "text/plain");
        });
        routes.set_mount_point("/files", files.path().string());
        // Port 0 lets the system choose a free port, so runs side by side do not collide. Routes
        // must all be in place before this call.
        port = http.Start("127.0.0.1", 0);
    }

    // The alphabet repeats every 26 bytes, so the content at an offset is known: bytes 0-2 and
    // 26-28 are both "abc".
    static std::string Pattern() {
        std::string bytes;
        for (int i = 0; i < 100000; ++i)
            bytes += char('a' + i % 26);
        return bytes;
    }

    // Opens a new connection for each request. With a `source`, the connection comes from that
    // address, which the server counts separately.
    std::optional<RawAnswer> Ask(const std::string& request, const std::string& source = "") {
        RawConnection connection("127.0.0.1", port, source);
        connection.Send(request);
        return connection.ReadAnswer(3s);
    }

    // `extra` holds whole header lines, each with its own line break; the blank line that ends the
    // head is added here.
    static std::string Get(const std::string& path, const std::string& extra = "") {
        return "GET " + path + " HTTP/1.1\r\nHost: x\r\n" + extra + "\r\n";
    }

    void TearDown() override {
        try {
            // A handler still blocked in /wait would keep Stop waiting for its thread forever.
            // When the test has already set the promise, a second set_value throws, which is
            // expected.
            release.set_value();
        } catch (const std::future_error&) {
            // Let go by the test.
        }
        for (std::thread& answerer : answerers)
            answerer.join();
    }

    TempDir files;
    std::vector<std::thread> answerers; // only started by requests, and joined before `http` stops
    std::atomic<int> queuedUnderWay = 0, mostQueuedUnderWay = 0;
    std::promise<void> release; // lets /wait go; at the latest in TearDown
    // Made from `release`, so it must be declared after it. A shared future lets several handlers
    // wait on the one promise.
    std::shared_future<void> letGo = release.get_future().share();
    // Declared after the members its handlers use, so it is destroyed, and its threads ended,
    // before them.
    HttpService http{TestLimits()};
    int port = 0;
};

TEST_F(HttpFrontTest, AHeadThatNeverEndsIsClosedAtItsDeadlineWhileOthersAreServed) {
    RawConnection slow("127.0.0.1", port);
    auto started = std::chrono::steady_clock::now();
    std::string head = Get("/hello", "X-Padding: " + std::string(100, 'p') + "\r\n");
    bool closed = false;
    // One byte every 50 ms: each read is quick, only the whole head is late.
    for (size_t i = 0; i < head.size() - 2 && !closed; ++i) {
        closed = !slow.Send(head.substr(i, 1));
        if (!closed) closed = slow.ClosedWithin(50ms);
        // Asks on a second connection while the slow head is still under way, well before its
        // deadline.
        if (i == 3) {
            std::optional<RawAnswer> other = Ask(Get("/hello"));
            ASSERT_TRUE(other);
            EXPECT_EQ(other->body, "hello");
        }
    }
    EXPECT_TRUE(closed);
    // The bound lies below the 3 s idle timeout, so that timeout cannot be what closed the
    // connection.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
}

TEST_F(HttpFrontTest, BodiesOverTheCapAreRefusedAsSoonAsTheyPassItHoweverFramed) {
    // Each request passes the 1024-byte cap in its own way: a declared 5000 bytes with none sent,
    // two chunks of 0x300 (768) bytes that make 1536 together, and a chunk announced as 1 GiB with
    // only four bytes behind it.
    struct Case {
        const char* framing;
        std::string request;
    } cases[] = {
        {"declared length", "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 5000\r\n\r\n"},
        {"chunks", "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n300\r\n" +
                       std::string(0x300, 'x') + "\r\n300\r\n" + std::string(0x300, 'x') + "\r\n"},
        {"one huge chunk", "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                           "40000000\r\nxxxx"},
    };
    for (const Case& c : cases) {
        // The rest of the body is never sent: the answer must not wait for it.
        std::optional<RawAnswer> answer = Ask(c.request);
        ASSERT_TRUE(answer) << c.framing;
        EXPECT_EQ(answer->status, 413) << c.framing;
        EXPECT_EQ(answer->body, "refused 413") << c.framing;
    }
    // A chunked body under the cap still gets through, and the echoed size counts the data only, 3
    // + 2 = 5, not the chunk framing.
    std::optional<RawAnswer> small =
        Ask("POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
            "3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n");
    ASSERT_TRUE(small);
    EXPECT_EQ(small->body, "5");
}

// With two different lengths it is unclear where the body ends and the next request begins, so the
// request is refused. The same length given twice leaves no doubt and is accepted.
TEST_F(HttpFrontTest, TwoDifferentContentLengthsAreRefused) {
    std::optional<RawAnswer> answer =
        Ask("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nContent-Length: 5\r\n\r\nabcde");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 400);
    std::optional<RawAnswer> same =
        Ask("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nContent-Length: 3\r\n\r\nabc");
    ASSERT_TRUE(same);
    EXPECT_EQ(same->body, "3");
}

TEST_F(HttpFrontTest, ATooManyRequestsAnswerIsHeldBackSoHammeringGainsNothing) {
    RawConnection connection("127.0.0.1", port);
    auto started = std::chrono::steady_clock::now();
    // All three are sent at once, so the refusals are pipelined and the second is held back only
    // after the first has gone out.
    connection.Send(Get("/limited") + Get("/limited") + Get("/hello"));
    for (int i = 0; i < 2; ++i) {
        std::optional<RawAnswer> refused = connection.ReadAnswer(3s);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 429);
    }
    // Two refusals in a row cost 2 x 300 ms = 600 ms. A delay that ran for both at the same time
    // would fail here.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 2 * TestLimits().refusalDelay);
    // The delay holds back only the connection that was refused; a new one from the same address
    // is answered.
    std::optional<RawAnswer> other = Ask(Get("/hello"));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->body, "hello");
}

TEST_F(HttpFrontTest, PipelinedRequestsAreAnsweredInOrder) {
    RawConnection connection("127.0.0.1", port);
    std::string requests;
    for (const char* body : {"a", "bb", "ccc", "dddd"})
        requests += "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(strlen(body)) +
                    "\r\n\r\n" + body;
    // An unknown path in the middle gets its 404 in turn and leaves the connection open for the
    // request after it.
    requests += Get("/nowhere") + Get("/hello");
    connection.Send(requests);
    for (const char* expected : {"1", "2", "3", "4", "refused 404", "hello"}) {
        std::optional<RawAnswer> answer = connection.ReadAnswer(3s);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->body, expected);
    }
}

TEST_F(HttpFrontTest, AnswersGivenLaterFromAnotherThreadKeepTheirPlaceInThePipeline) {
    RawConnection connection("127.0.0.1", port);
    std::string later = "POST /later HTTP/1.1\r\nHost: x\r\nContent-Length: 1\r\n\r\n";
    // The answer to /hello is ready at once, but must wait behind "later a", which comes 20 ms
    // later from another thread.
    connection.Send(later + "a" + Get("/hello") + later + "b");
    for (const char* expected : {"later a", "hello", "later b"}) {
        std::optional<RawAnswer> answer = connection.ReadAnswer(3s);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->body, expected);
    }
}

// Each loop serves several connections: a handler that waits must not run on one.
TEST_F(HttpFrontTest, AHandlerThatWaitsHoldsUpNoOtherConnection) {
    RawConnection waiting("127.0.0.1", port);
    std::string wait = "POST /wait HTTP/1.1\r\nHost: x\r\nContent-Length: 1\r\n\r\n";
    // The /hello behind the waiting request is on the same connection, so it may be answered only
    // after "waited a".
    waiting.Send(wait + "a" + Get("/hello"));
    // Connections go to the loops in turn, so with two loops, three more connections include one
    // on the loop of the waiting request. A handler blocking that loop would leave this one
    // unanswered.
    for (int i = 0; i < TestLimits().threads + 1; ++i) {
        std::optional<RawAnswer> other = Ask(Get("/hello"));
        ASSERT_TRUE(other);
        EXPECT_EQ(other->body, "hello");
    }
    release.set_value();
    for (const char* expected : {"waited a", "hello"}) {
        std::optional<RawAnswer> answer = waiting.ReadAnswer(3s);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->body, expected);
    }
}

// Requests to a queued route start together, however late the earlier ones answer; the others
// wait their turn.
TEST_F(HttpFrontTest, PipelinedRequestsToAQueuedRouteStartAtOnceAndAreAnsweredInOrder) {
    RawConnection connection("127.0.0.1", port);
    auto queued = [](const std::string& milliseconds) {
        return "POST /queued HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(milliseconds.size()) +
               "\r\n\r\n" + milliseconds;
    };
    // The first answers last of the three, so the expected order holds only if finished answers
    // are kept back. /hello is not a queued route: it waits for the three, and the last request
    // waits for it.
    connection.Send(queued("300") + queued("10") + queued("150") + Get("/hello") + queued("10"));
    for (const char* expected : {"queued 300", "queued 10", "queued 150", "hello", "queued 10"}) {
        std::optional<RawAnswer> answer = connection.ReadAnswer(3s);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->body, expected);
    }
    // Exactly the first three overlap. One at a time would give 1, and starting the last one past
    // /hello would give 4.
    EXPECT_EQ(mostQueuedUnderWay, 3);
}

// A request split between two sends must neither delay the answer before it nor lose the bytes
// already read.
TEST_F(HttpFrontTest, PipelinedRequestsCutAnywhereOrEndingInAMalformedOneAreAnsweredInOrder) {
    std::string echo = "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello";
    for (size_t cut : {size_t(10), echo.size() - 2}) { // in the head, in the body
        RawConnection connection("127.0.0.1", port);
        connection.Send(Get("/hello") + echo.substr(0, cut));
        // The first answer must arrive while the second request is still incomplete; the rest is
        // sent only after it.
        std::optional<RawAnswer> first = connection.ReadAnswer(3s);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->body, "hello");
        connection.Send(echo.substr(cut));
        std::optional<RawAnswer> second = connection.ReadAnswer(3s);
        ASSERT_TRUE(second);
        EXPECT_EQ(second->body, "5");
    }
    RawConnection connection("127.0.0.1", port);
    // After a malformed request there is no telling where the next one starts, so the server
    // answers 400 and closes, and the /hello behind it gets no answer.
    connection.Send(Get("/hello") + echo + "NOT HTTP AT ALL\r\n\r\n" + Get("/hello"));
    for (const char* expected : {"hello", "5", "refused 400"}) {
        std::optional<RawAnswer> answer = connection.ReadAnswer(3s);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->body, expected);
    }
    EXPECT_TRUE(connection.ClosedWithin(2s));
}

TEST_F(HttpFrontTest, AtTheCapOfAnAddressItsLongestIdleConnectionMakesRoom) {
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < 4; ++i) {
        idle.push_back(std::make_unique<RawConnection>("127.0.0.1", port, "127.0.0.2"));
        // Answered once, so each is an idle keep-alive connection, the first the longest idle.
        idle.back()->Send(Get("/hello"));
        ASSERT_TRUE(idle.back()->ReadAnswer(3s));
        // The server counts it idle just after its answer has left.
        auto until = std::chrono::steady_clock::now() + 3s;
        // Waiting for the count after each connection fixes the order in the idle queue; without
        // it, two could become idle in either order and idle[0] might not be the oldest.
        while (http.idleConnections() < i + 1 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(1ms);
        ASSERT_EQ(http.idleConnections(), i + 1);
    }
    // The fifth connection exceeds the cap of four, so idle[0] is closed for it, while the most
    // recent one, idle[3], stays open.
    std::optional<RawAnswer> fifth = Ask(Get("/hello"), "127.0.0.2");
    ASSERT_TRUE(fifth);
    EXPECT_EQ(fifth->body, "hello");
    EXPECT_TRUE(idle[0]->ClosedWithin(2s));
    EXPECT_FALSE(idle[3]->ClosedWithin(100ms));
}

TEST_F(HttpFrontTest, AtTheCapOfAnAddressWithNoIdleConnectionTheNewOneIsRefused) {
    std::vector<std::unique_ptr<RawConnection>> busy;
    for (int i = 0; i < 4; ++i) {
        busy.push_back(std::make_unique<RawConnection>("127.0.0.1", port, "127.0.0.2"));
        // Two of ten declared bytes keep the connection in the middle of a body, so it is not idle
        // and cannot be closed to make room.
        busy.back()->Send("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\nab");
    }
    // The pause must stay well under the 400 ms body deadline, after which the four would be
    // closed and the cap no longer reached.
    std::this_thread::sleep_for(50ms); // the four are reading their bodies
    RawConnection refused("127.0.0.1", port, "127.0.0.2");
    EXPECT_TRUE(refused.ClosedWithin(2s));
    // The cap belongs to one address, so another address still gets in.
    std::optional<RawAnswer> otherAddress = Ask(Get("/hello"), "127.0.0.3");
    ASSERT_TRUE(otherAddress);
    EXPECT_EQ(otherAddress->body, "hello");
}

TEST_F(HttpFrontTest, FilesAreServedInMergedRangesFromTheFile) {
    std::string pattern = Pattern();
    // A thousand ranges, each shifted by one byte, from 0-99 to 999-1098. Merged they are bytes 0
    // to 1098, so the answer is a single part of 1099 bytes. The header takes about 8 KB, which
    // still fits the cap on a head.
    std::string overlapping = "Range: bytes=0-99";
    for (int i = 1; i < 1000; ++i)
        overlapping += "," + std::to_string(i) + "-" + std::to_string(i + 99);
    struct Case {
        std::string request;
        int status;
        std::string body; // empty: not compared
    } cases[] = {
        {Get("/files/clip.bin"), 200, pattern},
        {Get("/files/clip.bin", "Range: bytes=10-19\r\n"), 206, pattern.substr(10, 10)},
        {Get("/files/clip.bin", "Range: bytes=-5\r\n"), 206, pattern.substr(pattern.size() - 5)},
        {Get("/files/clip.bin", overlapping + "\r\n"), 206, pattern.substr(0, 1099)},
        {Get("/files/clip.bin", "Range: bytes=200000-\r\n"), 416, ""},
        {Get("/files/../HttpService_test.cpp"), 404, ""},
        {Get("/files/.hidden"), 404, ""},
    };
    for (const Case& c : cases) {
        std::optional<RawAnswer> answer = Ask(c.request);
        ASSERT_TRUE(answer) << c.request;
        EXPECT_EQ(answer->status, c.status) << c.request;
        if (!c.body.empty()) {
            EXPECT_EQ(answer->body, c.body) << c.request;
        }
    }
    // The gap between the two ranges keeps them from merging, so the answer is multipart. Both
    // parts read "abc", and only their Content-Range lines tell them apart.
    std::optional<RawAnswer> twoParts = Ask(Get("/files/clip.bin", "Range: bytes=0-2,26-28\r\n"));
    ASSERT_TRUE(twoParts);
    EXPECT_EQ(twoParts->status, 206);
    EXPECT_NE(twoParts->head.find("multipart/byteranges"), std::string::npos);
    EXPECT_NE(twoParts->body.find("Content-Range: bytes 0-2/100000\r\n\r\nabc\r\n"), std::string::npos);
    EXPECT_NE(twoParts->body.find("Content-Range: bytes 26-28/100000\r\n\r\nabc\r\n"), std::string::npos);
}

TEST(ByteRanges, AreMergedCappedAndCheckedAgainstTheSize) {
    using Parts = std::vector<ByteRange>;
    // The file is 100 bytes long, and parts are given as offset and length. Ranges that overlap or
    // touch are joined in any order: 5-9, 0-4 and 3-20 become 21 bytes from 0. A suffix longer
    // than the file means all of it. Nine separate ranges, a reversed range and an unknown unit
    // each fall back to the whole file, while a range starting at the size, 100, cannot be
    // satisfied.
    struct Case {
        const char* header;
        RangeRequest::Kind kind;
        Parts parts;
    } cases[] = {
        {"bytes=0-9", RangeRequest::Parts, {{0, 10}}},
        {"bytes=90-", RangeRequest::Parts, {{90, 10}}},
        {"bytes=-500", RangeRequest::Parts, {{0, 100}}},
        {"bytes=5-9,0-4,3-20", RangeRequest::Parts, {{0, 21}}},
        {"bytes=0-1,50-51", RangeRequest::Parts, {{0, 2}, {50, 2}}},
        {"bytes=0-1,3-4,6-7,9-10,12-13,15-16,18-19,21-22,24-25", RangeRequest::WholeFile, {}},
        {"bytes=100-200", RangeRequest::Unsatisfiable, {}},
        {"bytes=9-3", RangeRequest::WholeFile, {}},
        {"items=0-1", RangeRequest::WholeFile, {}},
    };
    for (const Case& c : cases) {
        RangeRequest request = ParseRanges(c.header, 100);
        EXPECT_EQ(request.kind, c.kind) << c.header;
        EXPECT_EQ(request.parts, c.parts) << c.header;
    }
}

} // namespace
} // namespace dc::server
