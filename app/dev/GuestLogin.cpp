#include "app/dev/GuestLogin.h"

#include "account/MyPlayerData.h"
#include "account/PlayFabManager.h"
#include "engine/core/World.h"
#include "match/GameManager.h"
#include "platform/backend/BackendClient.h"

#include <cstdio>
#include <memory>
#include <random>

namespace dc {

namespace {

constexpr const char* kGuestIdKey = "unique_identifier";

// A random GUID in its 36-character hyphenated form. It is a credential: never logged.
std::string NewGuid() {
    std::random_device device;
    unsigned char bytes[16];
    for (unsigned char& byte : bytes)
        byte = static_cast<unsigned char>(device());
    bytes[6] = (bytes[6] & 0x0f) | 0x40;
    bytes[8] = (bytes[8] & 0x3f) | 0x80;
    char text[37];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                  bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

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
        auto self = Self();
        BackendClient::Current().GetUserData(
            playFabId,
            [self, mayInitialise](const UserDataMap& data) {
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
    std::string guestId = world.prefs().GetString(kGuestIdKey, "");
    if (guestId.empty()) {
        guestId = NewGuid();
        world.prefs().SetString(kGuestIdKey, guestId);
        world.prefs().Save();
    }
    auto login = std::make_shared<Login>(Login{world, std::move(done), {}, {}});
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

} // namespace dc
