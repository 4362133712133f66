#pragma once

namespace dc {

// The device's screen in pixels (world.singleton<Screen>()): its size, the part that no notch
// or rounded corner covers, and how many pixels make one density-independent point. The desktop
// stands in for a phone whose whole 720 x 1280 canvas is safe, at scale 1.
struct Screen {
    struct Area {
        float x = 0;
        float y = 0;
        float width = 0;
        float height = 0;
    };
    int width = 720;
    int height = 1280;
    Area safeArea{0, 0, 720, 1280};
    float scaleFactor = 1;
};

} // namespace dc
