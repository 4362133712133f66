#pragma once

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "sdk/Lifetime.h"
#include "wire/maker/ReqRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dc {

class Button;
class Image;
class RawImageVideo;
class VideoPlayer;

// The cross-promotion slot: the maker's own promotions for its position, rotated by the
// server's rule: a picture stays `time_` seconds, a clip plays to its end. A new item shown
// is reported as a view, a tap opens the item's address and is reported as a click. The slot
// stays hidden until its first item is shown.
class Ads final : public Component {
public:
    Button* adsButton_ = nullptr;
    Image* adsImage_ = nullptr;
    RawImageVideo* adsVideo_ = nullptr;
    float time_ = 3;
    // The slot's position on the server, and the preference key of its "ordinal" counter.
    std::string position_;
    std::string url_;
    int id_ = 0;
    std::string rule_;
    std::vector<QiriSDK::MutualPushAdsInfo> list_;
    bool videSwitch_ = false;

    void OpenUrl();
    void SwitchAds();
    void EndReached(VideoPlayer& player);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    Routine AttachNextFrame();
    std::optional<QiriSDK::MutualPushAdsInfo> NextItem();
    void ShowImage(const QiriSDK::MutualPushAdsInfo& item);
    void ShowVideo(const QiriSDK::MutualPushAdsInfo& item);
    // Reports a view unless the item is the one already shown, and makes it current.
    void MakeCurrent(const QiriSDK::MutualPushAdsInfo& item);
    void SwitchLater();

    std::uint64_t clickListener_ = 0;
    std::uint64_t endListener_ = 0;
    std::uint64_t refusedListener_ = 0;
    bool attached_ = false;
    Lifetime lifetime_;
};

} // namespace dc
