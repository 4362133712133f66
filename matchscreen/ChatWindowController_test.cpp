// The in-match chat window: what a player may send, and where it goes.

#include "account/MyPlayerData.h"
#include "account/StaticStrings.h"
#include "engine/ui/Button.h"
#include "match/EnumPhoton.h"
#include "match/TestRoomRelay.h"
#include "matchscreen/ChatWindowController.h"
#include "matchscreen/MatchScreenFixture.h"

namespace dc {
namespace {

class ChatWindow : public MatchScreen {
protected:
    // Held by the fixture so that a test can read `raised` after the match has been given the
    // relay.
    std::shared_ptr<TestRoomRelay> relay =
        std::make_shared<TestRoomRelay>(std::map<int, std::string>{{1, "L"}});

    // Starts a match for "L" (online with `online`) and opens the chat window built from `record`.
    void Open(bool online, UserDataMap record) {
        // The match is started first and the player's record replaced afterwards. The record must
        // be in place before the window is shown, because the controller reads it only once, in
        // its `Start`.
        Start("L", {"R1", "", ""}, 100, MyGameType::TwoPlayer, online ? relay : nullptr);
        GameManager::Instance().myPlayerData->data = std::move(record);
        auto* tables = GameObject::Find(StaticGameVariablesController::kElementName)
                           ->GetComponent<StaticGameVariablesController>();
        tables->emojiPerPack = 1; // three packs of one emoji each
        tables->packsCount = 3;
        screen->ChatWindow = &GameObject::Create("ChatWindow");
        screen->ChatWindow->SetActive(false); // its buttons are built when it is first shown
        screen->ChatButton = &GameObject::Create("ChatButton");
        GameObject::Create("Text", screen->ChatButton).AddComponent<Text>().text = "CHAT";
        chat = &screen->ChatWindow->AddComponent<ChatWindowController>();
        chat->screen = screen;
        // The views and both button makers have to be set before the window opens: the controller
        // silently skips a button whose parent or maker is missing.
        chat->gridView = &GameObject::Create("Grid", screen->ChatWindow);
        chat->horizontalEmojiView = &GameObject::Create("Emoji", screen->ChatWindow);
        chat->ChatMessageButtonPrefab = [](GameObject& parent, const std::string& text) -> Button& {
            GameObject& button = GameObject::Create("Message", &parent);
            GameObject::Create("Text", &button).AddComponent<Text>().text = text;
            return button.AddComponent<Button>();
        };
        chat->ChatEmojiButtonPrefab = [](GameObject& parent, std::shared_ptr<Sprite> sprite) -> Button& {
            GameObject& button = GameObject::Create("Emoji", &parent);
            button.AddComponent<Image>().sprite = std::move(sprite);
            return button.AddComponent<Button>();
        };
        screen->ShowHideChatWindow(); // opened by the CHAT button
        // Lets the newly shown controller run its `Start`, so the buttons exist when `Open`
        // returns.
        world.tick();
    }

    // The labels in child order, which is the order the controller added them: free messages
    // first, then those of the owned packs.
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const auto& child : chat->gridView->children())
            texts.push_back(child->GetComponentInChildren<Text>(true)->text);
        return texts;
    }
    std::string ButtonLabel() const { return screen->ChatButton->GetComponentInChildren<Text>()->text; }
    const PlayerObject& Me() const { return *screen->playerObjects[screen->GetPlayerPosition("L")]; }

    ChatWindowController* chat = nullptr;
};

// A player record whose `chats` and `emoji` strings list the owned packs, each number in single
// quotes. Empty strings mean that no pack is owned.
UserDataMap Owning(const std::string& chats, const std::string& emoji) {
    return {{"Coins", {"1000", "", "Public"}},
            {"Chats", {chats, "", "Public"}},
            {"Emoji", {emoji, "", "Public"}}};
}

