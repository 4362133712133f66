/*
 * Paints the game's pictures on parallel jobs and keeps them as sprites in one shared GameArt. The
 * first call to Get runs Paint, which starts the jobs, waits for all of them and returns the
 * filled structure; later calls return the same object. The jobs need no lock because each writes
 * to members or elements that no other job touches.
 */
#include "app/assets/GameArt.h"

#include <functional>
#include <future>
#include <string>

namespace dc {

// Takes the pixmap by value so its pixels can be moved into the sprite. Moving rgba leaves width
// and height intact, so the order in which the arguments are evaluated does not matter.
std::shared_ptr<Sprite> ToSprite(std::string name, assets::Pixmap pixmap) {
    return Sprite::Create(std::move(name), pixmap.width, pixmap.height, std::move(pixmap.rgba));
}

namespace {

GameArt Paint() {
    using namespace assets;
    GameArt art;
    // Declared after art so that it is destroyed first. Futures from std::async wait in their
    // destructor, so no job can outlive art even if an exception leaves this function.
    std::vector<std::future<void>> jobs;
    auto job = [&jobs](std::function<void()> fn) {
        jobs.push_back(std::async(std::launch::async, std::move(fn)));
    };

    job([&] { art.board = ToSprite("Board", PaintBoard(1024)); });
    job([&] {
        art.pawn = ToSprite("Pawn", PaintPawn(96));
        art.pawnJoint = ToSprite("PawnJoint", PaintPawnJoint(96));
        art.pawnHighlight = ToSprite("PawnHighlight", PaintPawnHighlight(128));
        art.moveMarker = ToSprite("MoveMarker", PaintMoveMarker(128));
        art.diceBlank = ToSprite("DiceBlank", PaintDiceBlank(128));
        for (int v = 1; v <= 6; ++v)
            art.diceFaces[std::size_t(v - 1)] = ToSprite("Dice" + std::to_string(v), PaintDiceFace(128, v));
        for (int f = 0; f < kDiceRollFrames; ++f)
            art.diceRoll[std::size_t(f)] =
                ToSprite("DiceRoll" + std::to_string(f), PaintDiceRollFrame(128, f));
    });
    // Both vectors get their final size before the jobs that fill them start; growing one later
    // would move elements while threads write to them.
    art.avatars.resize(kAvatarCount);
    job([&] {
        for (int i = 0; i < kAvatarCount; ++i)
            art.avatars[std::size_t(i)] = ToSprite("Avatar" + std::to_string(i), PaintAvatar(192, i));
    });
    art.emoji.resize(kEmojiPacks * kEmojiPerPack);
    for (int pack = 0; pack < kEmojiPacks; pack += 2) {
        // Each job paints two packs, so kEmojiPacks must be even. The loop variable is captured by
        // value because it changes while jobs run.
        job([&art, pack] {
            for (int p = pack; p < pack + 2; ++p)
                for (int i = 0; i < kEmojiPerPack; ++i)
                    art.emoji[std::size_t(p * kEmojiPerPack + i)] =
                        ToSprite("Emoji" + std::to_string(p) + "_" + std::to_string(i), PaintEmoji(96, p, i));
        });
    }
    job([&] {
        art.coin = ToSprite("Coin", PaintCoin(128));
        art.gem = ToSprite("Gem", PaintGem(128));
        art.crown = ToSprite("Crown", PaintCrown(128));
        art.lock = ToSprite("Lock", PaintLock(128));
        for (int p = 1; p <= 4; ++p)
            art.places[std::size_t(p - 1)] = ToSprite("Place" + std::to_string(p), PaintPlace(128, p));
        art.panel = ToSprite("Panel", PaintRoundedPanel(96, 96, 32));
        // Borders of 36 contain the whole corner radius of 32, so stretching affects only the
        // straight middle part, 96 - 72 = 24 pixels wide.
        art.panel->borderLeft = art.panel->borderRight = art.panel->borderTop = art.panel->borderBottom = 36;
        art.disc = ToSprite("Disc", PaintDisc(128));
        art.ring = ToSprite("Ring", PaintRing(256, 22));
        art.bubble = ToSprite("Bubble", PaintSpeechBubble(240, 120));
        art.arrow = ToSprite("Arrow", PaintArrow(96));
        art.background = ToSprite("Background", PaintBackground(90, 160));
    });
    // Waits for each job and rethrows an exception it may have raised.
    for (auto& j : jobs)
        j.get();
    return art;
}

} // namespace

const GameArt& GameArt::Get() {
    static const GameArt art = Paint();
    return art;
}

} // namespace dc
