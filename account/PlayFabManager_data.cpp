/*
 * Loads the local player's record and changes it. A load replaces the record in GameManager and
 * then waits for the relay lobby before opening the menu. New accounts, coins and bought packs all
 * go through the record's own write path.
 */
#include "account/MyPlayerData.h"
#include "account/PlayFabManager.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "match/GameManager.h"
#include "platform/backend/BackendClient.h"

#include <algorithm>
#include <limits>

namespace dc {

void PlayFabManager::getPlayerDataRequest() {
    Debug::Log("Get player data request!!");
    std::weak_ptr<int> alive = lifetime;
    BackendClient::Current().GetUserData(
        PlayFabId,
        [this, alive](const UserDataMap& data) {
            // Must come first: the answer may arrive after the manager is destroyed, when no
            // member may be touched.
            if (alive.expired()) return;
            GameManager::Instance().myPlayerData = std::make_shared<MyPlayerData>(data, true);
            Debug::Log("Get player data request finish!!");
            // One wait per login: a second load restarts it instead of loading the menu twice.
            if (menuLoadingWait.valid()) StopCoroutine(menuLoadingWait);
            menuLoadingWait = StartCoroutine(waitForLobbyThenLoadMenu());
        },
        [](const BackendError& error) { Debug::Log("Data updated error " + error.errorMessage); });
}

Routine PlayFabManager::waitForLobbyThenLoadMenu() {
    while (true) {
        // Checks ten times a second with no time limit; the menu opens only when both flags are
        // set at the same check.
        co_await Wait(0.1f);
        if (isInMaster && isInLobby) {
            world().scenes().LoadScene("MenuScene");
            co_return;
        }
    }
}

void PlayFabManager::setInitNewAccountData(bool fb) {
    // The write adds no keys to the cache, so on an empty record the initial values become
    // readable only after the next load.
    LocalPlayerData().UpdateUserData(MyPlayerData::InitialUserData(fb));
}

void PlayFabManager::CheckIfFirstTitleLogin(const std::string& playFabId, bool fb) {
    std::weak_ptr<int> alive = lifetime;
    BackendClient::Current().GetUserData(
        playFabId,
        [this, alive, fb](const UserDataMap& data) {
            // The key's presence decides, whatever its value, so an existing balance is not reset.
            if (alive.expired() || data.contains(MyPlayerData::TitleFirstLoginKey)) return;
            Debug::Log("First login for this title. Set initial data");
            setInitNewAccountData(fb);
        },
        [](const BackendError& error) { Debug::Log("Data updated error " + error.errorMessage); });
}

void PlayFabManager::addCoinsRequest(int count) {
    // The effect plays 7 coins whatever the amount, and not for deductions.
    if (count > 0 && coinFlyEffect) coinFlyEffect(7);
    MyPlayerData& record = LocalPlayerData();
    // The sum is made in 64 bits and then limited: 2147483600 + 100 is stored as 2147483647. A
    // damaged balance makes GetCoins throw, and UpdateFrom then writes nothing.
    record.UpdateFrom([&] {
        // Saturate rather than wrap: a balance beyond 32 bits could never be read back.
        long long balance =
            std::clamp<long long>(static_cast<long long>(record.GetCoins()) + count,
                                  std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        return UserDataUpdate{{MyPlayerData::CoinsKey, std::to_string(balance)}};
    });
}

void PlayFabManager::updateBoughtChats(int index) {
    MyPlayerData& record = LocalPlayerData();
    // Buying pack 3 turns ";'1'" into ";'1';'3'", the quoted form IsPackOwned looks for. Nothing
    // checks for duplicates, which do not affect ownership.
    record.UpdateUserData({{MyPlayerData::ChatsKey, record.GetChats() + ";'" + std::to_string(index) + "'"}});
}

void PlayFabManager::UpdateBoughtEmojis(int index) {
    MyPlayerData& record = LocalPlayerData();
    record.UpdateUserData({{MyPlayerData::EmojiKey, record.GetEmoji() + ";'" + std::to_string(index) + "'"}});
}

} // namespace dc
