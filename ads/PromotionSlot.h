#pragma once

#include <string>

namespace dc {

class GameObject;

// Builds the cross-promotion slot for `position` under `parent`: the object "PromotionSlot"
// (576 x 180, the shape of the served banners; centred, the caller places it) with the tap area "AdsButton"
// and in it the picture "AdsImage" and the clip "AdsVideo". The slot shows itself once the server has
// something to show.
GameObject& AddPromotionSlot(GameObject& parent, const std::string& position);

} // namespace dc
