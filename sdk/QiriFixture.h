#pragma once

// The real maker's server on loopback and a headless device whose client talks to it.

#include "engine/core/GameObject.h"
#include "sdk/Qiri.h"
#include "sdk/SdkTestWorld.h"
#include "server/common/TestStorage.h"
#include "server/maker/MakerServer.h"

#include <gtest/gtest.h>
#include <mutex>

namespace dc::QiriSDK {

struct SeenRequest {
    std::string method, path, query, body;
};

class QiriFixture : public ::testing::Test {
protected:
    explicit QiriFixture(WorldOptions worldOptions = SdkTestWorld::DefaultOptions()) {
        database = server::OpenDatabase("", storage.path());
        maker::MakerServerOptions options;
        options.settings.apps = {{"test-key", "test-secret"}};
        options.settings.now = [this] { return Qiri::GetTimestamp() + serverAhead; };
        options.filesDir = storage.path() / "files";
        options.onRequest = [this](const std::string& method, const std::string& path,
                                   const std::string& query, const std::string& body) {
            std::lock_guard lock(mutex);
            seen.push_back({method, path, query, body});
        };
        makerServer = std::make_unique<maker::MakerServer>(*database, options);
        port = makerServer->Start("127.0.0.1", 0);
        NewDevice(std::move(worldOptions));
    }

    // A new device in place of the current one: a restart when it keeps the data folder.
    void NewDevice(WorldOptions worldOptions) {
        runner_ = nullptr;
        device.reset();
        device = std::make_unique<SdkTestWorld>(std::move(worldOptions));
        qiri = &Qiri::Instance();
        qiri->autoLogin = false;
        qiri->apiHost = "http://127.0.0.1:" + std::to_string(port);
        qiri->Init("test-key", "test-secret");
    }

    std::vector<SeenRequest> Seen() {
        std::lock_guard lock(mutex);
        return seen;
    }
    void Forget() {
        std::lock_guard lock(mutex);
        seen.clear();
    }

    // Runs the login sequence to its end.
    void LoginNow() {
        bool done = false;
        runner().StartCoroutine(LoginThen(done));
        ASSERT_TRUE(device->TickUntil([&] { return done; }));
    }
    Routine LoginThen(bool& done) {
        Routine login = qiri->WaitForLogin(5);
        co_await login;
        done = true;
    }
    Component& runner() {
        if (!runner_) runner_ = &GameObject::Create("Runner").AddComponent<Component>();
        return *runner_;
    }

    // Waits for an answer of one of the client's operations.
    template <class T>
    std::optional<ReqContainer<T>> Await(const std::function<void(Answer<T>)>& operation) {
        std::optional<ReqContainer<T>> answer;
        bool done = false;
        operation([&](std::optional<ReqContainer<T>> a) {
            answer = std::move(a);
            done = true;
        });
        EXPECT_TRUE(device->TickUntil([&] { return done; }));
        return answer;
    }

    int64_t serverAhead = 0;
    server::TempDir storage;
    std::unique_ptr<server::Database> database;
    // Before the server, so that they outlive the requests it is still answering when it stops.
    std::mutex mutex;
    std::vector<SeenRequest> seen;
    std::unique_ptr<maker::MakerServer> makerServer;
    int port = 0;
    std::unique_ptr<SdkTestWorld> device;
    Qiri* qiri = nullptr;
    Component* runner_ = nullptr;
};

} // namespace dc::QiriSDK
