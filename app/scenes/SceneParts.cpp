/*
 * Builds interface objects in layers: Child creates and places an object, AddImage and AddText put
 * a component on it, and the larger helpers combine these into labels, fields, buttons and
 * windows. Sizes are read from the parent when a part is built, so a parent needs its final size
 * before labels or a close button are added. A pop-up and its dimmer are siblings, linked by a
 * component on the window that passes its enabling and disabling on to the dimmer.
 */
#include "app/scenes/SceneParts.h"

#include "app/scenes/SceneArt.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

namespace dc::scene {

namespace {

// Keeps `other` shown exactly while this object is.
class ShowsWith : public Component {
public:
    // Null until AddDimmer assigns it after adding the component, hence the checks below.
    GameObject* other = nullptr;
    void OnEnable() override {
        if (other) other->SetActive(true);
    }
    void OnDisable() override {
        if (other) other->SetActive(false);
    }
};

} // namespace

GameObject& Child(const std::string& name, GameObject& parent, Vector2 position, Vector2 size) {
    GameObject& object = GameObject::Create(name, &parent);
    object.transform().anchoredPosition = position;
    object.transform().sizeDelta = size;
    return object;
}

Image& AddImage(GameObject& object, SceneArt& art, const std::string& sprite) {
    Image& image = object.AddComponent<Image>();
    image.sprite = art.Get(sprite);
    return image;
}

Text& AddText(GameObject& object, const std::string& text, int fontSize) {
    Text& label = object.AddComponent<Text>();
    label.text = text;
    label.fontSize = fontSize;
    label.color = kInk;
    return label;
}

// The sliced type lets one picture serve panels of many sizes without stretching its corners.
Image& AddPanel(GameObject& object, SceneArt& art, Color color) {
    Image& panel = AddImage(object, art, "panel");
    panel.type = Image::Type::Sliced;
    panel.color = color;
    return panel;
}

// Leaves a margin of 8 units at the sides and 5 at top and bottom: a 120 by 44 button gets a 104
// by 34 text box. The size is taken once, so resizing the parent later does not resize the label.
Text& AddLabel(GameObject& parent, const std::string& text, int fontSize) {
    const Vector2 size = parent.transform().sizeDelta;
    Text& label = AddText(Child("Text", parent, {}, {size.x - 16, size.y - 10}), text, fontSize);
    label.bestFit = true;
    return label;
}

Text& Label(const std::string& name, GameObject& parent, Vector2 position, Vector2 size,
            const std::string& text, int fontSize) {
    return AddText(Child(name, parent, position, size), text, fontSize);
}

InputField& TextField(const std::string& name, GameObject& parent, SceneArt& art, Vector2 position,
                      Vector2 size, const std::string& placeholder) {
    GameObject& object = Child(name, parent, position, size);
    AddPanel(object, art, Color::FromBytes(236, 232, 246));
    InputField& field = object.AddComponent<InputField>();
    // The typed text and the placeholder share this box and alignment, so both start at the same
    // left edge.
    const Vector2 textSize{size.x - 24, size.y - 8};
    field.textComponent = &Label("Text", object, {}, textSize, "", 26);
    field.textComponent->alignment = TextAnchor::MiddleLeft;
    Text& hint = Label("Placeholder", object, {}, textSize, placeholder, 24);
    hint.alignment = TextAnchor::MiddleLeft;
    hint.color = Color::FromBytes(140, 132, 160);
    field.placeholder = &hint.gameObject();
    return field;
}

GameObject& TextButton(const std::string& name, GameObject& parent, SceneArt& art, Vector2 position,
                       Vector2 size, const std::string& label, std::function<void()> onClick, Color color) {
    GameObject& button = Child(name, parent, position, size);
    AddPanel(button, art, color);
    Text& text = AddLabel(button, label);
    // Replaces the dark ink colour that AddText gave the label.
    text.color = Color::white();
    text.fontStyle = FontStyle::Bold;
    button.AddComponent<Button>().onClick.AddListener(std::move(onClick));
    return button;
}

GameObject& Window(const std::string& name, GameObject& parent, SceneArt& art, Vector2 size) {
    GameObject& window = Child(name, parent, {}, size);
    AddPanel(window, art);
    window.SetActive(false);
    return window;
}

// The window must already have a parent, since the dimmer becomes its sibling, centred on that
// parent.
void AddDimmer(GameObject& window, SceneArt& art) {
    GameObject& dimmer = Child(window.name + "Dimmer", *window.parent(), {}, {720, 1280});
    AddImage(dimmer, art, "white").color = Color{0, 0, 0, 0.6f};
    // Siblings are drawn in order, so taking the window's index puts the dimmer just before it: a
    // window at 3 moves to 4 and is drawn on top.
    dimmer.SetSiblingIndex(window.GetSiblingIndex());
    // Matches the inactive state in which Window leaves a new window.
    dimmer.SetActive(false);
    window.AddComponent<ShowsWith>().other = &dimmer;
}

GameObject& PopupWindow(const std::string& name, GameObject& parent, SceneArt& art, Vector2 size) {
    GameObject& window = Window(name, parent, art, size);
    AddDimmer(window, art);
    return window;
}

GameObject& CloseButton(GameObject& window, SceneArt& art, std::function<void()> onClick) {
    const Vector2 size = window.transform().sizeDelta;
    // The centre lies 40 units in from both edges. In a 600 by 800 window that is (260, 360), and
    // the 60-unit button ends 10 units inside the corner.
    GameObject& close = Child("Close", window, {size.x / 2 - 40, size.y / 2 - 40}, {60, 60});
    AddImage(close, art, "disc").color = Color::FromBytes(226, 64, 72);
    Text& cross = AddText(Child("Text", close, {}, {60, 60}), "X", 30);
    cross.color = Color::white();
    cross.fontStyle = FontStyle::Bold;
    // An empty function is replaced by one that hides the window. It holds a reference, which
    // suits a button that is the window's own child.
    if (!onClick) onClick = [&window] { window.SetActive(false); };
    close.AddComponent<Button>().onClick.AddListener(std::move(onClick));
    return close;
}

} // namespace dc::scene
