#pragma once

// The small building blocks of the scenes built in code: placed objects, pictures, labels,
// buttons and pop-up windows over a dimmed screen.

#include "engine/core/Math.h"

#include <functional>
#include <string>

namespace dc {

class GameObject;
class Image;
class InputField;
class SceneArt;
class Text;

namespace scene {

inline const Color kInk = Color::FromBytes(44, 36, 60);      // text on light panels
inline const Color kAccent = Color::FromBytes(47, 107, 223); // buttons

// A child at `position` (canvas units from the parent's centre, y up) of `size`.
GameObject& Child(const std::string& name, GameObject& parent, Vector2 position = {},
                  Vector2 size = {100, 100});
Image& AddImage(GameObject& object, SceneArt& art, const std::string& sprite);
Text& AddText(GameObject& object, const std::string& text, int fontSize = 28);
// A rounded panel of `color`.
Image& AddPanel(GameObject& object, SceneArt& art, Color color = Color::white());
// A label child "Text" filling `parent`.
Text& AddLabel(GameObject& parent, const std::string& text, int fontSize = 26);
// A text child `name` at `position` of `size`.
Text& Label(const std::string& name, GameObject& parent, Vector2 position, Vector2 size,
            const std::string& text, int fontSize);
// A one-line text field on a light panel, with a grey placeholder.
InputField& TextField(const std::string& name, GameObject& parent, SceneArt& art, Vector2 position,
                      Vector2 size, const std::string& placeholder);
// A panel button with a white bold label; `onClick` runs when it is pressed.
GameObject& TextButton(const std::string& name, GameObject& parent, SceneArt& art, Vector2 position,
                       Vector2 size, const std::string& label, std::function<void()> onClick,
                       Color color = kAccent);
// A window (a white panel, inactive until shown).
GameObject& Window(const std::string& name, GameObject& parent, SceneArt& art, Vector2 size);
// A dark veil over the whole screen, just behind `window` and shown exactly while it is: what is
// behind shows through, taps do not.
void AddDimmer(GameObject& window, SceneArt& art);
// A window with its dimmer.
GameObject& PopupWindow(const std::string& name, GameObject& parent, SceneArt& art, Vector2 size);
// The button child "Close" at a window's top-right corner; `onClick` (by default: hide the
// window at once) runs when it is pressed.
GameObject& CloseButton(GameObject& window, SceneArt& art, std::function<void()> onClick = {});

} // namespace scene
} // namespace dc
