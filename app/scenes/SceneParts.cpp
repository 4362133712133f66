#include "app/scenes/SceneParts.h"

#include "app/scenes/SceneArt.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

namespace dc::scene {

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

Text& Label(const std::string& name, GameObject& parent, Vector2 position, Vector2 size,
            const std::string& text, int fontSize) {
    return AddText(Child(name, parent, position, size), text, fontSize);
}

GameObject& Window(const std::string& name, GameObject& canvas, SceneArt& art, Vector2 size) {
    GameObject& window = Child(name, canvas, {}, size);
    AddImage(window, art, "panel").type = Image::Type::Sliced;
    window.SetActive(false);
    return window;
}

GameObject& TextButton(const std::string& name, GameObject& parent, SceneArt& art, Vector2 position,
                       Vector2 size, const std::string& label, std::function<void()> onClick, Color colour) {
    GameObject& button = Child(name, parent, position, size);
    Image& face = AddImage(button, art, "panel");
    face.type = Image::Type::Sliced;
    face.color = colour;
    Text& text = AddText(Child("Text", button, {}, {size.x - 16, size.y - 10}), label, 26);
    text.color = Color::white();
    text.fontStyle = FontStyle::Bold;
    text.bestFit = true;
    button.AddComponent<Button>().onClick.AddListener(std::move(onClick));
    return button;
}

InputField& Field(const std::string& name, GameObject& parent, SceneArt& art, Vector2 position,
                  const std::string& placeholder, bool password) {
    constexpr Vector2 kSize{480, 64};
    GameObject& object = Child(name, parent, position, kSize);
    AddImage(object, art, "white").color = Color::FromBytes(245, 243, 250);
    InputField& field = object.AddComponent<InputField>();
    Text& text = Label("Text", object, {}, {kSize.x - 24, kSize.y - 8}, "", 26);
    text.alignment = TextAnchor::MiddleLeft;
    Text& hint = Label("Placeholder", object, {}, {kSize.x - 24, kSize.y - 8}, placeholder, 26);
    hint.alignment = TextAnchor::MiddleLeft;
    hint.color = Color::FromBytes(150, 146, 160);
    field.textComponent = &text;
    field.placeholder = &hint.gameObject();
    field.isPassword = password;
    return field;
}

void Background(GameObject& canvas, SceneArt& art) {
    AddImage(Child("Background", canvas, {}, {720, 1280}), art, "background").raycastTarget = false;
}

} // namespace dc::scene
