#pragma once

#include "engine/core/Component.h"

#include <functional>

namespace dc {

// The game's advert entry points. `Init` fetches the advert configuration from the maker's
// server (retrying through `NetWork` until an answer arrives) and installs the count-cycle rule;
// until then every request does nothing and a rewarded video answers false.
class AdsManager : public Component {
public:
    static AdsManager* instance();

    static void Init();
    static void ShowBanner();
    static void HideBanner();
    static void ShowInterstitial();
    // `callback` gets true when the reward was earned.
    static void ShowVideo(std::function<void(bool)> callback);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
};

} // namespace dc
