/*
 * Checks on a fresh world that one call raises the counter, moves the canvas sideways while the
 * shake lasts and leaves it exactly at its starting x.
 */
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "platform/vibration/Vibration.h"

#include <gtest/gtest.h>

namespace dc {
namespace {

TEST(Vibration, ACallIsCountedAndShakesTheCanvasBackToRest) {
    WorldOptions options;
    options.logToConsole = false;
    World world(options);
    World::Scope scope(world);
    GameObject& canvas = GameObject::Create("Canvas");
    canvas.transform().anchoredPosition = {0, 0};
    Vibration::Of(world).Vibrate(world);
    EXPECT_EQ(Vibration::Of(world).calls(), 1);
    // A fifth of the 0.25 s shake: the swing has not faded out yet.
    world.advance(0.05);
    EXPECT_NE(canvas.transform().anchoredPosition.x, 0);
    world.advance(Vibration::kShakeSeconds);
    EXPECT_EQ(canvas.transform().anchoredPosition.x, 0);
}

} // namespace
} // namespace dc
