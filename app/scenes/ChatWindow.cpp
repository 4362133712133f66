/*
 * Builds the two scrolling grids of the chat window and connects them to a ChatWindowController.
 * The controller receives the grids themselves, not the views that clip them, together with two
 * functions that make one message or emoji button under a given parent. Those functions keep a
 * reference to the art, which must therefore outlive the window.
 */
#include "app/scenes/ChatWindow.h"

#include "app/scenes/SceneArt.h"
#include "app/scenes/SceneParts.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "matchscreen/ChatWindowController.h"

namespace dc {

namespace {

using namespace scene;

// A grid of `columns` cells in a view of `size` that scrolls (wheel and drag) when the grid
// grows taller than the view. Returns the grid, under the view's "Content".
GameObject& ScrollingGrid(const std::string& name, GameObject& window, SceneArt& art, Vector2 position,
                          Vector2 size, Vector2 cell, int columns) {
    // The view stays fixed and clips; the grid inside it is what moves and grows.
    GameObject& view = Child(name, window, position, size);
    AddPanel(view, art, Color::FromBytes(236, 232, 246)); // also catches the pointer between buttons
    view.AddComponent<RectMask2D>();
    GameObject& grid = Child("Content", view, {}, size);
    RectTransform& t = grid.transform();
    // Anchored across the view's top edge with the pivot at its own top, the grid keeps its first
    // row in place and grows downwards. The zero width in sizeDelta means exactly as wide as the
    // view.
    t.anchorMin = {0, 1};
    t.anchorMax = {1, 1};
    t.pivot = {0.5f, 1};
    t.anchoredPosition = {0, 0};
    t.sizeDelta = {0, size.y};
    auto& layout = grid.AddComponent<GridLayoutGroup>();
    layout.cellSize = cell;
    layout.spacing = {6, 6};
    layout.padding = {10, 10, 10, 10};
    layout.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    layout.constraintCount = columns;
    layout.fitContent = true;
    auto& scroll = view.AddComponent<ScrollRect>();
    scroll.content = &grid;
    scroll.viewport = &view;
    return grid;
}

} // namespace

void BuildChatWindowContents(GameObject& window, SceneArt& art, GameGUIController& screen) {
    auto& chat = window.AddComponent<ChatWindowController>();
    chat.screen = &screen;
    // Four cells of 160, three gaps of 6 and padding of 10 on both sides take 678 of the 680
    // units. A wider cell or a fifth column would run past the mask.
    chat.gridView = &ScrollingGrid("Messages", window, art, {0, 100}, {680, 500}, {160, 42}, 4);
    // Here twelve cells of 48, eleven gaps and the padding take 662 of 680.
    chat.horizontalEmojiView = &ScrollingGrid("Emoji", window, art, {0, -260}, {680, 200}, {48, 48}, 12);
    chat.ChatMessageButtonPrefab = [&art](GameObject& parent, const std::string& text) -> Button& {
        GameObject& button = TextButton("Message", parent, art, {}, {160, 42}, text, [] {});
        button.FindChild("Text")->GetComponent<Text>()->fontSize = 18;
        return *button.GetComponent<Button>();
    };
    chat.ChatEmojiButtonPrefab = [&art](GameObject& parent, std::shared_ptr<Sprite> sprite) -> Button& {
        GameObject& button = Child("Emoji", parent, {}, {48, 48});
        // The image is created with a stock picture, then given the sprite the caller passed in.
        AddImage(button, art, "emoji-0").sprite = std::move(sprite);
        return button.AddComponent<Button>();
    };
}

} // namespace dc
