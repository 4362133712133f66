/*
 * Converts advert configurations to and from JSON and assembles them piece by piece. Both
 * constructors fill the same record, the setters overwrite parts of it and return the builder for
 * chaining, and `Build` hands out a copy of the result. The JSON functions leave the identifier
 * pairs to the QiriSDK converters and handle the remaining members themselves.
 */
#include "ads/AdsConfigBuilder.h"

#include <array>

namespace dc {

namespace {

// Indexed by the numeric value of `AdsType`, so the order must match the enumerators: `VungleAds`
// is 5 and takes the sixth string.
constexpr std::array<const char*, 7> kAdsTypeNames = {
    "GoogleAds", "VideoNetAds", "FacebookAds", "MoPubAds", "AdColonyAds", "VungleAds", "IronSourceAds"};

// A missing or null member leaves `field` as it was, which is how defaults survive; a value of
// another type makes `get_to` throw.
template <class T>
void ReadIfPresent(const nlohmann::json& json, const char* key, T& field) {
    auto it = json.find(key);
    if (it != json.end() && !it->is_null()) it->get_to(field);
}

} // namespace

void WriteAdsConfig(nlohmann::json& json, const AdsConfig& config) {
    QiriSDK::to_json(json, static_cast<const AdsConfigBuilder::AdsIDs&>(config));
    json["Name"] = config.Name;
    json["Type"] = config.Type;
    json["IsTest"] = config.IsTest;
}

void ReadAdsConfig(const nlohmann::json& json, AdsConfig& config) {
    QiriSDK::from_json(json, static_cast<AdsConfigBuilder::AdsIDs&>(config));
    ReadIfPresent(json, "Name", config.Name);
    ReadIfPresent(json, "Type", config.Type);
    ReadIfPresent(json, "IsTest", config.IsTest);
}

AdsConfigBuilder::AdsConfigBuilder(std::string name, AdsType type) {
    config_.Name = std::move(name);
    config_.Type = AdsTypeName(type);
}

AdsConfigBuilder::AdsConfigBuilder(const std::string& json) {
    // With exceptions turned off, malformed text gives a discarded value, which the object check
    // below rejects.
    auto parsed = nlohmann::json::parse(json, nullptr, false);
    if (!parsed.is_object()) return;
    try {
        ReadAdsConfig(parsed, config_);
    } catch (const nlohmann::json::exception&) {
        // The throw can come after some members were already read, so the half-filled record is
        // replaced as a whole.
        config_ = AdsConfig{};
    }
}

AdsConfigBuilder& AdsConfigBuilder::SetIsTest(bool isTest) {
    config_.IsTest = isTest;
    return *this;
}

AdsConfigBuilder& AdsConfigBuilder::SetAppID(std::string android, std::string ios) {
    // `ID` takes the iOS identifier first while the setters take Android first, so the arguments
    // change places here and in the other pair setters.
    return SetAppID(ID{std::move(ios), std::move(android)});
}
AdsConfigBuilder& AdsConfigBuilder::SetAppID(ID id) {
    config_.AppID = std::move(id);
    return *this;
}
AdsConfigBuilder& AdsConfigBuilder::SetBannerID(std::string android, std::string ios) {
    return SetBannerID(ID{std::move(ios), std::move(android)});
}
AdsConfigBuilder& AdsConfigBuilder::SetBannerID(ID id) {
    config_.BannerID = std::move(id);
    return *this;
}
AdsConfigBuilder& AdsConfigBuilder::SetInterstitialID(std::string android, std::string ios) {
    return SetInterstitialID(ID{std::move(ios), std::move(android)});
}
AdsConfigBuilder& AdsConfigBuilder::SetInterstitialID(ID id) {
    config_.InterstitialID = std::move(id);
    return *this;
}
AdsConfigBuilder& AdsConfigBuilder::SetRewardedVideoID(std::string android, std::string ios) {
    return SetRewardedVideoID(ID{std::move(ios), std::move(android)});
}
AdsConfigBuilder& AdsConfigBuilder::SetRewardedVideoID(ID id) {
    config_.RewardedVideoID = std::move(id);
    return *this;
}
AdsConfigBuilder& AdsConfigBuilder::SetNativeAdID(std::string android, std::string ios) {
    return SetNativeAdID(ID{std::move(ios), std::move(android)});
}
AdsConfigBuilder& AdsConfigBuilder::SetNativeAdID(ID id) {
    config_.NativeAdID = std::move(id);
    return *this;
}

std::optional<AdsConfig> AdsConfigBuilder::Build() const {
    if (config_.Name.empty()) return std::nullopt;
    return config_;
}

const char* AdsConfigBuilder::AdsTypeName(AdsType type) {
    // There is no range check: `type` must be one of the declared enumerators.
    return kAdsTypeNames[static_cast<size_t>(type)];
}

std::optional<AdsConfigBuilder::AdsType> AdsConfigBuilder::ParseAdsType(const std::string& name) {
    for (size_t i = 0; i < kAdsTypeNames.size(); ++i) {
        // The match is exact, including case, and the index found is the enumerator's value.
        if (name == kAdsTypeNames[i]) return static_cast<AdsType>(i);
    }
    return std::nullopt;
}

} // namespace dc
