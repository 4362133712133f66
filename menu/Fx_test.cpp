/*
 * Runs the fly effect on a simulated clock and checks where items land and how they are pooled.
 * The first test goes through the account manager, so it builds its own world with a manager and a
 * player record; the second calls the effect directly and checks that coins and gems keep separate
 * pools. Both use created and pooled counts to tell new items from reused ones.
 */
#include "account/MyPlayerData.h"
#include "account/PlayFabManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/TestWorld.h"
#include "engine/core/World.h"
#include "menu/Fx.h"

#include <gtest/gtest.h>

namespace dc {
namespace {

TEST(Fx, SevenCoinsFlyToTheirCounterAndAreReusedAfterLanding) {
    WorldOptions options;
    options.logToConsole = false;
    World world(options);
    World::Scope scope(world);
    auto& manager = GameObject::Create("PlayFabManager").AddComponent<PlayFabManager>();
    world.tick(); // the manager is GameManager's from its start
    LocalPlayerData().data = UserDataMap{{"Coins", {"100", "", "Public"}}};

    GameObject& canvas = GameObject::Create("Canvas");
    canvas.transform().sizeDelta = {720, 1280};
    GameObject& target = GameObject::Create("Coins", &canvas);
    target.transform().anchoredPosition = {-200, 560};
    GameObject& holder = GameObject::Create(Fx::kElementName, &canvas);
    // Inactive while its fields are filled, so the effect is switched on only when fully set up.
    holder.SetActive(false);
    auto& fx = holder.AddComponent<Fx>();
    fx.CoinTarget = &target;
    fx.CoinItem = [](GameObject& parent) -> GameObject& { return GameObject::Create("Coin", &parent); };
    holder.SetActive(true);

    manager.addCoinsRequest(250); // a gain plays the effect
    // Items are made at once, before time advances; only their animation is staggered.
    EXPECT_EQ(fx.createdItems(), 7);
    world.advance(0.05);
    EXPECT_TRUE(holder.GetChild(0).activeSelf());
    // 1.55 s have now passed, more than the 1.1 s or so the seventh coin needs to land.
    world.advance(1.5);
    EXPECT_EQ(fx.pooledCoins(), 7u);
    EXPECT_FALSE(holder.GetChild(6).activeSelf());
    // The effect sits at the canvas centre, so the landing point equals the counter's own anchored
    // position.
    EXPECT_FLOAT_EQ(holder.GetChild(6).transform().anchoredPosition.x, -200);
    EXPECT_FLOAT_EQ(holder.GetChild(6).transform().anchoredPosition.y, 560);

    manager.addCoinsRequest(-50); // a deduction does not
    EXPECT_EQ(fx.pooledCoins(), 7u);
    fx.FxCoin(7);
    // All seven come from the pool, so nothing new is created, and the pool stays empty while they
    // fly.
    EXPECT_EQ(fx.createdItems(), 7);
    EXPECT_EQ(fx.pooledCoins(), 0u);
    // Puts a blank record back, so the 100 coins set above do not reach other tests.
    LocalPlayerData() = MyPlayerData();
}

using FxGems = TestWorld;

TEST_F(FxGems, FlyToTheirOwnCounterFromTheirOwnPool) {
    GameObject& canvas = GameObject::Create("Canvas");
    canvas.transform().sizeDelta = {720, 1280};
    GameObject& gems = GameObject::Create("Gems", &canvas);
    gems.transform().anchoredPosition = {100, 540};
    GameObject& holder = GameObject::Create(Fx::kElementName, &canvas);
    auto& fx = holder.AddComponent<Fx>();
    fx.GemTarget = &gems;
    fx.CoinItem = [](GameObject& parent) -> GameObject& { return GameObject::Create("Coin", &parent); };
    fx.GemItem = [](GameObject& parent) -> GameObject& { return GameObject::Create("Gem", &parent); };

    fx.FxGem(7);
    EXPECT_EQ(fx.createdItems(), 7);
    // The child's name shows that the gem factory was used and not the coin one.
    EXPECT_EQ(holder.GetChild(0).name, "Gem");
    world.advance(1.5);
    EXPECT_EQ(fx.pooledGems(), 7u);
    EXPECT_EQ(fx.pooledCoins(), 0u);
    EXPECT_FLOAT_EQ(holder.GetChild(6).transform().anchoredPosition.x, 100);
    EXPECT_FLOAT_EQ(holder.GetChild(6).transform().anchoredPosition.y, 540);

    fx.FxCoin(1); // coins are not taken from the gems' pool
    // Seven gems are waiting, yet the coin pool is empty, so an eighth item has to be made.
    EXPECT_EQ(fx.createdItems(), 8);
    fx.FxGem(7);
    // The count stays at eight because the seven gems are reused.
    EXPECT_EQ(fx.createdItems(), 8);
    EXPECT_EQ(fx.pooledGems(), 0u);
}

} // namespace
} // namespace dc
