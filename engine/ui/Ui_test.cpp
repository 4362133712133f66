/*
 * Tests hit testing, clicks, scrolling, layouts, text entry, toggles and audio on small scenes
 * built in code. Ui supplies a driver and a button factory whose buttons log their names in
 * clicks, so a test can check who was clicked and in what order. ScrollList adds a ready-made list
 * and a pointer. Tests that depend on a layout run world.tick() or Rebuild() before they check
 * positions.
 */
#include "engine/core/TestWorld.h"
#include "engine/testing/Driver.h"
#include "engine/ui/Audio.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/PointerInput.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace dc {
namespace {

class Ui : public TestWorld {
protected:
    // A button with an image covering `rect` (canvas units, top-left origin).
    Button& MakeButton(const std::string& name, Rect rect, GameObject* parent = nullptr) {
        auto& object = GameObject::Create(name, parent);
        Place(object, rect);
        object.AddComponent<Image>();
        auto& button = object.AddComponent<Button>();
        button.onClick.AddListener([this, name] { clicks.push_back(name); });
        return button;
    }
    // Puts anchors and pivot at the parent's top-left corner, where offsets count upwards, so y is
    // negated: a rect at y 200 gets an anchored y of -200. With both anchors equal, sizeDelta is
    // the size itself.
    static void Place(GameObject& object, Rect rect) {
        auto& t = object.transform();
        t.anchorMin = t.anchorMax = t.pivot = {0, 1};
        t.anchoredPosition = {rect.x, -rect.y};
        t.sizeDelta = {rect.width, rect.height};
    }
    std::vector<std::string> clicks;
    Driver driver{world};
};

TEST_F(Ui, ClickReachesOnlyActiveInteractableButtons) {
    struct Case {
        bool active;
        bool interactable;
        bool clicked;
    };
    const Case cases[] = {
        {true, true, true}, {false, true, false}, {true, false, false}, {false, false, false}};
    int index = 0;
    for (auto& c : cases) {
        SCOPED_TRACE(index);
        clicks.clear();
        std::string name = "b" + std::to_string(index++);
        auto& button = MakeButton(name, {0, 0, 100, 100});
        button.gameObject().SetActive(c.active);
        button.interactable = c.interactable;
        EXPECT_EQ(driver.Click(name), c.clicked);
        EXPECT_EQ(ClickAt(world, {50, 50}), c.clicked);
        // The driver and ClickAt each click once, so a reachable button logs its name twice.
        EXPECT_EQ(clicks.size(), c.clicked ? 2u : 0u);
        // The next case puts its button on the same spot, so this one has to be gone by then.
        GameObject::Destroy(button.gameObject());
        world.tick();
    }
}

// The button itself stays active; only its parent is switched off, and the driver's message still
// names the full path of the button.
TEST_F(Ui, InactiveParentMakesTheButtonUnclickable) {
    auto& panel = GameObject::Create("Panel");
    MakeButton("Play", {0, 0, 100, 100}, &panel);
    panel.SetActive(false);
    EXPECT_FALSE(driver.Click("Panel/Play"));
    EXPECT_EQ(driver.error(), "Panel/Play is not active");
    EXPECT_TRUE(clicks.empty());
}

TEST_F(Ui, HitTestingFollowsDrawingOrder) {
    // The two squares overlap from 100 to 200 on both axes, so (150, 150) lies in both and (50,
    // 50) only in the first.
    MakeButton("under", {0, 0, 200, 200});
    MakeButton("over", {100, 100, 200, 200});
    EXPECT_TRUE(ClickAt(world, {150, 150})); // both: the later sibling is on top
    EXPECT_TRUE(ClickAt(world, {50, 50}));
    EXPECT_EQ(clicks, (std::vector<std::string>{"over", "under"}));
    EXPECT_FALSE(ClickAt(world, {500, 500}));

    // A dimmer drawn on top takes clicks without passing them on.
    auto& dimmer = GameObject::Create("dimmer");
    dimmer.transform().StretchToParent();
    dimmer.AddComponent<Image>();
    // The dimmer has an Image but no Selectable, so it is hit while there is nothing to press, and
    // the button beneath stays untouched.
    EXPECT_FALSE(ClickAt(world, {50, 50}));
    EXPECT_EQ(HitTest(world, {50, 50}), &dimmer);
    // ... but a label does not.
    dimmer.GetComponent<Image>()->raycastTarget = false;
    // Text switches raycastTarget off in its constructor, so with the image's flag off too,
    // nothing on the dimmer catches the pointer.
    dimmer.AddComponent<Text>();
    EXPECT_TRUE(ClickAt(world, {50, 50}));
}

// The hit lands on Icon, which has no Selectable of its own, so the press has to find its way to
// the parent button.
TEST_F(Ui, ClickOnAChildGraphicReachesTheButton) {
    auto& button = MakeButton("Button", {0, 0, 200, 100});
    auto& icon = GameObject::Create("Icon", &button.gameObject());
    Place(icon, {10, 10, 50, 50});
    icon.AddComponent<Image>();
    EXPECT_TRUE(driver.ClickAt(20, 20));
    EXPECT_EQ(clicks, std::vector<std::string>{"Button"});
}

TEST_F(Ui, MaskClipsHitsOfScrolledOutRows) {
    auto& viewport = GameObject::Create("Viewport");
    Place(viewport, {0, 0, 300, 200});
    viewport.AddComponent<RectMask2D>();
    auto& content = GameObject::Create("Content", &viewport);
    // Anchored across the viewport's top edge with the pivot at its own top, the content takes the
    // viewport's width and grows downwards as rows are fitted.
    content.transform().anchorMin = {0, 1};
    content.transform().anchorMax = {1, 1};
    content.transform().pivot = {0.5f, 1};
    content.transform().sizeDelta = {0, 0};
    auto& layout = content.AddComponent<VerticalLayoutGroup>();
    layout.fitContent = true;
    layout.childControlWidth = true;
    for (int i = 0; i < 5; ++i) {
        auto& row = MakeButton("row" + std::to_string(i), {0, 0, 0, 100}, &content);
        row.transform().sizeDelta = {0, 100};
    }
    auto& scroll = viewport.AddComponent<ScrollRect>();
    scroll.content = &content;
    scroll.viewport = &viewport;
    // The tick runs the layout, giving the content its height of five rows of 100; without it
    // there would be no range to scroll.
    world.tick();
    EXPECT_FLOAT_EQ(content.transform().size().y, 500);
    // Before scrolling, row2 spans 200 to 300, so y 250 is inside the row but below the 200-high
    // viewport.
    EXPECT_FALSE(ClickAt(world, {50, 250})); // row2 lies outside the viewport
    scroll.Scroll({0, 150});
    EXPECT_TRUE(ClickAt(world, {50, 60})); // row2 now spans 50..150
    EXPECT_EQ(clicks, std::vector<std::string>{"row2"});
    // Only 500 - 200 = 300 units can be scrolled, so 150 + 1000 is clamped to 300, the bottom,
    // where the normalized position is 0.
    scroll.Scroll({0, 1000});
    EXPECT_FLOAT_EQ(scroll.verticalNormalizedPosition(), 0);
}

// A 300 × 200 list of ten 100-high rows at the top-left, its viewport drawn behind the rows.
class ScrollList : public Ui {
protected:
    // Runs after the members below are initialised, so both objects and the ScrollRect exist here.
    // The closing tick lays the rows out, making the content 1000 high.
    void SetUp() override {
        Place(viewport, {0, 0, 300, 200});
        viewport.AddComponent<Image>(); // catches the pointer between rows
        viewport.AddComponent<RectMask2D>();
        content.transform().anchorMin = {0, 1};
        content.transform().anchorMax = {1, 1};
        content.transform().pivot = {0.5f, 1};
        auto& layout = content.AddComponent<VerticalLayoutGroup>();
        layout.fitContent = true;
        layout.childControlWidth = true;
        for (int i = 0; i < 10; ++i)
            MakeButton("row" + std::to_string(i), {0, 0, 0, 100}, &content).transform().sizeDelta = {0, 100};
        scroll.content = &content;
        scroll.viewport = &viewport;
        world.tick();
    }
    float Scrolled() const { return content.transform().anchoredPosition.y; }

