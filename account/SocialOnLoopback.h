#pragma once

// Test support: one device against the real back-end and social-network stand-in on loopback.
// The device has its PlayFabManager and a FacebookManager whose social client the fixture pumps
// itself (the manager's object stays inactive, so its start-up sequence does not run).

#include "account/FacebookManager.h"
#include "account/PlayFabManager.h"
#include "account/StaticStrings.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "match/GameManager.h"
#include "platform/backend/BackendClient.h"
#include "server/common/TestStorage.h"
#include "server/host/ServerHost.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>

namespace dc {

class SocialOnLoopback : public ::testing::Test {
protected:
    void SetUp() override {
        storage = std::make_unique<server::TestStorage>("sqlite");
        server::ServerHostOptions options;
        options.dataDir = storage->dir.path();
        options.databaseUrl = storage->url;
        options.only = {"backend", "social"};
        host = std::make_unique<server::ServerHost>(options);
        host->Start();
        WorldOptions worldOptions;
        worldOptions.logToConsole = false;
        world = std::make_unique<World>(worldOptions);
        scope = std::make_unique<World::Scope>(*world);
        BackendClient::Current().Configure(Address("backend"), StaticStrings::PlayFabTitleID);
        manager = &GameObject::Create("PlayFabManager").AddComponent<PlayFabManager>();
        GameObject& facebookObject = GameObject::Create("FacebookManager");
        facebookObject.SetActive(false);
        facebook = &facebookObject.AddComponent<FacebookManager>();
        facebook->social.Configure(Address("social"));
        GameManager::Instance().facebookManager = facebook;
    }

    void TearDown() override {
        GameManager::Instance().facebookManager = nullptr;
        scope.reset();
        world.reset();
        if (host) host->Stop();
    }

    std::string Address(const std::string& role) const {
        return "http://127.0.0.1:" + std::to_string(host->port(role));
    }

    // Runs the world and the social client until `done`, for at most ten seconds.
    bool TickUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            world->tick();
            facebook->social.Service();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    // Until no back-end call is in flight.
    void Settle() {
        ASSERT_TRUE(TickUntil([] { return BackendClient::Current().pending() == 0; }));
    }

    // Logs in a new guest with that player name (and more of its record); returns its account id.
    std::string Guest(const std::string& name, const UserDataUpdate& more = {}) {
        std::string id;
        BackendClient::Current().LoginWithCustomID(
            "guest-" + name, true, [&](const LoginResult& result) { id = result.PlayFabId; },
            [](const BackendError& error) { ADD_FAILURE() << error.errorMessage; });
        Settle();
        UserDataUpdate record = more;
        record["PlayerName"] = name;
        BackendClient::Current().UpdateUserData(
            record, UserDataPermission::Public, [] {},
            [](const BackendError& error) { ADD_FAILURE() << error.errorMessage; });
        Settle();
        manager->PlayFabId = id;
        return id;
    }

    // Logs the device in to the social network as that account (made when new); returns its id.
    std::string SocialLogin(const std::string& name) {
        std::string id;
        facebook->social.LogInWithReadPermissions(
            name, {"public_profile"}, [&](std::optional<SocialAccessToken> token, const std::string& error) {
                if (token)
                    id = token->userId;
                else
                    ADD_FAILURE() << error;
            });
        EXPECT_TRUE(TickUntil([&] { return !id.empty(); }));
        world->prefs().SetString("LoggedType", "Facebook");
        return id;
    }

    std::unique_ptr<server::TestStorage> storage;
    std::unique_ptr<server::ServerHost> host;
    std::unique_ptr<World> world;
    std::unique_ptr<World::Scope> scope;
    PlayFabManager* manager = nullptr;
    FacebookManager* facebook = nullptr;
};

} // namespace dc
