/*
 * Chooses which advert network serves the game, going round a weighted list with a daily success
 * limit and a limit on failures for each network. The list with its counts lives in the player
 * preferences as JSON, and methods read a fresh copy, change it and save it back. `Initialize`
 * merges local, remote and stored data and picks a first network; afterwards `GetAds` checks the
 * day and the limits before it answers, while `Success` and `Fail` only count. The current index
 * and the failure count are kept in memory alone.
 */
#include "ads/CountCycleAdsRules.h"

#include "engine/core/Log.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Ticks.h"
#include "engine/core/World.h"

#include <algorithm>

namespace dc {

using Json = nlohmann::json;

namespace {

// Midnight gives the same text all day, so a different text means that the day has changed.
std::string TodayTicks() {
    return std::to_string(LocalMidnightTicks());
}

void WriteLimits(Json& json, const CountCycleAdsRules::Limits& limits) {
    json["Weight"] = limits.Weight;
    json["MaxSuccessCount"] = limits.MaxSuccessCount;
    json["MaxFailCount"] = limits.MaxFailCount;
}

// Absent members keep their defaults, but unlike the members read by `ReadAdsConfig`, a null here
// throws.
void ReadLimits(const Json& json, CountCycleAdsRules::Limits& limits) {
    if (auto it = json.find("Weight"); it != json.end()) it->get_to(limits.Weight);
    if (auto it = json.find("MaxSuccessCount"); it != json.end()) it->get_to(limits.MaxSuccessCount);
    if (auto it = json.find("MaxFailCount"); it != json.end()) it->get_to(limits.MaxFailCount);
}

Json InfoJson(const CountCycleAdsRules::AdsInfo& info) {
    Json json;
    WriteAdsConfig(json, info);
    WriteLimits(json, info);
    json["Count"] = info.Count;
    return json;
}

// The two base parts are assigned separately and `Count` keeps its initial value. A remote entry
// is both a configuration and a set of limits, so it can be passed for both arguments.
CountCycleAdsRules::AdsInfo Counted(const AdsConfig& config, const CountCycleAdsRules::Limits& limits) {
    CountCycleAdsRules::AdsInfo info;
    static_cast<AdsConfig&>(info) = config;
    static_cast<CountCycleAdsRules::Limits&>(info) = limits;
    return info;
}

// A weight of zero or less keeps a network out of the normal rotation; it can still be reached as
// the default.
bool IsUsable(const CountCycleAdsRules::AdsInfo& info) {
    return info.Count < info.MaxSuccessCount && info.Weight > 0;
}

} // namespace

std::string ToJson(const CountCycleAdsRules::CountCycleAdsRulesData& data) {
    Json list = Json::array();
    for (const auto& info : data.AdsList)
        list.push_back(InfoJson(info));
    return Json{{"Time", data.Time}, {"AdsList", list}}.dump();
}

std::string ToJson(const CountCycleAdsRules::RemoteAdsInfo& info) {
    Json json;
    WriteAdsConfig(json, info);
    WriteLimits(json, info);
    return json.dump();
}

CountCycleAdsRules::CountCycleAdsRules(std::string defaultName, std::string remoteConfig)
    : defaultName_(std::move(defaultName)), remoteConfig_(std::move(remoteConfig)) {}

// Returns a copy, so changes are lost unless `SaveData` follows. An empty store is filled by
// `Reset` first. Unreadable data gives an empty record, whose empty `Time` differs from today's
// and makes `CheckReset` rebuild the store.
CountCycleAdsRules::CountCycleAdsRulesData CountCycleAdsRules::ReadData() {
    auto& prefs = World::current()->prefs();
    if (prefs.GetString(kPrefKey, "").empty()) Reset();
    CountCycleAdsRulesData data;
    auto json = Json::parse(prefs.GetString(kPrefKey, ""), nullptr, false);
    if (!json.is_object()) return data;
    try {
        if (auto it = json.find("Time"); it != json.end()) it->get_to(data.Time);
        if (auto it = json.find("AdsList"); it != json.end() && it->is_array()) {
            for (const auto& entry : *it) {
                AdsInfo info;
                ReadAdsConfig(entry, info);
                ReadLimits(entry, info);
                if (auto count = entry.find("Count"); count != entry.end()) count->get_to(info.Count);
                data.AdsList.push_back(std::move(info));
            }
        }
    } catch (const nlohmann::json::exception& error) {
        Debug::LogError(std::string("CountCycleAdsRules ") + error.what());
        // One bad entry discards the whole record, including the entries read before it.
        return {};
    }
    return data;
}

void CountCycleAdsRules::SaveData(const CountCycleAdsRulesData& data) const {
    auto& prefs = World::current()->prefs();
    prefs.SetString(kPrefKey, ToJson(data));
    prefs.Save();
}

void CountCycleAdsRules::Initialize() {
    CheckSync();
    // Called for its side effect: if the chosen entry has no advert object, it is removed and
    // another is sought.
    GetCurrentAds();
}

// Rebuilds the stored list from the known configurations with fresh counts. Remote entries taken
// in by an earlier `CheckSync` are included, since that adds them to `configList_` and
// `configLimits_`.
void CountCycleAdsRules::Reset() {
    CountCycleAdsRulesData data;
    data.Time = TodayTicks();
    for (const auto& [name, config] : configList_) {
        auto limits = configLimits_.find(name);
        data.AdsList.push_back(Counted(config, limits != configLimits_.end() ? limits->second : Limits{}));
    }
    Debug::Log("CountCycleAdsRules 重置 " + ToJson(data));
    SaveData(data);
}

void CountCycleAdsRules::CheckReset() {
    auto today = TodayTicks();
    auto stored = ReadData().Time;
    if (today == stored) return;
    Debug::Log("CountCycleAdsRules 次数过期" + today + " " + stored);
    // `Reset` must store today's time before `CheckSync` runs, because `CheckSync` calls back into
    // this method; the second visit finds equal times and returns, which ends the recursion.
    Reset();
    CheckSync();
}

void CountCycleAdsRules::CheckSync() {
    CheckReset();
    Debug::Log("CountCycleAdsRules 更新配置");
    // Read only after the day check, so the counts carried over further down belong to today.
    auto stored = ReadData();

    Debug::Log("CountCycleAdsRules 远程数据" + remoteConfig_);
    RemoteCountCycleAdsRulesData remote;
    if (!remoteConfig_.empty()) {
        try {
            auto json = Json::parse(remoteConfig_);
            if (auto it = json.find("DefaultName"); it != json.end() && !it->is_null())
                it->get_to(remote.DefaultName);
            if (auto it = json.find("AdsList"); it != json.end() && !it->is_null()) {
                for (const auto& entry : *it) {
                    RemoteAdsInfo info;
                    ReadAdsConfig(entry, info);
                    ReadLimits(entry, info);
                    remote.AdsList.push_back(std::move(info));
                }
            }
        } catch (const nlohmann::json::exception& error) {
            Debug::Log(std::string("CountCycleAdsRules 远程解析错误") + error.what());
            // Entries read before the error are dropped too, so a broken remote text changes
            // nothing locally.
            remote = {};
        }
    }

    // Ordered by first insertion; a later entry of the same name keeps the earlier place.
    std::vector<AdsInfo> merged;
    auto put = [&merged](AdsInfo info) {
        auto it =
            std::find_if(merged.begin(), merged.end(), [&](const AdsInfo& e) { return e.Name == info.Name; });
        if (it != merged.end())
            *it = std::move(info);
        else
            merged.push_back(std::move(info));
    };
    for (const auto& [name, config] : configList_) {
        auto limits = configLimits_.find(name);
        put(Counted(config, limits != configLimits_.end() ? limits->second : Limits{}));
    }
    // Entries are taken by value because `IsTest` may be changed before they are stored.
    for (auto entry : remote.AdsList) {
        if (entry.Name.empty()) continue;
        if (AdsConfig* local = FindConfig(entry.Name)) {
            // The local test flag wins over the remote one; everything else is taken from the
            // remote entry.
            entry.IsTest = local->IsTest;
            Debug::Log("CountCycleAdsRules 更新本地ID配置" + entry.Name + " " + ToJson(entry));
            *local = entry;
        } else {
            Debug::Log("CountCycleAdsRules 增加ID配置" + entry.Name + " " + ToJson(entry));
            configList_.emplace_back(entry.Name, entry);
        }
        // Remembered so that a later `Reset` uses the remote limits as well.
        configLimits_[entry.Name] = entry;
        put(Counted(entry, entry));
    }

    auto holds = [&merged](const std::string& name) {
        return std::any_of(merged.begin(), merged.end(), [&](const AdsInfo& e) { return e.Name == name; });
    };
    // A remote default is accepted only if it names a network in the merged list; otherwise the
    // earlier default stays.
    if (!remote.DefaultName.empty() && holds(remote.DefaultName)) defaultName_ = remote.DefaultName;

    // Only the count is carried over, matched by name, so syncing during the day does not give a
    // network its quota back. Stored networks that are no longer configured disappear.
    for (const auto& old : stored.AdsList) {
        if (old.Name.empty()) continue;
        for (auto& entry : merged) {
            if (entry.Name != old.Name) continue;
            entry.Count = old.Count;
            Debug::Log("CountCycleAdsRules " + old.Name + "更新本地计数" + std::to_string(old.Count));
        }
    }

    Debug::Log("CountCycleAdsRules  排序");
    // Highest weight first; among equal weights the later entry comes first.
    std::reverse(merged.begin(), merged.end());
    // The sort must be stable to keep the reversed order among equals: A1, B2, C2, D1 is reversed
    // to D, C, B, A and ends as C, B, D, A.
    std::stable_sort(merged.begin(), merged.end(),
                     [](const AdsInfo& a, const AdsInfo& b) { return a.Weight > b.Weight; });

    stored.AdsList = std::move(merged);
    Debug::Log("CountCycleAdsRules 更新本地数据" + ToJson(stored));
    SaveData(stored);
    // The old index belongs to the old order. With -1, `SwitchAds` searches from the front and
    // takes the heaviest usable network.
    currentIndex_ = -1;
    SwitchAds();
}

// Acts on whatever `currentIndex_` points to, so it has to run before the index is moved.
void CountCycleAdsRules::DestroyCurrentAds() {
    auto data = ReadData();
    if (AdsInfo* current = CurrentEntry(data)) {
        if (IAds* ads = GetAdsByName(current->Name)) ads->Destroy();
    }
}

void CountCycleAdsRules::SwitchAds() {
    Debug::Log("CountCycleAdsRules 切换平台");
    auto data = ReadData();
    // Cleared even when no switch follows, so a network that stays current gets a new run of
    // attempts.
    failCount_ = 0;
    const int n = static_cast<int>(data.AdsList.size());

    const bool hasCurrent = currentIndex_ >= 0 && currentIndex_ < n;
    bool exhausted = true;
    int start = 0;
    int scanCount = n;
    if (hasCurrent) {
        exhausted = !IsUsable(data.AdsList[currentIndex_]);
        // The search starts behind the current entry, wraps round and leaves the current one out:
        // with three entries and index 1 it visits 2, then 0.
        start = currentIndex_ + 1;
        scanCount = n - 1;
    }
    if (scanCount <= 0) return;

    int defaultIndex = -1;
    for (int step = 0; step < scanCount; ++step) {
        const int index = (start + step) % n;
        const AdsInfo& entry = data.AdsList[index];
        if (entry.Name == defaultName_) {
            defaultIndex = index;
            Debug::Log("找到默认" + entry.Name + "广告索引为" + std::to_string(index));
        }
        if (IsUsable(entry)) {
            if (hasCurrent) DestroyCurrentAds();
            currentIndex_ = index;
            Debug::Log("CountCycleAdsRules 切换下一个平台" + entry.Name);
            return;
        }
    }
    // The default is a last resort and may be over its own limit. It is used only when there is no
    // current network or the current one is itself used up; otherwise the current one stays.
    if (!exhausted || defaultIndex < 0) return;
    if (hasCurrent) DestroyCurrentAds();
    currentIndex_ = defaultIndex;
    Debug::Log("CountCycleAdsRules 切换默认平台" + data.AdsList[defaultIndex].Name);
}

// The pointer leads into the caller's `data` and lasts only as long as that does. The index wraps
// if the list has become shorter: index 2 with two entries left becomes 0.
CountCycleAdsRules::AdsInfo* CountCycleAdsRules::CurrentEntry(CountCycleAdsRulesData& data) {
    if (currentIndex_ < 0 || data.AdsList.empty()) return nullptr;
    currentIndex_ %= static_cast<int>(data.AdsList.size());
    return &data.AdsList[currentIndex_];
}

IAds* CountCycleAdsRules::GetCurrentAds() {
    auto data = ReadData();
    AdsInfo* current = CurrentEntry(data);
    if (!current) return nullptr;
    if (!current->Name.empty()) {
        if (IAds* ads = GetAdsByName(current->Name)) return ads;
    }
    std::string line = "CountCycleAdsRules 无效的索引" + std::to_string(currentIndex_);
    if (!current->Name.empty()) line += "不存在" + current->Name;
    Debug::Log(line);
    // Copied because `current` points into the list that is about to be erased from.
    const std::string name = current->Name;
    std::erase_if(data.AdsList, [&](const AdsInfo& e) { return e.Name == name; });
    // Must come before `SwitchAds`, which reads the list from the preferences again.
    SaveData(data);
    SwitchAds();
    // The caller gets nothing this time, even if a switch succeeded; the newly chosen network is
    // returned by the next call.
    return nullptr;
}

IAds* CountCycleAdsRules::GetAds() {
    if (configList_.empty()) return nullptr;
    // The day check comes first so that yesterday's counts cannot cause a switch. A switch in
    // `CheckSuccess` also clears the failure count before `CheckFail` looks at it.
    CheckReset();
    CheckSuccess();
    CheckFail();
    return GetCurrentAds();
}

void CountCycleAdsRules::CheckSuccess() {
    auto data = ReadData();
    AdsInfo* current = CurrentEntry(data);
    if (!current || current->Count < current->MaxSuccessCount) return;
    Debug::Log("CountCycleAdsRules 已经满成功上限" + current->Name);
    SwitchAds();
}

void CountCycleAdsRules::CheckFail() {
    auto data = ReadData();
    AdsInfo* current = CurrentEntry(data);
    if (!current || failCount_ < current->MaxFailCount) return;
    Debug::Log("CountCycleAdsRules 已经满失败上限" + current->Name);
    SwitchAds();
}

// Only counts and saves; a limit reached here takes effect at the next `GetAds`.
void CountCycleAdsRules::Success() {
    auto data = ReadData();
    AdsInfo* current = CurrentEntry(data);
    if (!current) return;
    current->Count += 1;
    Debug::Log("CountCycleAdsRules 广告成功一次" + current->Name + " " + std::to_string(current->Count) +
               " " + std::to_string(current->MaxSuccessCount));
    // Clearing this makes the failure limit apply to failures in a row.
    failCount_ = 0;
    SaveData(data);
}

void CountCycleAdsRules::Fail() {
    auto data = ReadData();
    AdsInfo* current = CurrentEntry(data);
    if (!current) return;
    Debug::Log("CountCycleAdsRules 广告失败一次" + current->Name + " " + std::to_string(failCount_) + " " +
               std::to_string(current->MaxFailCount));
    // With a `MaxFailCount` of 3, the third failure in a row brings this to 3, and the next
    // `GetAds` looks for another network.
    failCount_ += 1;
    SaveData(data);
}

} // namespace dc