    // These initialisers run in declaration order: viewport has to come before content, its child,
    // and before scroll, its component.
    GameObject& viewport = GameObject::Create("Viewport");
    GameObject& content = GameObject::Create("Content", &viewport);
    ScrollRect& scroll = viewport.AddComponent<ScrollRect>();
    PointerInput pointer{world};
};

TEST_F(ScrollList, TheWheelScrollsTheListUnderThePointerWithinItsEnds) {
    pointer.Wheel({50, 50}, {0, -2}); // towards the player: further down
    // Two notches of 60 units each give 120.
    EXPECT_FLOAT_EQ(Scrolled(), 2 * PointerInput::kWheelStep);
    pointer.Wheel({50, 50}, {0, 1});
    EXPECT_FLOAT_EQ(Scrolled(), PointerInput::kWheelStep);
    // Fifty notches are 3000 units, far beyond either end, so this and the opposite turn below
    // show the clamping at 0 and at 800.
    pointer.Wheel({50, 50}, {0, 50});
    EXPECT_FLOAT_EQ(Scrolled(), 0);
    pointer.Wheel({50, 50}, {0, -50});
    EXPECT_FLOAT_EQ(Scrolled(), 800); // 1000 of rows in a 200 view
    // The list is 300 wide, so x 500 misses it; turning upwards would otherwise have moved it off
    // its lower end.
    pointer.Wheel({500, 50}, {0, 5}); // not over the list
    EXPECT_FLOAT_EQ(Scrolled(), 800);
    EXPECT_TRUE(clicks.empty());
}

TEST_F(ScrollList, ADragMovesTheListWithThePointerAndClicksNothing) {
    pointer.Down({50, 150});
    pointer.Move({50, 145}); // within the threshold: still a tap
    // Five units are below the threshold of 10, and they are not lost: the next move scrolls the
    // full 50 from the press point.
    EXPECT_FLOAT_EQ(Scrolled(), 0);
    pointer.Move({50, 100});
    EXPECT_FLOAT_EQ(Scrolled(), 50); // the content follows from where it was pressed
    pointer.Move({50, -200});        // past the viewport's edge, still dragging
    // Another 300 units of pointer travel on top of the first 50. The list is looked up at the
    // press point, so leaving the viewport does not end the drag.
    EXPECT_FLOAT_EQ(Scrolled(), 350);
    pointer.Up({50, -200});
    EXPECT_TRUE(clicks.empty());

    // A press that stays put is a click on the row now under it: row 3 spans 300..400 in content.
    pointer.Down({50, 10});
    // Four units stay within the threshold. With 350 scrolled, the release at y 12 lies at 362 in
    // the content, inside row3.
    pointer.Move({50, 14});
    pointer.Up({50, 12});
    EXPECT_EQ(clicks, std::vector<std::string>{"row3"});
    // Moving without a press scrolls nothing.
    pointer.Move({50, 150});
    // Up cleared the pressed state, so Move returns at once.
    EXPECT_FLOAT_EQ(Scrolled(), 350);
}

TEST_F(Ui, ADragOutsideAnyListIsAPressAndRelease) {
    MakeButton("a", {0, 0, 100, 100});
    MakeButton("b", {0, 200, 100, 100});
    PointerInput pointer(world);
    pointer.Down({50, 50});
    // Forty units is well past the threshold, but with no list under the press point it does not
    // become a drag, so the release still clicks.
    pointer.Move({50, 90});
    pointer.Up({60, 60});
    pointer.Down({50, 50});
    pointer.Move({50, 250});
    pointer.Up({50, 250}); // released on another button
    // The second press began on a and ended on b, so neither gets a click from it.
    EXPECT_EQ(clicks, std::vector<std::string>{"a"});
}

TEST_F(Ui, GridLayoutPlacesActiveChildrenInRows) {
    auto& grid = GameObject::Create("Grid");
    Place(grid, {0, 0, 330, 400});
    auto& layout = grid.AddComponent<GridLayoutGroup>();
    layout.cellSize = {100, 50};
    layout.spacing = {10, 5};
    layout.padding = {5, 5, 5, 5};
    for (int i = 0; i < 5; ++i)
        GameObject::Create("cell" + std::to_string(i), &grid);
    // An inactive child takes no cell, so children 0, 2 and 3 fill the first row and child 4
    // starts the second.
    grid.GetChild(1).SetActive(false);
    layout.Rebuild();
    // 320 units inside the padding fit three columns of 100 with spacing 10.
    EXPECT_EQ(grid.GetChild(0).transform().canvasRect(), (Rect{5, 5, 100, 50}));
    // The second column starts at 5 + 100 + 10 = 115.
    EXPECT_EQ(grid.GetChild(2).transform().canvasRect(), (Rect{115, 5, 100, 50}));
    // The second row starts at 5 + 50 + 5 = 60.
    EXPECT_EQ(grid.GetChild(4).transform().canvasRect(), (Rect{5, 60, 100, 50}));
}

TEST_F(Ui, HorizontalLayoutPutsChildrenSideBySide) {
    auto& row = GameObject::Create("Row");
    Place(row, {100, 100, 500, 80});
    auto& layout = row.AddComponent<HorizontalLayoutGroup>();
    layout.spacing = {20, 0};
    // The row sets the height only: the children's own 10 becomes 80, while their widths of 50 and
    // 70 stay.
    layout.childControlHeight = true;
    for (float width : {50.0f, 70.0f})
        GameObject::Create("c", &row).transform().sizeDelta = {width, 10};
    layout.Rebuild();
    EXPECT_EQ(row.GetChild(0).transform().canvasRect(), (Rect{100, 100, 50, 80}));
    // The second child starts after the first and the gap: 100 + 50 + 20 = 170.
    EXPECT_EQ(row.GetChild(1).transform().canvasRect(), (Rect{170, 100, 70, 80}));
}

TEST_F(Ui, InputFieldCountsCharactersNotBytes) {
    auto& object = GameObject::Create("Name");
    auto& label = GameObject::Create("Text", &object).AddComponent<Text>();
    auto& field = object.AddComponent<InputField>();
    field.textComponent = &label;
    field.characterLimit = 4;
    std::vector<std::string> changes, ends;
    field.onValueChanged.AddListener([&](const std::string& t) { changes.push_back(t); });
    field.onEndEdit.AddListener([&](const std::string& t) { ends.push_back(t); });
    // Five characters are typed against a limit of four. Each takes three bytes in UTF-8, so a
    // limit counted in bytes would keep only one of them.
    EXPECT_TRUE(driver.Type("Name", "蓝色骰子王"));
    EXPECT_EQ(field.text(), "蓝色骰子");
    EXPECT_EQ(label.text, "蓝色骰子");
    EXPECT_EQ(driver.Text("Name"), "蓝色骰子");
    field.Backspace();
    EXPECT_EQ(field.text(), "蓝色骰");
    // The typed text is reported once, already cut to the limit, and Backspace reports the shorter
    // text by taking off a whole character.
    EXPECT_EQ(changes, (std::vector<std::string>{"蓝色骰子", "蓝色骰"}));
    // Typing through the driver also ends the edit; the later Backspace does not end it again.
    EXPECT_EQ(ends, std::vector<std::string>{"蓝色骰子"});
}

TEST_F(Ui, TappingElsewhereEndsTheEditOfTheFocusedField) {
    auto& object = GameObject::Create("Code");
    Place(object, {0, 0, 300, 80});
    object.AddComponent<Image>();
    auto& field = object.AddComponent<InputField>();
    std::vector<std::string> ends;
    field.onEndEdit.AddListener([&](const std::string& t) { ends.push_back(t); });
    EXPECT_TRUE(ClickAt(world, {10, 10}));
    EXPECT_TRUE(field.focused());
    field.Append("1234");
    EXPECT_TRUE(ClickAt(world, {10, 10})); // the same field keeps the focus
    EXPECT_TRUE(ends.empty());
    // This click hits nothing, hence the false, yet it still takes the focus away and reports the
    // text once.
    EXPECT_FALSE(ClickAt(world, {500, 500}));
    EXPECT_FALSE(field.focused());
    EXPECT_EQ(ends, std::vector<std::string>{"1234"});
}

TEST_F(Ui, ToggleFlipsAndShowsItsGraphic) {
    auto& object = GameObject::Create("Sound");
    auto& check = GameObject::Create("Check", &object);
    auto& toggle = object.AddComponent<Toggle>();
    toggle.graphic = &check;
    std::vector<bool> values;
    toggle.onValueChanged.AddListener([&](bool on) { values.push_back(on); });
    EXPECT_TRUE(driver.Click("Sound"));
    // A toggle starts on, so one click turns it off and hides the check mark.
    EXPECT_FALSE(toggle.isOn());
    EXPECT_FALSE(check.activeSelf());
    toggle.SetIsOnWithoutNotify(true);
    // Only the click is recorded; the silent change back to on adds no value.
    EXPECT_EQ(values, std::vector<bool>{false});
}

TEST_F(Ui, AudioSourcePlaysForTheClipsLengthUnlessLooping) {
    auto clip = std::make_shared<AudioClip>();
    clip->sampleRate = 1000;
    // 500 samples at 1000 per second last 0.5 seconds.
    clip->samples.assign(500, 0.0f); // half a second
    auto& source = GameObject::Create("Dice").AddComponent<AudioSource>();
    source.clip = clip;
    source.playOnAwake = true;
    // playOnAwake takes effect in the tick, which counts as the first play.
    world.tick();
    EXPECT_TRUE(source.isPlaying());
    EXPECT_EQ(source.playSerial(), 1u);
    world.advance(0.5);
    EXPECT_FALSE(source.isPlaying());
    source.loop = true;
    source.Play();
    // Two seconds is four times the clip's length, so only looping can keep it playing.
    world.advance(2);
    EXPECT_TRUE(source.isPlaying());
    // Deactivating the object silences even a looping source.
    source.gameObject().SetActive(false);
    EXPECT_FALSE(source.isPlaying());
}

TEST_F(Ui, ListenersCanBeRemovedAllAtOnceAndAThrowingOneIsLogged) {
    auto& button = MakeButton("b", {0, 0, 10, 10});
    button.onClick.AddListener([] { throw std::runtime_error("handler failed"); });
    // The logging listener was added first and has run by the time the second throws; the
    // exception goes to the world's log and does not leave Invoke.
    button.onClick.Invoke();
    EXPECT_EQ(clicks.size(), 1u);
    EXPECT_TRUE(world.log().Contains("handler failed"));
    button.onClick.RemoveAllListeners();
    button.onClick.Invoke();
    // Still one, since the button's own listener was removed along with the throwing one.
    EXPECT_EQ(clicks.size(), 1u);
}

} // namespace
} // namespace dc
