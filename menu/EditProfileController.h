#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dc {

class Button;
class GameObject;
class Image;
class InputField;
struct Sprite;
class Text;

// The profile editor: the player's name and avatar, chosen from the social-network picture
// ("fb") and the built-in avatars.
class EditProfileController : public Component {
public:
    static inline const Color kSelected = Color::FromBytes(80, 200, 90);

    InputField* changeName = nullptr;
    GameObject* gridView = nullptr;
    // Makes one avatar button in the grid, showing the picture.
    std::function<Button&(GameObject& grid, std::shared_ptr<Sprite> picture)> buttonPrefab;
    std::string avatarIndex;
    Text* PlayerNameMain = nullptr;
    Image* PlayerAvatarMain = nullptr;
    std::vector<Button*> buttons;

    // Fills the name field and makes one button per picture, the current one tinted.
    void Start() override;
    void ClickButton(const std::string& index, Button& button);
    // Writes the name and avatar to the record and shows them in the menu; no length check.
    void Save();

private:
    void AddButton(std::shared_ptr<Sprite> picture, std::string index);
};

} // namespace dc
