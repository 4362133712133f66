#include "engine/core/TestWorld.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "match/GameManager.h"
#include "matchscreen/CountdownRing.h"
#include "matchscreen/UpdatePlayerTimer.h"

#include <gtest/gtest.h>

namespace dc {
namespace {

class CountdownRingTest : public TestWorld {
protected:
    CountdownRingTest() {
        GameManager::Instance().playerTime = 20;
        timer.AddComponent<Image>().SetEnabled(false);
        count = &timer.AddComponent<UpdatePlayerTimer>();
        ring = &timer.AddComponent<CountdownRing>();
        ring->ring = &GameObject::Create("Ring", &timer).AddComponent<Image>();
        ring->seconds = &GameObject::Create("Seconds", &timer).AddComponent<Text>();
        world.tick();
    }
    GameObject& timer = GameObject::Create("Timer");
    UpdatePlayerTimer* count = nullptr;
    CountdownRing* ring = nullptr;
};

TEST_F(CountdownRingTest, ShowsTheSecondsLeftAndTurnsRedAsTimeRunsOut) {
    EXPECT_EQ(ring->seconds->text, "20");
    EXPECT_GT(ring->ring->color.g, ring->ring->color.r); // green
    world.advance(12.5);
    EXPECT_EQ(ring->seconds->text, "8");
    world.advance(7);
    EXPECT_EQ(ring->seconds->text, "1");
    EXPECT_GT(ring->ring->color.r, 0.8f);
    EXPECT_LT(ring->ring->color.g, 0.4f);
    world.advance(1);
    EXPECT_EQ(ring->seconds->text, "0");
    EXPECT_EQ(ring->ring->fillAmount, 0);
}

// The shown ring moves a few times a second, not on every frame, so a waiting screen is
// mostly left as it is.
TEST_F(CountdownRingTest, TheRingMovesInStepsOfAFifthOfASecond) {
    int changes = 0;
    float shown = ring->ring->fillAmount;
    for (int frame = 0; frame < 60; ++frame) { // one second at 60 frames a second
        world.advance(1.0 / 60);
        if (ring->ring->fillAmount != shown) ++changes;
        shown = ring->ring->fillAmount;
        EXPECT_GE(shown + 1e-6f, count->timer->fillAmount); // never ahead of the count
        EXPECT_LE(shown - count->timer->fillAmount, 1.0f / (20 * CountdownRing::kStepsPerSecond) + 1e-6f);
    }
    EXPECT_GE(changes, 4);
    EXPECT_LE(changes, 6);
}

} // namespace
} // namespace dc
