#pragma once

#include "engine/core/Component.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dc {

class Button;
class GameGUIController;
class GameObject;
struct Sprite;

// The in-match chat window: the free messages, the message packs and emoji packs the player owns.
// A choice is sent to the room (online only) and shown in the local player's own bubble.
class ChatWindowController : public Component {
public:
    GameObject* gridView = nullptr;            // message buttons
    GameObject* horizontalEmojiView = nullptr; // emoji buttons
    std::function<Button&(GameObject& parent, const std::string& text)> ChatMessageButtonPrefab;
    std::function<Button&(GameObject& parent, std::shared_ptr<Sprite> sprite)> ChatEmojiButtonPrefab;
    // Opens and closes the window, and shows the bubbles over the seats.
    GameGUIController* screen = nullptr;
    std::vector<std::shared_ptr<Sprite>> emojiSprites;
    int emojiPerPack = 0;
    int packsCount = 0;

    // Builds the buttons from what the player owns now; packs bought later appear next match.
    void Start() override;

    void SendMessageEvent(const std::string& text);
    void SendMessageEventEmoji(int index);

private:
    void AddMessageButton(const std::string& text);
    void CloseAndShowOwnBubble(const std::string* text, int emojiIndex);
};

} // namespace dc
