#pragma once

#include "platform/backend/UserData.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dc {

// A profile integer that does not parse: the operation that needed it stops, so a damaged
// balance is never replaced by one counted from 0.
class PlayerDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One player's profile record (the local player's or another player's) with typed getters and
// the one write path. `data` is exactly what the back-end returned; it is absent until the
// first load.
class MyPlayerData {
public:
    inline static const std::string TitleFirstLoginKey = "TitleFirstLogin";
    inline static const std::string TotalEarningsKey = "TotalEarnings";
    inline static const std::string GamesPlayedKey = "GamesPlayed";
    inline static const std::string TwoPlayerWinsKey = "TwoPlayerWins";
    inline static const std::string FourPlayerWinsKey = "FourPlayerWins";
    inline static const std::string PlayerName = "PlayerName";
    inline static const std::string CoinsKey = "Coins";
    inline static const std::string ChatsKey = "Chats";
    inline static const std::string EmojiKey = "Emoji";
    inline static const std::string AvatarIndexKey = "AvatarIndex";
    inline static const std::string FortuneWheelLastFreeKey = "FortuneWheelLastFreeTime";
    inline static const std::string FreeGiftKey = "FreeGift";

    std::optional<UserDataMap> data;

    // The empty record used before the first load.
    MyPlayerData() = default;
    // A loaded record. With myData set it is the local player's own record: it also sets the
    // shown name and avatar of GameManager and logs "MY DATA LOADED".
    MyPlayerData(UserDataMap loaded, bool myData);

    // The integer getters throw PlayerDataError when the stored text is not a 32-bit integer;
    // a missing key reads as 0.
    int GetCoins() const;
    int GetTotalEarnings() const;
    int GetTwoPlayerWins() const;
    int GetFourPlayerWins() const;
    int GetPlayedGamesCount() const;
    std::string GetAvatarIndex() const;
    std::string GetChats() const;
    std::string GetEmoji() const;
    std::string GetPlayerName() const;
    // When the key is missing, the current time stamp is written under it and returned.
    std::string GetLastFortuneTime();
    std::string GetLastGiftTime();

    // The write path: overwrites cached keys (keys the cache lacks are not added), then sends
    // the whole update with public permission. The result is only logged.
    void UpdateUserData(const UserDataUpdate& update);
    // Writes what `build` makes from the record. When a value it reads is damaged, the error is
    // logged and nothing is written; false then.
    bool UpdateFrom(const std::function<UserDataUpdate()>& build);

    // The initial record of a new account.
    static UserDataUpdate InitialUserData(bool fb);

    // A pack list owns a pack when it holds the pack's index between apostrophes.
    static bool IsPackOwned(std::string_view packList, int index);

    // Profile integers: decimal text, surrounding white space and a leading sign allowed, 32 bits.
    static std::optional<int> ParseInt(std::string_view text);

private:
    const std::string* Find(const std::string& key) const;
    int GetInt(const std::string& key) const;
    std::string GetTimeOrWriteNow(const std::string& key);
};

// GameManager.myPlayerData of the current world: the local player's record, created empty on
// first use (the shared state lives below this layer and cannot create it itself).
MyPlayerData& LocalPlayerData();

} // namespace dc
