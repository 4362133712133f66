/*
 * Logs the device in as a guest through a chain of back-end callbacks: login, reading the user
 * data, and for a new record a write followed by a second read. One shared Login object carries
 * the state along the chain, and each way out of it reports through done. RunUntil lets a caller
 * wait by ticking the world.
 */
#include "app/dev/GuestLogin.h"

#include "account/GuestIdentifier.h"
#include "account/MyPlayerData.h"
#include "account/PlayFabManager.h"
#include "engine/core/World.h"
#include "match/GameManager.h"
#include "platform/backend/BackendClient.h"
#include "platform/credentials/CredentialStore.h"

#include <memory>
#include <thread>

namespace dc {

namespace {

// The world is held by reference and must outlive the pending callbacks.
struct Login {
    World& world;
    std::function<void(bool)> done;
    std::string playFabId;

    void Fail(const std::string& what, const BackendError& error) {
        world.log().Error(what + error.errorMessage);
        done(false);
    }

    // Loads the record; one that was never initialised for this title gets its initial record.
    void LoadRecord(bool mayInitialise) {
        // The captured strong pointer keeps this object alive until the back-end answers; the
        // member is weak so that the object does not own itself.
        auto self = Self();
        BackendClient::Current().GetUserData(
            playFabId,
            [self, mayInitialise](const UserDataMap& data) {
                // Only the first read may initialise. The read after the write passes false, so a
                // record still lacking the key is accepted instead of being written again in a
                // loop.
                if (!data.count(MyPlayerData::TitleFirstLoginKey) && mayInitialise) {
                    self->Initialise(data);
                    return;
                }
                GameManager::Instance().myPlayerData = std::make_shared<MyPlayerData>(data, true);
                self->world.prefs().SetString("LoggedType", "Guest");
                self->world.prefs().Save();
                self->done(true);
            },
            [self](const BackendError& error) { self->Fail("Data updated error ", error); });
    }

    void Initialise(const UserDataMap& data) {
        UserDataUpdate update = MyPlayerData::InitialUserData(false);
        update["LoggedType"] = "Guest";
        // A name already in the record is left out of the update; otherwise it becomes "Guest" and
        // six random digits.
        if (!data.count(MyPlayerData::PlayerName)) {
            std::string name = "Guest";
            for (int i = 0; i < 6; ++i)
                name += static_cast<char>('0' + world.random().Range(0, 9));
            update[MyPlayerData::PlayerName] = name;
        }
        auto self = Self();
        BackendClient::Current().UpdateUserData(
            update, UserDataPermission::Public, [self] { self->LoadRecord(false); },
            [self](const BackendError& error) { self->Fail("Data updated error ", error); });
    }

    std::shared_ptr<Login> Self() { return self.lock(); }
    std::weak_ptr<Login> self;
};

} // namespace

void LoginGuest(World& world, std::function<void(bool ok)> done) {
    CredentialStore credentials(world.application().persistentDataPath);
    credentials.MigratePlainPreferences(world.prefs());
    const std::string guestId = GuestIdentifier(credentials);
    auto login = std::make_shared<Login>(Login{world, std::move(done), {}, {}});
    // Must be set before the request goes out: LoadRecord and Initialise get their strong pointer
    // from it, and it can't exist before the shared pointer does.
    login->self = login;
    BackendClient::Current().LoginWithCustomID(
        guestId, true,
        [login](const LoginResult& result) {
            login->playFabId = result.PlayFabId;
            if (PlayFabManager* manager = GameManager::Instance().playfabManager)
                manager->PlayFabId = result.PlayFabId;
            login->world.log().Info("Got PlayFabID: " + result.PlayFabId);
            login->LoadRecord(true);
        },
        [login](const BackendError& error) {
            login->Fail("Error logging in player with custom ID:", error);
        });
}

// The condition is tested before the deadline, so success in the last tick still counts, and one
// already true returns without a tick. The limit is checked only between ticks, so a slow tick can
// overrun it.
bool RunUntil(World& world, const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        world.tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace dc
