/*
 * Wraps a player's profile record, whose values are all text, and turns them into numbers, names
 * and times. A missing key gives a default, while a malformed number throws PlayerDataError;
 * UpdateFrom catches that, so no update built on a bad value is sent. Writes go through
 * UpdateUserData, which changes the local copy and then the backend. Loading the player's own
 * record also fills the name and avatar in GameManager.
 */
#include "account/MyPlayerData.h"

#include "account/StaticStrings.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Ticks.h"
#include "match/GameManager.h"
#include "match/StaticGameVariablesController.h"
#include "platform/backend/BackendClient.h"

#include <cstdint>
#include <limits>

namespace dc {

namespace {

bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The built-in avatar a record's "AvatarIndex" names; null for "fb", a bad index or no table.
std::shared_ptr<Sprite> BuiltInAvatar(const std::string& avatarIndex) {
    GameObject* holder = GameObject::Find(StaticGameVariablesController::kElementName);
    auto* table = holder ? holder->GetComponent<StaticGameVariablesController>() : nullptr;
    std::optional<int> index = MyPlayerData::ParseInt(avatarIndex);
    // The index comes from profile text, so it is checked against the table before use; with 5
    // avatars, 0 to 4 are valid.
    if (!table || !index || *index < 0 || *index >= static_cast<int>(table->avatars.size())) return nullptr;
    return table->avatars[*index];
}

} // namespace

MyPlayerData::MyPlayerData(UserDataMap loaded, bool myData) : data(std::move(loaded)) {
    // Another player's record must not replace our own name and avatar.
    if (!myData) return;
    GameManager& gameManager = GameManager::Instance();
    std::string avatarIndex = GetAvatarIndex();
    if (avatarIndex == "fb") {
        gameManager.avatarMy = gameManager.facebookAvatar;
    } else if (auto avatar = BuiltInAvatar(avatarIndex)) {
        gameManager.avatarMy = avatar;
    } else {
        // avatarMy keeps its earlier value in this case.
        Debug::LogWarning("No built-in avatar for AvatarIndex " + avatarIndex);
    }
    gameManager.nameMy = GetPlayerName();
    Debug::Log("MY DATA LOADED");
}

// Accepts one whole decimal integer with an optional sign and outer blanks: " +42 " gives 42,
// while "4 2", "-" and an empty text give nothing.
std::optional<int> MyPlayerData::ParseInt(std::string_view text) {
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // Checked at each digit, so the 64-bit value cannot overflow on long input. One above the
        // maximum is let through because -2147483648 needs it.
        if (value > std::int64_t{std::numeric_limits<int>::max()} + 1) return std::nullopt;
    }
    if (negative) value = -value;
    // Refuses 2147483648 without a minus sign, which the loop let pass.
    if (value > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(value);
}

// Null means either no record or no such key. The pointer leads into the record, so it must not
// outlive the entry.
const std::string* MyPlayerData::Find(const std::string& key) const {
    if (!data) return nullptr;
    auto it = data->find(key);
    return it == data->end() ? nullptr : &it->second.Value;
}

int MyPlayerData::GetInt(const std::string& key) const {
    const std::string* text = Find(key);
    if (!text) return 0;
    if (auto value = ParseInt(*text)) return *value;
    throw PlayerDataError("Profile value of " + key + " is not a 32-bit integer: " + *text);
}

int MyPlayerData::GetCoins() const {
    return GetInt(CoinsKey);
}
int MyPlayerData::GetTotalEarnings() const {
    return GetInt(TotalEarningsKey);
}
int MyPlayerData::GetTwoPlayerWins() const {
    return GetInt(TwoPlayerWinsKey);
}
int MyPlayerData::GetFourPlayerWins() const {
    return GetInt(FourPlayerWinsKey);
}

int MyPlayerData::GetPlayedGamesCount() const {
    // Tells "no record" (-1) apart from a record without the key (0).
    return data ? GetInt(GamesPlayedKey) : -1;
}

std::string MyPlayerData::GetAvatarIndex() const {
    const std::string* value = Find(AvatarIndexKey);
    return value ? *value : std::string();
}

std::string MyPlayerData::GetChats() const {
    const std::string* value = Find(ChatsKey);
    return value ? *value : std::string();
}

std::string MyPlayerData::GetEmoji() const {
    const std::string* value = Find(EmojiKey);
    return value ? *value : std::string("error");
}

std::string MyPlayerData::GetPlayerName() const {
    const std::string* value = Find(PlayerName);
    return value ? *value : std::string("Error");
}

// When the key is missing, the current tick count is both returned and sent to the backend as
// decimal text.
std::string MyPlayerData::GetTimeOrWriteNow(const std::string& key) {
    if (const std::string* value = Find(key)) return *value;
    std::string now = std::to_string(NowTicks());
    UpdateUserData({{key, now}});
    return now;
}

std::string MyPlayerData::GetLastFortuneTime() {
    return GetTimeOrWriteNow(FortuneWheelLastFreeKey);
}
std::string MyPlayerData::GetLastGiftTime() {
    return GetTimeOrWriteNow(FreeGiftKey);
}

void MyPlayerData::UpdateUserData(const UserDataUpdate& update) {
    // Only keys already in the local record change here; others go to the backend alone. The
    // change comes before the backend answers and stays if the request fails.
    if (data) {
        for (const auto& [key, value] : update) {
            auto it = data->find(key);
            if (it != data->end()) it->second.Value = value;
        }
    }
    BackendClient::Current().UpdateUserData(
        update, UserDataPermission::Public, [] { Debug::Log("Data updated successfull "); },
        [](const BackendError& error) { Debug::Log("Data updated error " + error.errorMessage); });
}

bool MyPlayerData::UpdateFrom(const std::function<UserDataUpdate()>& build) {
    UserDataUpdate update;
    try {
        // The whole update is built before anything is sent, so one unreadable value stops all of
        // it.
        update = build();
    } catch (const PlayerDataError& error) {
        Debug::LogError(std::string(error.what()) + "; nothing was written");
        return false;
    }
    UpdateUserData(update);
    return true;
}

// The flag decides the starting coins and the avatar; "fb" is the value the constructor maps to
// facebookAvatar.
UserDataUpdate MyPlayerData::InitialUserData(bool fb) {
    return {
        {TotalEarningsKey, "0"},
        {ChatsKey, ""},
        {EmojiKey, ""},
        {CoinsKey,
         std::to_string(fb ? StaticStrings::initCoinsCountFacebook : StaticStrings::initCoinsCountGuest)},
        {AvatarIndexKey, fb ? "fb" : "0"},
        {GamesPlayedKey, "0"},
        {TwoPlayerWinsKey, "0"},
        {FourPlayerWinsKey, "0"},
        {TitleFirstLoginKey, "1"},
        {FortuneWheelLastFreeKey, std::to_string(NowTicks())},
    };
}

// Creates the record on first use, so callers need no null check. The reference is valid while
// GameManager keeps that object.
MyPlayerData& LocalPlayerData() {
    GameManager& gameManager = GameManager::Instance();
    if (!gameManager.myPlayerData) gameManager.myPlayerData = std::make_shared<MyPlayerData>();
    return *gameManager.myPlayerData;
}

bool MyPlayerData::IsPackOwned(std::string_view packList, int index) {
    // The quotes keep one number from matching inside another: index 1 looks for '1' and does not
    // find it in '12'.
    return packList.find("'" + std::to_string(index) + "'") != std::string_view::npos;
}

} // namespace dc
