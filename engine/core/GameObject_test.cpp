/*
 * Checks the object tree through its public calls: sibling order, component lookup, finding by
 * name and path, reparenting and canvas rectangles. Each test builds a small tree with
 * GameObject::Create in the fixture's world, changes it and compares the result. Only the
 * destruction test runs a frame, because Destroy takes effect at the end of one.
 */
#include "engine/core/TestWorld.h"

namespace dc {
namespace {

class Hierarchy : public TestWorld {};

std::string Names(const GameObject& parent) {
    std::string names;
    for (auto& child : parent.children())
        names += child->name;
    return names;
}

TEST_F(Hierarchy, SiblingOrder) {
    auto& parent = GameObject::Create("p");
    for (auto name : {"a", "b", "c", "d"})
        GameObject::Create(name, &parent);
    // Each step starts from the order the last one left: a goes last (bcda), returns to the front
    // (abcd), then d moves from index 3 to 1 (adbc).
    parent.GetChild(0).SetAsLastSibling();
    EXPECT_EQ(Names(parent), "bcda");
    parent.GetChild(3).SetAsFirstSibling();
    EXPECT_EQ(Names(parent), "abcd");
    parent.GetChild(3).SetSiblingIndex(1);
    EXPECT_EQ(Names(parent), "adbc");
    EXPECT_EQ(parent.transform().Find("b")->GetSiblingIndex(), 2);
}

struct Shape : Component {};
struct Round final : Shape {};
struct Square final : Shape {};
struct Clickable {
    virtual ~Clickable() = default;
};
struct Dice final : Component, Clickable {};

TEST_F(Hierarchy, GetComponentFindsTheFirstOfAClassItsSubclassesOrAnInterface) {
    auto& object = GameObject::Create("o");
    auto& square = object.AddComponent<Square>();
    auto& round = object.AddComponent<Round>();
    auto& dice = object.AddComponent<Dice>();
    EXPECT_EQ(object.GetComponent<Round>(), &round);
    // Shape isn't final, so the lookup falls back to dynamic_cast and returns the first match in
    // the order of adding: square, not round.
    EXPECT_EQ(object.GetComponent<Shape>(), &square);
    // Clickable doesn't derive from Component, so no type number can match and dynamic_cast alone
    // finds it.
    EXPECT_EQ(object.GetComponent<Clickable>(), static_cast<Clickable*>(&dice));
    EXPECT_EQ(object.GetComponentsInChildren<Shape>().size(), 2u);
}

TEST_F(Hierarchy, ADestroyedComponentIsNoLongerFound) {
    struct LooksForRound final : Component {
        bool* found = nullptr;
        void OnDestroy() override { *found = gameObject().GetComponent<Round>() != nullptr; }
    };
    auto& object = GameObject::Create("o");
    object.AddComponent<Round>(); // destroyed before the component after it
    // Starts true so that the test also fails if OnDestroy is never called.
    bool found = true;
    object.AddComponent<LooksForRound>().found = &found;
    GameObject::Destroy(object);
    world.tick();
    EXPECT_FALSE(found);
}

TEST_F(Hierarchy, FindByNameAndPath) {
    auto& canvas = GameObject::Create("Canvas");
    auto& avatar = GameObject::Create("Avatar", &canvas);
    auto& friendAvatar = GameObject::Create("FriendAvatar", &avatar);
    auto& hidden = GameObject::Create("Hidden", &canvas);
    hidden.SetActive(false);
    EXPECT_EQ(GameObject::Find("FriendAvatar"), &friendAvatar);
    // Without a leading slash a path may start at any depth; with one, its first name must be a
    // root.
    EXPECT_EQ(GameObject::Find("Avatar/FriendAvatar"), &friendAvatar);
    EXPECT_EQ(GameObject::Find("/Canvas/Avatar/FriendAvatar"), &friendAvatar);
    EXPECT_EQ(GameObject::Find("/Avatar/FriendAvatar"), nullptr); // not a root
    EXPECT_EQ(GameObject::Find("Hidden"), nullptr);               // active only
    EXPECT_EQ(GameObject::FindIncludingInactive("Canvas/Hidden"), &hidden);
    EXPECT_EQ(canvas.transform().Find("Avatar/FriendAvatar"), &friendAvatar);
    EXPECT_EQ(canvas.transform().Find("Hidden"), &hidden); // child paths see inactive ones
    EXPECT_EQ(friendAvatar.path(), "Canvas/Avatar/FriendAvatar");
}

TEST_F(Hierarchy, SetParentMovesTheObjectAndUpdatesActivity) {
    auto& inactive = GameObject::Create("off");
    inactive.SetActive(false);
    auto& object = GameObject::Create("x");
    object.SetParent(&inactive);
    EXPECT_FALSE(object.activeInHierarchy());
    EXPECT_EQ(inactive.childCount(), 1);
    // A null parent makes the object the last root, no longer held inactive by its old parent.
    object.SetParent(nullptr);
    EXPECT_TRUE(object.activeInHierarchy());
    EXPECT_EQ(world.sceneRoots().back().get(), &object);
    EXPECT_THROW(inactive.SetParent(&inactive), std::logic_error);
}

TEST_F(Hierarchy, CanvasRectFollowsAnchorsPivotAndScale) {
    auto& panel = GameObject::Create("panel");
    panel.transform().StretchToParent();
    EXPECT_EQ(panel.transform().canvasRect(), (Rect{0, 0, 720, 1280}));
    auto& button = GameObject::Create("button", &panel);
    auto& t = button.transform();
    t.anchorMin = t.anchorMax = {0, 1}; // top-left corner
    t.pivot = {0, 1};
    t.anchoredPosition = {10, -20};
    t.sizeDelta = {100, 50};
    // Canvas y grows downwards while anchoredPosition grows upwards, so -20 becomes 20.
    EXPECT_EQ(t.canvasRect(), (Rect{10, 20, 100, 50}));
    panel.transform().localScale = {0.5f, 0.5f, 1}; // about the panel's centre
    // The panel shrinks about (360, 640), which puts its top-left corner at (180, 320). The
    // button's offset and size are halved too: 180 + 5, 320 + 10, 50 by 25.
    EXPECT_EQ(t.canvasRect(), (Rect{185, 330, 50, 25}));
}

} // namespace
} // namespace dc
