#include "app/scenes/ChatWindow.h"

#include "app/scenes/SceneArt.h"
#include "app/scenes/SceneParts.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Text.h"
#include "matchscreen/ChatWindowController.h"

namespace dc {

namespace {

using namespace scene;

GameObject& Grid(const std::string& name, GameObject& window, Vector2 position, Vector2 size, Vector2 cell,
                 int columns) {
    GameObject& grid = Child(name, window, position, size);
    auto& layout = grid.AddComponent<GridLayoutGroup>();
    layout.cellSize = cell;
    layout.spacing = {6, 6};
    layout.padding = {10, 10, 10, 10};
    layout.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    layout.constraintCount = columns;
    return grid;
}

} // namespace

void BuildChatWindowContents(GameObject& window, SceneArt& art, GameGUIController& screen) {
    auto& chat = window.AddComponent<ChatWindowController>();
    chat.screen = &screen;
    chat.gridView = &Grid("Messages", window, {0, 100}, {680, 500}, {160, 42}, 4);
    chat.horizontalEmojiView = &Grid("Emoji", window, {0, -260}, {680, 200}, {48, 48}, 12);
    chat.ChatMessageButtonPrefab = [&art](GameObject& parent, const std::string& text) -> Button& {
        GameObject& button = TextButton("Message", parent, art, {}, {160, 42}, text, [] {});
        button.FindChild("Text")->GetComponent<Text>()->fontSize = 18;
        return *button.GetComponent<Button>();
    };
    chat.ChatEmojiButtonPrefab = [&art](GameObject& parent, std::shared_ptr<Sprite> sprite) -> Button& {
        GameObject& button = Child("Emoji", parent, {}, {48, 48});
        AddImage(button, art, "emoji-0").sprite = std::move(sprite);
        return button.AddComponent<Button>();
    };
}

} // namespace dc
