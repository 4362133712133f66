#include "engine/core/TestWorld.h"
#include "matchscreen/ComputerNames.h"
#include "menu/RandomName.h"

#include <set>

namespace dc {
namespace {

using RandomNameTest = TestWorld;

TEST_F(RandomNameTest, TheBuiltInListHoldsAtLeast200DistinctNames) {
    const std::vector<std::string> names = SplitNameList(ComputerNamesText());
    EXPECT_GE(std::set<std::string>(names.begin(), names.end()).size(), 200u);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    EXPECT_EQ(SplitNameList(" Ana \r\n\n Bo\n"), (std::vector<std::string>{"Ana", "Bo"}));
}

TEST_F(RandomNameTest, GetNamesDrawsDistinctNamesAndTheFirstInstanceSurvives) {
    GameObject& holder = GameObject::Create("RandomName");
    holder.SetActive(false); // the resource is set before the component wakes
    holder.AddComponent<RandomName>().nameListFile = "Ana\nBo\nCy\nAna\n";
    holder.SetActive(true);
    ASSERT_EQ(RandomName::Instance(), holder.GetComponent<RandomName>());
    RandomName& names = *RandomName::Instance();
    for (int round = 0; round < 20; ++round) {
        const std::vector<std::string> drawn = names.GetNames(3);
        EXPECT_EQ(std::set<std::string>(drawn.begin(), drawn.end()).size(), 3u);
    }
    EXPECT_TRUE(names.GetNames(0).empty());
    EXPECT_TRUE(names.GetNames(-2).empty());
    EXPECT_EQ(names.GetNames(5).size(), 3u); // never more than the distinct names there are

    // A second one (the menu loaded again) goes; the first stays across the scene load.
    GameObject::Create("Second").AddComponent<RandomName>();
    world.tick();
    EXPECT_EQ(RandomName::Instance(), &names);
    EXPECT_EQ(GameObject::Find("Second"), nullptr);
}

} // namespace
} // namespace dc
