/*
 * Converts the records to and from JSON. The public from_json and to_json pairs hand over to
 * ReadValue and WriteValue, which walk a record through its Visit overload and call themselves
 * again for nested records and vectors. Visit passes a callback each member's JSON name together
 * with a reference to it, so changing a name there changes reading and writing alike, and a member
 * left out of Visit is neither read nor written.
 */
#include "wire/maker/ReqRecords.h"

#include <limits>
#include <type_traits>

namespace dc::QiriSDK {

namespace {

using nlohmann::json;

// Each record lists its members once; reading and writing both walk that list.
template <class F>
void Visit(ReqTime& r, F&& f) {
    f("timestamp", r.timestamp);
}
template <class F>
void Visit(ReqRegister& r, F&& f) {
    f("userId", r.userId);
}
template <class F>
void Visit(ReqLogin& r, F&& f) {
    f("userId", r.userId);
    f("inBlackList", r.inBlackList);
    f("isBlock", r.isBlock);
    f("isWarn", r.isWarn);
    f("hasFilledInviteCode", r.hasFilledInviteCode);
    f("isCloseGlobalDraw", r.isCloseGlobalDraw);
    f("forceVersion", r.forceVersion);
    f("updateUrl", r.updateUrl);
}
template <class F>
void Visit(ReqQuery& r, F&& f) {
    f("value", r.value);
}
// With no members to visit, such a record is written as {} and reading it stores nothing.
template <class F>
void Visit(ReqSync&, F&&) {}
template <class F>
void Visit(ReqInvite&, F&&) {}
template <class F>
void Visit(ReqWithdraw&, F&&) {}
template <class F>
void Visit(ReqMutualPushCount&, F&&) {}
template <class F>
void Visit(ReqSourceChannel&, F&&) {}
template <class F>
void Visit(Product& r, F&& f) {
    f("id", r.id);
    f("name", r.name);
    // Travels as a plain number through the ProductType branches of ReadValue and WriteValue.
    f("appWithdrawChannelId", r.appWithdrawChannelId);
    f("img", r.img);
    f("cost", r.cost);
    f("appDataParamName", r.appDataParamName);
    f("appDataParamImg", r.appDataParamImg);
}
template <class F>
void Visit(ReqProducts& r, F&& f) {
    f("list", r.list);
    f("total", r.total);
}
template <class F>
void Visit(Countrie& r, F&& f) {
    f("id", r.id);
    f("name", r.name);
    f("abbr", r.abbr);
    f("img", r.img);
    f("weigh", r.weigh);
    f("createdAt", r.createdAt);
    f("updatedAt", r.updatedAt);
}
template <class F>
void Visit(ReqCountries& r, F&& f) {
    f("list", r.list);
    f("total", r.total);
}
template <class F>
void Visit(ReqUserInfo& r, F&& f) {
    f("id", r.id);
    f("appId", r.appId);
    f("inviteCode", r.inviteCode);
    f("fromInviteCode", r.fromInviteCode);
    f("lastLoginAt", r.lastLoginAt);
    f("createdAt", r.createdAt);
    f("updatedAt", r.updatedAt);
    f("inviterFakeAmount", r.inviterFakeAmount);
    f("invitedFakeAmount", r.invitedFakeAmount);
    f("appName", r.appName);
    f("inviteAmount", r.inviteAmount);
    f("inviteReward", r.inviteReward);
    f("appDataParamId", r.appDataParamId);
    f("appDataParamImg", r.appDataParamImg);
    f("appDataParamName", r.appDataParamName);
    f("dataKey", r.dataKey);
    f("inviteUrl", r.inviteUrl);
    f("inviteRewardAmount", r.inviteRewardAmount);
    f("fillInviteRewardAmount", r.fillInviteRewardAmount);
}
template <class F>
void Visit(ID& r, F&& f) {
    f("IOS", r.IOS);
    f("Android", r.Android);
}
template <class F>
void Visit(AdsIDs& r, F&& f) {
    f("AppID", r.AppID);
    f("BannerID", r.BannerID);
    f("RewardedVideoID", r.RewardedVideoID);
    f("InterstitialID", r.InterstitialID);
    f("NativeAdID", r.NativeAdID);
}
template <class F>
void Visit(AdsInfo& r, F&& f) {
    // The cast selects the AdsIDs overload; without it this function would call itself forever.
    // The ids land in the same JSON object as Name and Type, not in a nested one.
    Visit(static_cast<AdsIDs&>(r), f);
    f("Name", r.Name);
    f("Type", r.Type);
    f("Weight", r.Weight);
    f("MaxSuccessCount", r.MaxSuccessCount);
    f("MaxFailCount", r.MaxFailCount);
}
template <class F>
void Visit(ReqAds& r, F&& f) {
    f("DefaultName", r.DefaultName);
    f("AdsList", r.AdsList);
}
template <class F>
void Visit(MutualPushAdsInfo& r, F&& f) {
    f("id", r.id);
    f("url", r.url);
    f("long_url", r.long_url);
    f("icon", r.icon);
    f("weigh", r.weigh);
    f("icon_type", r.icon_type);
}
template <class F>
void Visit(MutualPushPositionInfo& r, F&& f) {
    f("position", r.position);
    f("banner_rule", r.banner_rule);
    // The deepest nesting here: a ReqMutualPush holds positions, and each position holds its own
    // ads.
    f("ads", r.ads);
}
template <class F>
void Visit(ReqMutualPush& r, F&& f) {
    f("list", r.list);
}

// Declared ahead because the vector reader calls it for record elements, and argument-dependent
// lookup does not search the unnamed namespace.
template <class T>
void ReadValue(const json& j, T& field);

// No conversion between kinds: the number 5 does not become the text "5".
void ReadValue(const json& j, std::string& field) {
    if (j.is_string()) field = j.get<std::string>();
}
// Only JSON true and false count; 0 and 1 leave the field as it was.
void ReadValue(const json& j, bool& field) {
    if (j.is_boolean()) field = j.get<bool>();
}
void ReadValue(const json& j, int& field) {
    if (!j.is_number()) return;
    double value = j.get<double>();
    // Checked as a double, which holds every int exactly, because casting an out-of-range double
    // is undefined. 12.7 is stored as 12, while 3000000000 leaves the field untouched.
    if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()) {
        field = static_cast<int>(value);
    }
}
void ReadValue(const json& j, float& field) {
    if (j.is_number()) field = j.get<float>();
}
void ReadValue(const json& j, ProductType& field) {
    // Stricter than the int reader: 1.0 is ignored. A number without an enumerator, such as 2, is
    // stored as it is.
    if (j.is_number_integer()) field = static_cast<ProductType>(j.get<int>());
}
template <class T>
void ReadValue(const json& j, std::vector<T>& field) {
    if (!j.is_array()) return;
    // An array replaces the old contents, even when it is empty; anything else returned above and
    // kept them.
    field.clear();
    for (const json& element : j) {
        T item{};
        // An element of the wrong kind still takes a place with its defaults: [5, {"id": 7}] read
        // as products gives two entries, with ids 0 and 7.
        ReadValue(element, item);
        field.push_back(std::move(item));
    }
}
template <class T>
void ReadValue(const json& j, T& record) {
    if (!j.is_object()) return;
    Visit(record, [&](const char* name, auto& field) {
        // Looks up only the listed names, so unknown JSON members are ignored. A null matches no
        // reader and counts as absent.
        if (auto found = j.find(name); found != j.end()) ReadValue(*found, field);
    });
}

// Must be declared before the general template, or a vector member would be taken for a record and
// fail to compile for want of a Visit overload.
template <class T>
json WriteValue(const std::vector<T>& values);

template <class T>
json WriteValue(const T& value) {
    // The enum is tested first because it is neither arithmetic nor a record with a Visit
    // overload.
    if constexpr (std::is_same_v<T, ProductType>) {
        return static_cast<int>(value);
    } else if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, std::string>) {
        return value;
    } else {
        // Starts as an object so that a record without members gives {} instead of null.
        json out = json::object();
        // Visit takes a mutable reference so that reading can share it; the callback takes each
        // field as const, so the value is not changed.
        Visit(const_cast<T&>(value),
              [&](const char* name, const auto& field) { out[name] = WriteValue(field); });
        return out;
    }
}
template <class T>
json WriteValue(const std::vector<T>& values) {
    // An empty vector is written as [], where a default json would be null.
    json out = json::array();
    for (const T& value : values)
        out.push_back(WriteValue(value));
    return out;
}

} // namespace

// Defined outside the unnamed namespace because the JSON library finds these functions by
// argument-dependent lookup in the records' own namespace.
#define DC_QIRI_DEFINE_JSON(T)                                                                               \
    void from_json(const json& j, T& r) {                                                                    \
        ReadValue(j, r);                                                                                     \
    }                                                                                                        \
    void to_json(json& j, const T& r) {                                                                      \
        j = WriteValue(r);                                                                                   \
    }
DC_QIRI_RECORDS(DC_QIRI_DEFINE_JSON)
#undef DC_QIRI_DEFINE_JSON

} // namespace dc::QiriSDK
