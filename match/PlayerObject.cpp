/*
 * Builds a seat's identity, deriving the computer-seat flag from the id, and draws made-up profile
 * numbers as text records.
 */
#include "match/PlayerObject.h"

#include "engine/core/Random.h"

namespace dc {

// The flag reads the member id, not the moved-from parameter; this works because id is declared
// before isBot.
PlayerObject::PlayerObject(std::string name_, std::string id_, std::shared_ptr<Sprite> avatar_)
    : name(std::move(name_)), avatar(std::move(avatar_)), id(std::move(id_)), isBot(IsBotId(id)) {}

bool PlayerObject::IsBotId(const std::string& id) {
    return id.find("_BOT") != std::string::npos;
}

UserDataMap PlayerObject::InventedBotStatistics(Random& local) {
    auto entry = [](int value) { return UserDataRecord{std::to_string(value), "", "Public"}; };
    UserDataMap stats;
    stats["GamesPlayed"] = entry(local.Range(500, 1000));
    stats["TwoPlayerWins"] = entry(local.Range(1, 250));
    stats["FourPlayerWins"] = entry(local.Range(1, 250));
    // Gives 1,000,000 to 4,999,900 in steps of 100, as the upper bound is excluded.
    stats["TotalEarnings"] = entry(100 * local.Range(10000, 50000));
    stats["Coins"] = entry(100 * local.Range(1, 10000));
    return stats;
}

} // namespace dc
