/*
 * Tests the coin text for fixed numbers, then the timed refresh of a counter on a world whose
 * clock is advanced by hand.
 */
#include "account/MyPlayerData.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Text.h"
#include "menu/UpdateCoinsFrameValue.h"

#include <gtest/gtest.h>

namespace dc {
namespace {

TEST(UpdateCoinsFrameValue, Format) {
    // Covers the lone zero, padding to two digits, grouping at the three-digit limit, and the
    // sign, which stays outside padding and grouping.
    const std::pair<int, const char*> cases[] = {{0, "0"},          {5, "05"},         {99, "99"},
                                                 {100, "100"},      {12500, "12 500"}, {1234567, "1 234 567"},
                                                 {-1500, "-1 500"}, {-5, "-05"}};
    for (const auto& [coins, shown] : cases)
        EXPECT_EQ(UpdateCoinsFrameValue::Format(coins), shown) << coins;
}

TEST(UpdateCoinsFrameValue, FollowsTheBalanceFiveTimesASecond) {
    WorldOptions options;
    options.logToConsole = false;
    World world(options);
    World::Scope scope(world);
    LocalPlayerData().data = UserDataMap{{"Coins", {"0", "", "Public"}}};
    GameObject& counter = GameObject::Create("Coins");
    Text& text = counter.AddComponent<Text>();
    counter.AddComponent<UpdateCoinsFrameValue>();
    world.tick(); // started: the first check is due 0.2 s later
    world.advance(0.2);
    EXPECT_EQ(text.text, "0");
    // Changed right after the check at 0.2 s, so the label still shows the old balance at 0.3 s
    // and follows at 0.4 s.
    LocalPlayerData().data->at("Coins").Value = "12500";
    world.advance(0.1);
    EXPECT_EQ(text.text, "0");
    world.advance(0.1);
    EXPECT_EQ(text.text, "12 500");
    // Clears the shared record so that later tests do not see these coins.
    LocalPlayerData() = MyPlayerData();
}

} // namespace
} // namespace dc
