/*
 * Turns the configuration between JSON text and a MakerConfig and answers lookups on the result.
 * ParseMakerConfig starts from a default MakerConfig and overwrites only the members the text
 * names, so a short file is enough. Bad input ends in std::invalid_argument, whether the syntax, a
 * type or a value is wrong.
 */
#include "server/maker/MakerConfig.h"

#include <stdexcept>

namespace dc::maker {

using nlohmann::json;

// With {"Gem": {"*": 500, "ad": 200}}, the source "ad" gets total 500 and source 200, while an
// unlisted source gets total 500 and keeps the default source limit. An unlisted data key keeps
// both defaults.
DailyLimits MakerConfig::DailyLimitsOf(const std::string& dataKey, const std::string& source) const {
    DailyLimits limits;
    auto key = dailyLimits.find(dataKey);
    if (key == dailyLimits.end()) return limits;
    if (auto any = key->second.find("*"); any != key->second.end()) limits.total = any->second;
    // A source that is itself called "*" would otherwise find the total again and have it counted
    // as its own limit too.
    if (source == "*") return limits;
    if (auto found = key->second.find(source); found != key->second.end()) limits.source = found->second;
    return limits;
}

// The pointer leads into products, so it is valid only while this configuration lives and its list
// stays unchanged.
const json* MakerConfig::FindProduct(int64_t id) const {
    for (const json& product : products) {
        if (product.value("id", int64_t{-1}) == id) return &product;
    }
    return nullptr;
}

namespace {

template <class T>
void Take(const json& j, const char* name, T& field) {
    if (auto found = j.find(name); found != j.end()) field = found->get<T>();
}

// Checks the outer kind only; the entries inside are taken over as they are.
void TakeKind(const json& j, const char* name, json& field, json::value_t kind) {
    auto found = j.find(name);
    if (found == j.end()) return;
    if (found->type() != kind) throw std::invalid_argument(std::string(name) + " has the wrong type");
    field = *found;
}

} // namespace

MakerConfig ParseMakerConfig(const std::string& text) {
    // The false turns parse exceptions off, so a syntax error comes back as a discarded value and
    // is reported below.
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        throw std::invalid_argument("the configuration is not a JSON object");
    }
    MakerConfig config;
    try {
        Take(j, "appName", config.appName);
        Take(j, "inviteDataKey", config.inviteDataKey);
        Take(j, "inviteRewardAmount", config.inviteRewardAmount);
        Take(j, "fillInviteRewardAmount", config.fillInviteRewardAmount);
        Take(j, "inviteUrl", config.inviteUrl);
        Take(j, "dailyLimits", config.dailyLimits);
    } catch (const json::exception& error) {
        throw std::invalid_argument(std::string("configuration: ") + error.what());
    }
    if (config.inviteRewardAmount < 0 || config.fillInviteRewardAmount < 0) {
        throw std::invalid_argument("invitation rewards must not be negative");
    }
    // These stand outside the try block because TakeKind throws std::invalid_argument itself.
    TakeKind(j, "countries", config.countries, json::value_t::array);
    TakeKind(j, "products", config.products, json::value_t::array);
    TakeKind(j, "ads", config.ads, json::value_t::object);
    TakeKind(j, "mutualPush", config.mutualPush, json::value_t::array);
    return config;
}

// Uses the same member names as ParseMakerConfig, so the text can be read back. A member added to
// one function has to be added to the other.
std::string WriteMakerConfig(const MakerConfig& config) {
    json j = {{"appName", config.appName},
              {"inviteDataKey", config.inviteDataKey},
              {"inviteRewardAmount", config.inviteRewardAmount},
              {"fillInviteRewardAmount", config.fillInviteRewardAmount},
              {"inviteUrl", config.inviteUrl},
              {"dailyLimits", config.dailyLimits},
              {"countries", config.countries},
              {"products", config.products},
              {"ads", config.ads},
              {"mutualPush", config.mutualPush}};
    return j.dump();
}

} // namespace dc::maker
