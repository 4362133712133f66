/*
 * Builds simulated players for matchmaking tests and drives them together on the test's own
 * thread. NewDevice takes a player through login, public profile, relay token and lobby, and
 * returns only after those waits. Waiting goes through Until, which ticks the world of each device
 * in turn, so earlier devices keep answering while a later one logs in. Singletons are looked up
 * in the current world, so code that touches a device first makes its world current with
 * World::Scope or Do.
 */
#pragma once

// Devices that find each other through the product's matchmaking: each is a world logged in as
// a guest on the real back-end, with a relay token from it, connected to the real relay (both
// of one ServerHost on loopback). The worlds run on virtual clocks, one frame each per round.
#include "account/PlayFabManager.h"
#include "account/StaticStrings.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "match/GameManager.h"
#include "match/StaticGameVariablesController.h"
#include "online/ControlAvatars.h"
#include "online/MatchmakingManager.h"
#include "online/RelayConnection.h"
#include "online/ServicesOnLoopback.h"
#include "platform/backend/BackendClient.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace dc {

struct MatchmakingDevice {
    std::unique_ptr<World> world;
    std::string id;
    int sceneLoads = 0;
    ControlAvatars* screen = nullptr;

    GameManager& game() const { return world->singleton<GameManager>(); }
    RelayClient& client() const {
        // The scope ends when this returns. A call through the returned reference that itself
        // looks up singletons belongs inside Do.
        World::Scope scope(*world);
        return RelayConnection::Instance().client;
    }
    MatchmakingManager& manager() const {
        World::Scope scope(*world);
        return MatchmakingManager::Instance();
    }
    // Runs `action` with this device's world current.
    void Do(const std::function<void()>& action) const {
        World::Scope scope(*world);
        action();
    }
    bool Logged(const std::string& text) const { return world->log().Contains(text); }
    // Empty means the window is hidden; the text is read only while it is active. Needs `screen`
    // with its window set, as BuildScreen does.
    std::string FailureShown() const {
        if (!screen->FailedToJoinRoomWindow->activeSelf()) return "";
        return screen->FailedToJoinRoomWindow->FindChild("Message")->GetComponent<Text>()->text;
    }
};

class MatchmakingFixture : public ServicesOnLoopback {
protected:
    void TearDown() override {
        for (auto& device : devices) {
            // The world is destroyed while it is current, so teardown code that asks for
            // singletons finds this device's own.
            World::Scope scope(*device->world);
            device->world.reset();
        }
    }

