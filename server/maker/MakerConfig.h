#pragma once

// What the maker's server hands out from its configuration: rewards, daily limits, the
// country and product lists, the advert configuration and the cross-promotion positions.
// Loaded from a JSON file by the administration command and kept in storage.

#include "server/maker/DailyLimits.h"

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace dc::maker {

struct MakerConfig {
    std::string appName = "Dice Court";
    std::string inviteDataKey = "Gem";   // balance that invitation rewards go to
    int64_t inviteRewardAmount = 100;    // to the owner of the redeemed code
    int64_t fillInviteRewardAmount = 50; // to the player who redeems it
    // The link a player shares: "{code}" is replaced by the invitation code, which the store
    // hands to the new install as its referrer.
    std::string inviteUrl =
        "https://play.google.com/store/apps/details?id=com.dicecourt.ludo&referrer={code}";
    // dataKey -> source -> most that may be added per UTC day; "*" caps the day's total over
    // every source of the data key (the names are the client's, so it cannot pick a fresh one).
    std::map<std::string, std::map<std::string, int64_t>> dailyLimits;
    nlohmann::json countries = nlohmann::json::array();  // Countrie records
    nlohmann::json products = nlohmann::json::array();   // Product records, plus "dataKey"
    nlohmann::json ads = nlohmann::json::object();       // ReqAds
    nlohmann::json mutualPush = nlohmann::json::array(); // MutualPushPositionInfo records

    // The daily limits an increase of this source of this data key counts against.
    DailyLimits DailyLimitsOf(const std::string& dataKey, const std::string& source) const;
    // The product with this id, or nullptr.
    const nlohmann::json* FindProduct(int64_t id) const;
};

// Throws std::invalid_argument with a readable message when the text is not a valid
// configuration; absent members keep their defaults.
MakerConfig ParseMakerConfig(const std::string& text);
std::string WriteMakerConfig(const MakerConfig& config);

} // namespace dc::maker
