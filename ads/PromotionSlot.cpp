#include "ads/PromotionSlot.h"

#include "ads/Ads.h"
#include "ads/RawImageVideo.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/video/VideoPlayer.h"

namespace dc {

namespace {

Image& AddFilling(GameObject& object) {
    object.transform().StretchToParent();
    Image& image = object.AddComponent<Image>();
    image.raycastTarget = false; // the button under it takes the taps
    image.preserveAspect = true;
    return image;
}

} // namespace

GameObject& AddPromotionSlot(GameObject& parent, const std::string& position) {
    GameObject& slot = GameObject::Create("PromotionSlot", &parent);
    slot.transform().sizeDelta = {576, 180};

    GameObject& buttonObject = GameObject::Create("AdsButton", &slot);
    buttonObject.transform().StretchToParent();
    Image& tapArea = buttonObject.AddComponent<Image>();
    tapArea.color = Color::clear();
    Button& button = buttonObject.AddComponent<Button>();

    GameObject& imageObject = GameObject::Create("AdsImage", &buttonObject);
    Image& image = AddFilling(imageObject);

    GameObject& videoObject = GameObject::Create("AdsVideo", &buttonObject);
    // Drawn from the clip's first picture on; an empty image would be a white box.
    AddFilling(videoObject).SetEnabled(false);
    videoObject.AddComponent<VideoPlayer>();
    RawImageVideo& video = videoObject.AddComponent<RawImageVideo>();

    Ads& ads = slot.AddComponent<Ads>();
    ads.adsButton_ = &button;
    ads.adsImage_ = &image;
    ads.adsVideo_ = &video;
    ads.position_ = position;
    // Hidden from the start (the components above have woken): nothing shows before an item.
    buttonObject.SetActive(false);
    return slot;
}

} // namespace dc
