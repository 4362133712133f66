#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace dc {

// The advert configuration records and the builder that makes one. JSON members are written
// in field order, base-record members first, so a stored record reads back unchanged.
class AdsConfigBuilder {
public:
    struct ID {
        std::string IOS;
        std::string Android;
    };

    struct AdsIDs {
        ID AppID;
        ID BannerID;
        ID RewardedVideoID;
        ID InterstitialID;
        ID NativeAdID;
    };

    struct AdsConfig : AdsIDs {
        std::string Name;
        std::string Type = "GoogleAds";
        bool IsTest = false;
    };

    enum class AdsType {
        GoogleAds = 0,
        VideoNetAds,
        FacebookAds,
        MoPubAds,
        AdColonyAds,
        VungleAds,
        IronSourceAds
    };

    AdsConfigBuilder(std::string name, AdsType type);
    // Members absent from the text keep their defaults; text that is not a JSON object gives
    // an empty configuration, which `Build` refuses.
    explicit AdsConfigBuilder(const std::string& json);

    AdsConfigBuilder& SetIsTest(bool isTest);
    AdsConfigBuilder& SetAppID(std::string android, std::string ios);
    AdsConfigBuilder& SetAppID(ID id);
    AdsConfigBuilder& SetBannerID(std::string android, std::string ios);
    AdsConfigBuilder& SetBannerID(ID id);
    AdsConfigBuilder& SetInterstitialID(std::string android, std::string ios);
    AdsConfigBuilder& SetInterstitialID(ID id);
    AdsConfigBuilder& SetRewardedVideoID(std::string android, std::string ios);
    AdsConfigBuilder& SetRewardedVideoID(ID id);
    AdsConfigBuilder& SetNativeAdID(std::string android, std::string ios);
    AdsConfigBuilder& SetNativeAdID(ID id);

    // None when the configuration has no name.
    std::optional<AdsConfig> Build() const;

    static const char* AdsTypeName(AdsType type);
    static std::optional<AdsType> ParseAdsType(const std::string& name);

private:
    AdsConfig _Config;
};

using AdsConfig = AdsConfigBuilder::AdsConfig;

void to_json(nlohmann::ordered_json& json, const AdsConfigBuilder::ID& id);
void from_json(const nlohmann::ordered_json& json, AdsConfigBuilder::ID& id);
// The identifier pairs of `AdsIDs`, then the members of `AdsConfig`.
void WriteAdsConfig(nlohmann::ordered_json& json, const AdsConfig& config);
// Reads the members present; members of the wrong type are an error (nlohmann throws).
void ReadAdsConfig(const nlohmann::ordered_json& json, AdsConfig& config);

} // namespace dc
