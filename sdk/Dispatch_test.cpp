/*
 * Tests the main-thread queue, the network queue, the HTTP helpers and the file download by
 * stepping a test world frame by frame. DispatchTest supplies the world and a component that runs
 * coroutines; FileServerTest adds a real HTTP server on its own thread. Transfers finish at an
 * unknown moment, so those tests tick until a callback sets a flag or a log line appears, and
 * check the outcome afterwards. The file name test at the end needs neither world nor server.
 */
#include "engine/core/GameObject.h"
#include "sdk/HttpDownload.h"
#include "sdk/HttpHelper.h"
#include "sdk/MainThread.h"
#include "sdk/SdkTestWorld.h"

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <httplib.h>
#include <stdexcept>

namespace dc {
namespace {

namespace fs = std::filesystem;

// Well above the 150000 bytes the server sends, so the cap plays no part in the tests that use it.
constexpr int64_t kMaxBytes = 1 << 20;

// Runs routines for the tests.
class Runner : public Component {};

class DispatchTest : public ::testing::Test {
protected:
    // Members are built in the order of declaration, and the world has to exist before runner
    // creates its object.
    SdkTestWorld device;
    Runner& runner = GameObject::Create("Runner").AddComponent<Runner>();
};

TEST_F(DispatchTest, MainThreadRunsActionsAddedByActionsInTheSameDrainAndSurvivesErrors) {
    std::vector<int> ran;
    MainThread& main = MainThread::Instance();
    EXPECT_EQ(&main, &MainThread::Instance());
    EXPECT_NE(GameObject::Find("MainThread"), nullptr);
    main.Execute([&] {
        ran.push_back(1);
        // Added during the drain, this lands behind the throwing action and the one that pushes 2,
        // which gives the order 1, 2, 3 within a single tick.
        MainThread::Instance().Execute([&] { ran.push_back(3); });
    });
    main.Execute([&] { throw std::runtime_error("boom"); });
    main.Execute([&] { ran.push_back(2); });
    device.Ticks(1);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(device.LogContains("boom"));
}

TEST_F(DispatchTest, MainThreadTakesActionsFromOtherThreadsAndAfterADelay) {
    MainThread& main = MainThread::Instance();
    std::atomic<int> ran = 0;
    device.Ticks(1);
    // The thread has ended before Wait is called, so the wake-up has to be remembered until
    // someone waits for it.
    std::thread([&] { main.Execute([&] { ++ran; }); }).join();
    // A loop sleeping between frames is woken for it.
    EXPECT_TRUE(device.world->wakeups().Wait(30));
    // Adding 10 instead of 1 shows which action ran: 1 after the next tick, 11 once the half
    // second has passed.
    main.Execute([&] { ran += 10; }, 0.5f);
    device.Ticks(1);
    EXPECT_EQ(ran, 1);
    device.world->advance(0.6);
    EXPECT_EQ(ran, 11);
}

// Another thread has no world: reaching the dispatchers there is refused with a clear error
// instead of touching memory, and the queue handed over beforehand is the way back.
TEST_F(DispatchTest, AnotherThreadIsRefusedTheInstancesAndUsesTheQueue) {
    // Fetched here because the instance can be reached only on the world's thread.
    std::shared_ptr<ActionQueue> queue = MainThread::Instance().queue();
    std::atomic<int> refused = 0;
    std::atomic<bool> ranOnMain = false;
    std::thread([&] {
        // The plus turns each lambda into a plain function pointer, so that both have one type and
        // fit in the same list.
        for (auto reach : {+[] { MainThread::Instance(); }, +[] { NetWork::Instance(); }}) {
            try {
                reach();
            } catch (const std::logic_error& error) {
                if (std::string(error.what()).find("needs the world's thread") != std::string::npos)
                    ++refused;
            }
        }
        // The comparison is made when the action runs. It holds only on the world's thread, as the
        // adding thread has no current world.
        queue->Add([&] { ranOnMain = World::current() == device.world.get(); });
    }).join();
    EXPECT_EQ(refused, 2);
    device.Ticks(1);
    EXPECT_TRUE(ranOnMain);
}

TEST_F(DispatchTest, NetWorkRunsOneActionPerFrameOnlyWhileOnline) {
    NetWork& network = NetWork::Instance();
    Application& application = device.world->application();
    application.internetReachability = NetworkReachability::NotReachable;
    std::vector<int> ran;
    network.Execute([&] {
        ran.push_back(1);
        // Goes to the end of the queue, behind the failing action and the one that pushes 3, so it
        // runs in the fourth online frame.
        NetWork::Instance().Execute([&] { ran.push_back(4); });
    });
    network.Execute([&] { throw std::runtime_error("network action failed"); });
    network.Execute([&] { ran.push_back(3); });
    // Five offline frames must neither run nor drop the waiting actions.
    device.Ticks(5);
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(std::isinf(device.world->nextFrameDelay())); // offline, it waits for nothing
    application.internetReachability = NetworkReachability::ReachableViaCarrierDataNetwork;
    device.Ticks(1);
    EXPECT_EQ(ran, (std::vector<int>{1}));
    EXPECT_EQ(device.world->nextFrameDelay(), 0); // the next one runs in the next frame
    device.Ticks(1);                              // the failing one
    EXPECT_TRUE(device.LogContains("network action failed"));
    device.Ticks(1);
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
    device.Ticks(1);
    EXPECT_EQ(ran, (std::vector<int>{1, 3, 4}));
}

TEST_F(DispatchTest, PauseReachesTheSubscribers) {
    std::vector<bool> seen;
    MainThread::Instance().OnApplicationPauseEvent.AddListener([&](bool paused) { seen.push_back(paused); });
    device.world->application().SetPaused(true);
    device.world->application().SetPaused(false);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

// A loopback file server that counts requests and remembers the last Range header.
class FileServerTest : public DispatchTest {
protected:
    void SetUp() override {
        // Each connection serves one request, so no idle connection keeps a server thread busy
        // when the test ends.
        server_.set_keep_alive_max_count(1);
        server_.Get("/status/404", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("missing", "text/plain");
        });
        server_.Post("/status/500", [](const httplib::Request& req, httplib::Response& res) {
            res.status = 500;
            // Echoing the request body lets a test prove both that the body was sent and that the
            // answer's body came back.
            res.set_content("error body for " + req.body, "text/plain");
        });
        server_.Get("/files/(.*)", [this](const httplib::Request& req, httplib::Response& res) {
            ++requests;
            lastRange = req.get_header_value("Range");
            // A server that does not do ranges answers 200 with the whole file.
            if (ignoreRanges) const_cast<httplib::Request&>(req).ranges.clear();
            // The library cuts this to the requested ranges after the handler returns, so the
            // handler itself always offers the whole content.
            res.set_content(content, "application/octet-stream");
        });
        server_.Get("/short/(.*)", [this](const httplib::Request&, httplib::Response& res) {
            // Announces the whole length, sends half and closes.
            res.set_content_provider(content.size(), "application/octet-stream",
                                     [this](size_t offset, size_t, httplib::DataSink& sink) {
                                         // Returning false on the second call breaks the transfer
                                         // off after 75000 of the 150000 announced bytes.
                                         if (offset > 0) return false;
                                         sink.write(content.data(), content.size() / 2);
                                         return true;
                                     });
        });
        server_.Get("/unannounced/(.*)", [this](const httplib::Request&, httplib::Response& res) {
            // Chunked: the length is known only when the body ends.
            res.set_chunked_content_provider("application/octet-stream",
                                             [this](size_t offset, httplib::DataSink& sink) {
                                                 if (offset < content.size()) {
                                                     // The content length is a multiple of 10000, so the
                                                     // fifteenth piece ends exactly at the end of the
                                                     // string.
                                                     sink.write(content.data() + offset, 10000);
                                                 } else {
                                                     sink.done();
                                                 }
                                                 return true;
                                             });
        });
        // The system picks a free port. Binding before the thread starts means that port_ is
        // already set when Url first needs it.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Waits about a second at most for the server loop to start, so that a failed start cannot
        // hang the test.
        for (int i = 0; i < 1000 && !server_.is_running(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Process id and port keep parallel runs apart. The folder is removed first in case an
        // earlier run with the same pair left files behind.
        folder = fs::temp_directory_path() /
                 ("dc-download-" + std::to_string(::getpid()) + "-" + std::to_string(port_));
        fs::remove_all(folder);
    }
    void TearDown() override {
        // Stopping makes the listening call return; without it the join would wait forever.
        server_.stop();
        thread_.join();
        fs::remove_all(folder);
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // A missing file reads as an empty string, so a comparison with the content fails instead of
    // throwing.
    static std::string Read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void Write(const fs::path& file, const std::string& bytes) {
        fs::create_directories(file.parent_path());
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before the download looks at it.
        std::ofstream(file, std::ios::binary) << bytes;
    }

    // Longer than four download chunks, and with two different letters, so that parts written in
    // the wrong order show even when the length is right.
    std::string content = std::string(100000, 'a') + std::string(50000, 'b');
    std::atomic<int> requests = 0;
    // Written on the server's thread without a lock; read it only after the download has finished.
    std::string lastRange;
    std::atomic<bool> ignoreRanges = false;
    fs::path folder;

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

TEST_F(FileServerTest, GetErrorStatusIsNoAnswerWhilePostHandsTheBodyOn) {
    // Starts with a value, so that finding none later proves the callback replaced it.
    std::optional<std::string> get = "unset";
    std::optional<std::string> post;
    bool getDone = false;
    bool postDone = false;
    runner.StartCoroutine(HttpHelper::RequestGet(Url("/status/404"), [&](std::optional<std::string> body) {
        get = std::move(body);
        getDone = true;
    }));
    runner.StartCoroutine(
        HttpHelper::RequestPost(Url("/status/500"), "{\"a\":1}", [&](std::optional<std::string> body) {
            post = std::move(body);
            postDone = true;
        }));
    ASSERT_TRUE(device.TickUntil([&] { return getDone && postDone; }));
    // The 404 answer did have a body, "missing", which a GET must not hand on.
    EXPECT_FALSE(get.has_value());
    EXPECT_EQ(post, "error body for {\"a\":1}");
}

TEST_F(FileServerTest, TransportFailureIsNoAnswerForBothAndStoppingARoutineDropsItsRequest) {
    int answers = 0;
    bool getNone = false;
    runner.StartCoroutine(
        HttpHelper::RequestGet("http://127.0.0.1:1/x", [&](std::optional<std::string> body) {
            getNone = !body;
            ++answers;
        }));
    ASSERT_TRUE(device.TickUntil([&] { return answers == 1; }));
    EXPECT_TRUE(getNone);
    Coroutine stopped = runner.StartCoroutine(
        HttpHelper::RequestGet(Url("/files/a.bin"), [&](std::optional<std::string>) { ++answers; }));
    runner.StopCoroutine(stopped);
    // Twenty frames give an answer that was not dropped the time to show up in the count.
    device.Ticks(20);
    EXPECT_EQ(answers, 1);
}

TEST_F(FileServerTest, DownloadWritesTheFileAndACompleteFileNeedsNoRequest) {
    // The query is not part of the file name, and the temporary name swaps the extension for
    // ".temp".
    auto job = std::make_shared<HttpDownload>(Url("/files/clip.mp4?v=2"), folder.string(), kMaxBytes);
    EXPECT_EQ(job->saveFilePath_, folder.string() + "/clip.mp4");
    EXPECT_EQ(job->tempSaveFilePath_, folder.string() + "/clip.temp");
    // No length is known before the first answer, and progress then counts as 0.
    EXPECT_EQ(job->GetProcess(), 0.0f);
    bool done = false;
    job->StartDownloadByCache([&] { done = true; });
    ASSERT_TRUE(device.TickUntil([&] { return done; }));
    // Compared inside EXPECT_TRUE so that a failure does not print 150000 characters.
    EXPECT_TRUE(Read(folder / "clip.mp4") == content);
    EXPECT_FALSE(fs::exists(folder / "clip.temp"));
    EXPECT_EQ(job->GetProcess(), 1.0f);
    EXPECT_EQ(requests, 1);

    // Without the query the address still maps to the same file name, so the copy just saved is
    // found.
    auto again = std::make_shared<HttpDownload>(Url("/files/clip.mp4"), folder.string(), kMaxBytes);
    bool cached = false;
    again->StartDownloadByCache([&] { cached = true; });
    // The call only queues the check, even when the file is there, so the callback cannot have run
    // yet.
    EXPECT_FALSE(cached);
    device.Ticks(1); // the check runs in the next drain
    EXPECT_TRUE(cached);
    EXPECT_EQ(requests, 1);
    // No transfer took place; both lengths come from the size of the file on disk.
    EXPECT_EQ(again->GetCurrentLength(), static_cast<int64_t>(content.size()));
    EXPECT_EQ(again->GetLength(), static_cast<int64_t>(content.size()));
}

TEST_F(FileServerTest, PartialFileResumesFromItsLength) {
    Write(folder / "clip.temp", content.substr(0, 1234));
    auto job = std::make_shared<HttpDownload>(Url("/files/clip.mp4"), folder.string(), kMaxBytes);
    bool done = false;
    job->StartDownload([&] { done = true; });
    ASSERT_TRUE(device.TickUntil([&] { return done; }));
    EXPECT_EQ(lastRange, "bytes=1234-");
    // The answer announces just the missing part, yet the job has to report the length of the
    // whole file.
    EXPECT_EQ(job->GetLength(), static_cast<int64_t>(content.size()));
    EXPECT_TRUE(Read(folder / "clip.mp4") == content);
}

TEST_F(FileServerTest, WholeFileAnswerToARangeRestartsThePartialFile) {
    ignoreRanges = true;
    // These bytes do not occur in the content, so appending to them instead of starting over would
    // spoil the result.
    Write(folder / "clip.temp", "stale partial data");
    auto job = std::make_shared<HttpDownload>(Url("/files/clip.mp4"), folder.string(), kMaxBytes);
    bool done = false;
    job->StartDownload([&] { done = true; });
    ASSERT_TRUE(device.TickUntil([&] { return done; }));
    EXPECT_TRUE(Read(folder / "clip.mp4") == content);
}

TEST_F(FileServerTest, PartialFileAsLongAsTheWholeIsFetchedAgain) {
    Write(folder / "clip.temp", content); // complete, but the rename never happened
    auto job = std::make_shared<HttpDownload>(Url("/files/clip.mp4"), folder.string(), kMaxBytes);
    bool done = false;
    job->StartDownload([&] { done = true; });
    ASSERT_TRUE(device.TickUntil([&] { return done; }));
    EXPECT_TRUE(Read(folder / "clip.mp4") == content);
    // The first request asks for bytes from 150000 on, one past the last, and is refused. The
    // second fetches the file from the start.
    EXPECT_EQ(requests, 2);
}

TEST_F(FileServerTest, BodyEndingEarlyKeepsThePartialFileForLater) {
    auto job = std::make_shared<HttpDownload>(Url("/short/clip.mp4"), folder.string(), kMaxBytes);
    bool done = false;
    job->StartDownload([&] { done = true; });
    // The callback does not run on failure, so the logged error is what ends the wait.
    ASSERT_TRUE(device.TickUntil([&] { return device.LogContains("Download of"); }));
    EXPECT_FALSE(done);
    EXPECT_FALSE(fs::exists(folder / "clip.mp4"));
    // The 75000 bytes that did arrive stay in the temporary file, from which a later attempt can
    // resume.
    EXPECT_TRUE(Read(folder / "clip.temp") == content.substr(0, content.size() / 2));
    EXPECT_LT(job->GetProcess(), 1.0f);
}

TEST_F(FileServerTest, ErrorStatusIsNotSavedAsTheFile) {
    auto job = std::make_shared<HttpDownload>(Url("/status/404"), folder.string(), kMaxBytes);
    bool done = false;
    job->StartDownload([&] { done = true; });
    ASSERT_TRUE(device.TickUntil([&] { return device.LogContains("HTTP status 404"); }));
    EXPECT_FALSE(done);
    // The last part of the address, "404", would have been the file's name.
    EXPECT_FALSE(fs::exists(folder / "404"));
}

TEST_F(FileServerTest, FileLargerThanTheCapIsRefusedAnnouncedOrNot) {
    for (const char* path : {"/files/clip.mp4", "/unannounced/clip.mp4"}) {
        // The content is 50000 bytes over this cap. The first path is refused by its announced
        // length, the second only once the received bytes pass the cap.
        auto job = std::make_shared<HttpDownload>(Url(path), folder.string(), 100000);
        bool done = false;
        job->StartDownload([&] { done = true; });
        ASSERT_TRUE(device.TickUntil([&] {
            return device.LogContains("file too large (more than 100000 bytes)");
        })) << path;
        // Otherwise the second round would find the message of the first and stop waiting too
        // early.
        device.world->log().ClearCapture();
        EXPECT_FALSE(done) << path;
        EXPECT_FALSE(fs::exists(folder / "clip.mp4")) << path;
        EXPECT_FALSE(fs::exists(folder / "clip.temp")) << path;
        // A chunk is counted before it is checked, so the count may pass the cap by up to one
        // chunk.
        EXPECT_LE(job->GetCurrentLength(), 100000 + 32768) << path;
    }
    // Within the cap, a file of unknown length completes.
    auto job = std::make_shared<HttpDownload>(Url("/unannounced/clip.mp4"), folder.string(), kMaxBytes);
    bool done = false;
    job->StartDownload([&] { done = true; });
    ASSERT_TRUE(device.TickUntil([&] { return done; }));
    EXPECT_TRUE(Read(folder / "clip.mp4") == content);
}

// Percent codes are not decoded, so "%2f" stays ordinary text and does not act as a slash.
// Backslashes are dropped, which joins "a\..\b.mp4" into the harmless single name "a..b.mp4".
TEST(DownloadFileName, NeverLeavesTheFolder) {
    struct Case {
        const char* url;
        const char* name;
    } cases[] = {
        {"http://h/a/b/clip.mp4", "clip.mp4"},
        {"http://h/clip.mp4?x=1/../../y", "clip.mp4"},
        {"http://h/a/..", "download"},
        {"http://h/", "download"},
        {"http://h/a/..%2f..%2fetc", "..%2f..%2fetc"},
        {"http://h/a\\..\\b.mp4", "a..b.mp4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DownloadFileName(c.url), c.name) << c.url;
}

} // namespace
} // namespace dc