    // A device logged in (name "Name<n>", built-in avatar 2), in the relay's lobby, with a
    // matchmaking screen and the match choice of GameManager set.
    MatchmakingDevice& NewDevice(MyGameType type, MyGameMode mode = MyGameMode::Classic, int stake = 500) {
        return NewDevice(type, mode, stake, &MatchmakingFixture::BuildScreen);
    }
    // The same with the screens that `buildScreen` makes in the device's world.
    MatchmakingDevice& NewDevice(MyGameType type, MyGameMode mode, int stake,
                                 const std::function<ControlAvatars&()>& buildScreen) {
        // Stored before anything else, because the scene loader below keeps a reference to the
        // device and Until must already tick its world during the login.
        devices.push_back(std::make_unique<MatchmakingDevice>());
        MatchmakingDevice& device = *devices.back();
        const int number = static_cast<int>(devices.size());
        WorldOptions options;
        options.logToConsole = false;
        // Device 1 gets seed 7919, device 2 gets 15838: the worlds draw different numbers, yet the
        // same ones on each run.
        options.seed = static_cast<std::uint64_t>(number) * 7919;
        options.name = "D" + std::to_string(number);
        device.world = std::make_unique<World>(options);
        World::Scope scope(*device.world);
        device.world->scenes().Register("GameScene", [&device](World&) { ++device.sceneLoads; });

        GameObject& tables = GameObject::Create(StaticGameVariablesController::kElementName);
        tables.DontDestroyOnLoad();
        auto& images = tables.AddComponent<StaticGameVariablesController>();
        // Four pictures make the profile's index 2 valid and leave computer seats a choice of 0 to
        // 2.
        for (int i = 0; i < 4; ++i)
            images.avatars.push_back(Sprite::Filled("avatar" + std::to_string(i), 2, 2, Color{}));

        GameObject& holder = GameObject::Create("PlayFabManager");
        holder.DontDestroyOnLoad();
        GameManager& game = GameManager::Instance();
        // Set before connecting: the manager reports master and lobby through this object, and the
        // last wait below reads isInLobby from it.
        game.playfabManager = &holder.AddComponent<PlayFabManager>();
        game.type = type;
        game.mode = mode;
        game.payoutCoins = stake;
        game.requiredPlayers = type == MyGameType::TwoPlayer ? 2 : 4;
        device.screen = &buildScreen();

        BackendClient& backend = BackendClient::Current();
        backend.Configure("http://127.0.0.1:" + std::to_string(host->port("backend")),
                          StaticStrings::PlayFabTitleID);
        std::string token;
        bool failed = false;
        // Static, so numbering goes on across the tests of one process and a later test does not
        // log in to an earlier one's account.
        static int accounts = 0;
        const std::string customId = "matchmaking-device-" + std::to_string(++accounts);
        auto fail = [&failed](const BackendError&) { failed = true; };
        backend.LoginWithCustomID(
            customId, true,
            [&](const LoginResult& login) {
                device.id = login.PlayFabId;
                game.playfabManager->PlayFabId = login.PlayFabId;
                // Other devices read this record in RequestOpponentData, which drops a player
                // without LoggedType. Each request starts in the previous one's callback, since
                // the token is wanted only once the profile is stored.
                backend.UpdateUserData(
                    {{"PlayerName", "Name" + std::to_string(number)},
                     {"LoggedType", "Guest"},
                     {"AvatarIndex", "2"}},
                    UserDataPermission::Public,
                    [&] {
                        backend.GetPhotonAuthenticationToken(
                            StaticStrings::PhotonAppID, [&](const std::string& issued) { token = issued; },
                            fail);
                    },
                    fail);
            },
            fail);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning a reference cannot do.
        EXPECT_TRUE(Until([&] { return !token.empty() || failed; })) << "login of device " << number;
        EXPECT_FALSE(failed) << "login of device " << number;
        RelaySettings settings;
        settings.port = static_cast<std::uint16_t>(host->port("relay"));
        settings.appId = StaticStrings::PhotonAppID;
        EXPECT_TRUE(RelayConnection::Instance().Connect(settings, device.id, token));
        EXPECT_TRUE(Until([&] { return game.playfabManager->isInLobby; }))
            << "device " << number << " in the lobby";
        return device;
    }

    // The parts of the matchmaking screen that the manager calls into.
    static ControlAvatars& BuildScreen() {
        GameObject& root = GameObject::Create("MatchPlayers");
        root.DontDestroyOnLoad();
        auto& screen = root.AddComponent<ControlAvatars>();
        GameObject& failed = GameObject::Create("FailedToJoinRoomWindow", &root);
        GameObject::Create("Message", &failed).AddComponent<Text>();
        // Starts hidden, so FailureShown gives "" until the manager reports a failure.
        failed.SetActive(false);
        screen.FailedToJoinRoomWindow = &failed;
        return screen;
    }

    // Every device's frames until `done`, for at most ten real seconds.
    bool Until(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Round();
        }
        return true;
    }
    // Every device's frames for `seconds` of clock time.
    void Run(double seconds) {
        World& first = *devices.front()->world;
        const double until = first.scaledNow() + seconds;
        Until([&] { return first.scaledNow() >= until; });
    }
    void Round() {
        for (auto& device : devices) {
            World::Scope scope(*device->world);
            device->world->tick();
        }
        // Leaves real time for the servers' replies; otherwise the virtual clocks would run far
        // ahead of the network.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // Held by pointer so that a MatchmakingDevice& handed out earlier stays valid when the vector
    // grows.
    std::vector<std::unique_ptr<MatchmakingDevice>> devices;
};

} // namespace dc