TEST_F(ChatWindow, APlayerWithoutPacksSeesTheFreeMessagesAndTheFirstEmojiPack) {
    Open(false, Owning("", ""));
    EXPECT_EQ(Messages().size(), StaticStrings::chatMessages.size());
    // Of the three packs, only pack 0 is added without an ownership check, and it holds one emoji.
    ASSERT_EQ(chat->horizontalEmojiView->childCount(), 1);
    EXPECT_EQ(chat->horizontalEmojiView->GetChild(0).GetComponent<Image>()->sprite, chat->emojiSprites[0]);
}

TEST_F(ChatWindow, OwnedPacksAddTheirMessagesAndEmoji) {
    // The two lists number their packs differently: '3' is message pack 3 itself, while '1' is
    // emoji pack 2, because the controller looks up pack - 1.
    Open(false, Owning(";'3'", "error;'1'")); // message pack 3, emoji pack 2
    const auto texts = Messages();
    // Pack 3 brings six messages, added after the free ones, so its last message is also the last
    // button.
    ASSERT_EQ(texts.size(), StaticStrings::chatMessages.size() + 6);
    EXPECT_EQ(texts.back(), "YOLO");
    ASSERT_EQ(chat->horizontalEmojiView->childCount(), 2);
    // Pack 1 isn't owned and gets no button, so the second button carries sprite 2 * 1 + 0 = 2,
    // not sprite 1.
    EXPECT_EQ(chat->horizontalEmojiView->GetChild(1).GetComponent<Image>()->sprite, chat->emojiSprites[2]);
}

TEST_F(ChatWindow, OfflineTheBubbleIsShownLocallyAndNothingIsSent) {
    Open(false, Owning("", ""));
    // Free messages come first in the grid, so child 4 is the fifth of them.
    chat->gridView->GetChild(4).GetComponent<Button>()->Press(); // "Well played"
    EXPECT_TRUE(relay->raised.empty());
    EXPECT_FALSE(screen->ChatWindow->activeSelf());
    EXPECT_EQ(ButtonLabel(), "CHAT");
    EXPECT_TRUE(Me().ChatBubbleText->activeSelf());
    // A bubble shows either text or an image; a message must leave the image hidden.
    EXPECT_FALSE(Me().ChatbubbleImage->activeSelf());
    EXPECT_EQ(Me().ChatBubbleText->GetComponent<Text>()->text, "Well played");
    EXPECT_TRUE(Me().ChatBubble->GetComponent<Animator>()->isPlaying());
}

TEST_F(ChatWindow, OnlineTheChoiceGoesToTheRoomWithTheSenderLast) {
    Open(true, Owning("", ""));
    // Drops whatever starting the match may have raised, so the counts below cover only the chat
    // events.
    relay->raised.clear();
    // Called directly, since the text is chosen for its semicolon. The separator isn't escaped, so
    // the sender's id is what follows the last semicolon, not the first.
    chat->SendMessageEvent("Well; played");
    ASSERT_EQ(relay->raised.size(), 1u);
    EXPECT_EQ(relay->raised[0].first, std::uint8_t(EnumPhoton::SendChatMessage));
    EXPECT_EQ(relay->raised[0].second, RelayContent(std::string("Well; played;L")));
    EXPECT_EQ(Me().ChatBubbleText->GetComponent<Text>()->text, "Well; played");

    chat->horizontalEmojiView->GetChild(0).GetComponent<Button>()->Press();
    ASSERT_EQ(relay->raised.size(), 2u);
    EXPECT_EQ(relay->raised[1].first, std::uint8_t(EnumPhoton::SendChatEmojiMessage));
    // An emoji travels as its index in `emojiSprites`, here 0 * 1 + 0 = 0, written as text before
    // the sender.
    EXPECT_EQ(relay->raised[1].second, RelayContent(std::string("0;L")));
    EXPECT_TRUE(Me().ChatbubbleImage->activeSelf());
    EXPECT_EQ(Me().ChatbubbleImage->GetComponent<Image>()->sprite, chat->emojiSprites[0]);
}

} // namespace
} // namespace dc
