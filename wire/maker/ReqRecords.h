/*
 * Plain structs whose initial values stand in for whatever an answer leaves out, followed by a
 * macro list that declares the JSON functions of each. The list is expanded here for the
 * declarations and again in the source file for the definitions. A new record therefore needs its
 * struct, a Visit overload and an entry in the list; without the entry the JSON library has no
 * conversion for it.
 */
#pragma once

// Answer payloads of the maker's server, written by the server and read by the client (the
// QiriSDK names are the client library's). Reading matches members by name; a member that is
// absent (or of another kind) keeps its default.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace dc::QiriSDK {

struct ReqTime {
    // Text, not a number: a bare JSON number leaves it empty.
    std::string timestamp;
};

struct ReqRegister {
    std::string userId;
};

struct ReqLogin {
    std::string userId;
    // The flags start as false, so an answer that omits one reads the same as one that sends
    // false.
    bool inBlackList = false;
    bool isBlock = false;
    bool isWarn = false;
    bool hasFilledInviteCode = false;
    bool isCloseGlobalDraw = false;
    std::string forceVersion;
    std::string updateUrl;
};

struct ReqQuery {
    // Single precision: 0.1 is stored as the nearest float and is written back as
    // 0.10000000149011612.
    float value = 0;
};

// Answers without content: each is written as {}, and members in a received object are ignored.
struct ReqSync {};
struct ReqInvite {};
struct ReqWithdraw {};
struct ReqMutualPushCount {};
struct ReqSourceChannel {};

// The enumerator values are the numbers that appear in the JSON, so they must not be renumbered.
enum class ProductType : int { Paypal = 1, Amazon = 3 };

struct Product {
    int id = 0;
    std::string name;
    // Starts as 0, which is neither enumerator, so a missing channel can be told from a real one.
    ProductType appWithdrawChannelId{};
    std::string img;
    // Whole units only: a fraction in the JSON is cut off, so 12.5 reads as 12.
    int cost = 0;
    std::string appDataParamName;
    std::string appDataParamImg;
};

struct ReqProducts {
    std::vector<Product> list;
    // Read and written on its own; nothing ties it to the size of the list.
    int32_t total = 0;
};

struct Countrie {
    int id = 0;
    std::string name;
    std::string abbr;
    std::string img;
    // A number here, while the member of the same name in MutualPushAdsInfo is text.
    int weigh = 0;
    std::string createdAt;
    std::string updatedAt;
};

struct ReqCountries {
    std::vector<Countrie> list;
    int total = 0;
};

struct ReqUserInfo {
    int id = 0;
    int appId = 0;
    std::string inviteCode;
    std::string fromInviteCode;
    // The times stay as the text received; they are not parsed or checked.
    std::string lastLoginAt;
    std::string createdAt;
    std::string updatedAt;
    // The amounts and rewards are ints, so fractions are dropped and values beyond the int range
    // are ignored.
    int inviterFakeAmount = 0;
    int invitedFakeAmount = 0;
    std::string appName;
    int inviteAmount = 0;
    int inviteReward = 0;
    int appDataParamId = 0;
    std::string appDataParamImg;
    std::string appDataParamName;
    std::string dataKey;
    std::string inviteUrl;
    int inviteRewardAmount = 0;
    int fillInviteRewardAmount = 0;
};

enum class AdsType : int {
    GoogleAds = 0,
    VideoNetAds = 1,
    FacebookAds = 2,
    MoPubAds = 3,
    AdColonyAds = 4,
    VungleAds = 5,
};

// One text per platform. Member names match by exact case, so "ios" would not fill IOS.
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

// The inherited ids are part of the same JSON object: {"AppID": {"IOS": "x"}, "Name": "y"} fills
// both AppID.IOS and Name.
struct AdsInfo : AdsIDs {
    std::string Name;
    // Kept as text, so the JSON carries a name here and not an AdsType number.
    std::string Type = "GoogleAds";
    // Unlike most numbers here, these three do not start at 0: leaving them out gives 1, 20 and 5,
    // while an explicit 0 is kept as 0.
    int Weight = 1;
    int MaxSuccessCount = 20;
    int MaxFailCount = 5;
};

struct ReqAds {
    // Not checked against the names in AdsList when read.
    std::string DefaultName;
    std::vector<AdsInfo> AdsList;
};

struct MutualPushAdsInfo {
    int id = 0;
    std::string url;
    std::string long_url;
    std::string icon;
    // Text: a JSON number here is ignored and leaves it empty.
    std::string weigh;
    std::string icon_type;
};

struct MutualPushPositionInfo {
    std::string position;
    std::string banner_rule;
    std::vector<MutualPushAdsInfo> ads;
};

struct ReqMutualPush {
    std::vector<MutualPushPositionInfo> list;
};

// Every record read from or written as JSON; ReqRecords.cpp defines the pair for each.
#define DC_QIRI_RECORDS(X)                                                                                   \
    X(ReqTime)                                                                                               \
    X(ReqRegister)                                                                                           \
    X(ReqLogin)                                                                                              \
    X(ReqQuery)                                                                                              \
    X(ReqSync)                                                                                               \
    X(ReqInvite)                                                                                             \
    X(ReqWithdraw)                                                                                           \
    X(ReqMutualPushCount)                                                                                    \
    X(ReqSourceChannel)                                                                                      \
    X(Product)                                                                                               \
    X(ReqProducts)                                                                                           \
    X(Countrie)                                                                                              \
    X(ReqCountries)                                                                                          \
    X(ReqUserInfo)                                                                                           \
    X(ID)                                                                                                    \
    X(AdsIDs)                                                                                                \
    X(AdsInfo)                                                                                               \
    X(ReqAds)                                                                                                \
    X(MutualPushAdsInfo)                                                                                     \
    X(MutualPushPositionInfo)                                                                                \
    X(ReqMutualPush)

// from_json fills an existing object, so absent members keep what that object held; json's
// get<T>() begins with a default one. Both functions must stay in the records' namespace for the
// JSON library to find them.
#define DC_QIRI_DECLARE_JSON(T)                                                                              \
    void from_json(const nlohmann::json& j, T& r);                                                           \
    void to_json(nlohmann::json& j, const T& r);
DC_QIRI_RECORDS(DC_QIRI_DECLARE_JSON)
#undef DC_QIRI_DECLARE_JSON

} // namespace dc::QiriSDK
