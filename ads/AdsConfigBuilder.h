#pragma once

#include "wire/maker/ReqRecords.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace dc {

// The advert configuration records and the builder that makes one. The identifier pairs are
// the same records the maker's server sends in its advert configuration.
class AdsConfigBuilder {
public:
    using ID = QiriSDK::ID;
    using AdsIDs = QiriSDK::AdsIDs;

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
    AdsConfig config_;
};

using AdsConfig = AdsConfigBuilder::AdsConfig;

// The identifier pairs of `AdsIDs` and the members of `AdsConfig`.
void WriteAdsConfig(nlohmann::json& json, const AdsConfig& config);
// Reads the members present; a member of the wrong type is an error (nlohmann throws).
void ReadAdsConfig(const nlohmann::json& json, AdsConfig& config);

} // namespace dc
