#pragma once

#include <map>
#include <memory>
#include <string>

namespace dc {

struct Sprite;

// Where the scene builders take their pictures from. Names: "board", "pawn", "pawn-joint",
// "pawn-highlight", "move-marker", "dice-<1..6>", "dice-blank", "dice-roll", "avatar-<i>", "emoji-<i>", "crown",
// "place-<1..4>", "lock", "panel", "disc", "ring", "bubble", "arrow", "coin".
// The windowed client paints them; headless runs use BlankArt.
class SceneArt {
public:
    virtual ~SceneArt() = default;
    virtual std::shared_ptr<Sprite> Get(const std::string& name) = 0;
    virtual int AvatarCount() const = 0;
    virtual int EmojiCount() const = 0;
};

// Named pictures without pixels: enough for every rule and test, nothing to draw.
class BlankArt final : public SceneArt {
public:
    std::shared_ptr<Sprite> Get(const std::string& name) override;
    int AvatarCount() const override { return 16; }
    int EmojiCount() const override { return 72; }

private:
    std::map<std::string, std::shared_ptr<Sprite>> sprites; // one picture per name
};

} // namespace dc
