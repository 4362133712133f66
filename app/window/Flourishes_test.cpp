/*
 * Steps a quiet World by hand to check two flourishes: each test builds one object, moves the
 * clock with advance, then reads the transform or the picture that the component changed.
 */
#include "app/window/Flourishes.h"
#include "engine/core/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Image.h"

#include <gtest/gtest.h>
#include <set>

namespace dc {
namespace {

class FlourishTest : public ::testing::Test {
protected:
    // Members initialise in declaration order, so world exists before scope takes it and outlives
    // it.
    FlourishTest() : scope(world) {}
    static WorldOptions Quiet() {
        WorldOptions options;
        options.logToConsole = false;
        return options;
    }
    World world{Quiet()};
    World::Scope scope;
};

TEST_F(FlourishTest, ABubbleIsOpenOnlyWhileItsAnimationPlays) {
    GameObject& bubble = GameObject::Create("Bubble");
    auto& animator = bubble.AddComponent<Animator>();
    animator.AddState("MessageBubbleAnimation", 2.5f);
    bubble.AddComponent<BubblePop>();
    world.advance(0.5);
    EXPECT_EQ(bubble.transform().localScale.x, 0);
    animator.Play("MessageBubbleAnimation");
    world.advance(1);
    EXPECT_FLOAT_EQ(bubble.transform().localScale.x, 1);
    // 1 s and 2 s make 3 s, past the 2.5 s length, so the state has ended.
    world.advance(2);
    EXPECT_EQ(bubble.transform().localScale.x, 0);
}

TEST_F(FlourishTest, DiceFramesTurnWhileShown) {
    GameObject& dice = GameObject::Create("Anim");
    auto& image = dice.AddComponent<Image>();
    auto& frames = dice.AddComponent<DiceRollFrames>();
    for (int i = 0; i < 4; ++i)
        frames.frames.push_back(Sprite::Filled("f" + std::to_string(i), 1, 1, Color::white()));
    // Each step lasts one frame at the default 24 per second, so 20 steps leave time for all four
    // pictures.
    std::set<Sprite*> seen;
    for (int i = 0; i < 20; ++i) {
        world.advance(1.0 / 24);
        seen.insert(image.sprite.get());
    }
    EXPECT_EQ(seen.size(), 4u);
}

} // namespace
} // namespace dc
