#pragma once

#include "engine/core/Math.h"

#include <functional>
#include <string>

namespace dc {

class GameObject;
class Image;
class InputField;
class SceneArt;
class Text;

// The building blocks of the scenes built in code, in the match screen's look: light panels,
// dark ink, blue buttons with white bold labels.
namespace scene {

inline const Color kInk = Color::FromBytes(44, 36, 60);
inline const Color kAccent = Color::FromBytes(47, 107, 223);
inline const Color kWarning = Color::FromBytes(226, 64, 72);

GameObject& Child(const std::string& name, GameObject& parent, Vector2 position = {},
                  Vector2 size = {100, 100});
Image& AddImage(GameObject& object, SceneArt& art, const std::string& sprite);
Text& AddText(GameObject& object, const std::string& text, int fontSize = 28);
// A label child named `name`.
Text& Label(const std::string& name, GameObject& parent, Vector2 position, Vector2 size,
            const std::string& text, int fontSize = 28);
// A hidden window: a sliced panel of that size in the middle of `canvas`.
GameObject& Window(const std::string& name, GameObject& canvas, SceneArt& art, Vector2 size);
// A panel button with a label child "Text"; `onClick` runs when it is pressed.
GameObject& TextButton(const std::string& name, GameObject& parent, SceneArt& art, Vector2 position,
                       Vector2 size, const std::string& label, std::function<void()> onClick,
                       Color colour = kAccent);
// A one-line text field on a white panel, with a grey placeholder.
InputField& Field(const std::string& name, GameObject& parent, SceneArt& art, Vector2 position,
                  const std::string& placeholder, bool password = false);
// The full-screen background of a scene.
void Background(GameObject& canvas, SceneArt& art);

} // namespace scene
} // namespace dc
