/*
 * Looks up a picture by name in three steps: the fixed names, then the numbered families, then a
 * shared white square. Numbered reads the index out of the name and Entry checks it against the
 * table, so a bad number ends at the white square too.
 */
#include "app/window/PaintedArt.h"

#include "app/assets/GameArt.h"

#include <charconv>

namespace dc {
namespace {

// The number after `prefix` in `name` ("dice-3" → 3), or -1.
int Numbered(const std::string& name, std::string_view prefix) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return -1;
    int value = -1;
    auto [end, error] = std::from_chars(name.data() + prefix.size(), name.data() + name.size(), value);
    // The digits must reach the end of the name: "dice-3x" gives -1, as does a number too big for
    // an int.
    return error == std::errc() && end == name.data() + name.size() ? value : -1;
}

template <class Table>
std::shared_ptr<Sprite> Entry(const Table& table, int index) {
    // The sign is tested before the cast, which would turn -1 into a huge index.
    return index >= 0 && std::size_t(index) < table.size() ? table[std::size_t(index)] : nullptr;
}

} // namespace

std::shared_ptr<Sprite> PaintedArt::Get(const std::string& name) {
    const GameArt& art = GameArt::Get();
    const std::pair<const char*, const std::shared_ptr<Sprite>*> plain[] = {
        {"board", &art.board},
        {"pawn", &art.pawn},
        {"pawn-joint", &art.pawnJoint},
        {"pawn-highlight", &art.pawnHighlight},
        {"move-marker", &art.moveMarker},
        {"dice-blank", &art.diceBlank},
        {"dice-roll", &art.diceRoll[0]},
        {"crown", &art.crown},
        {"lock", &art.lock},
        {"panel", &art.panel},
        {"disc", &art.disc},
        {"ring", &art.ring},
        {"bubble", &art.bubble},
        {"arrow", &art.arrow},
        {"coin", &art.coin},
        {"gem", &art.gem},
        {"background", &art.background}};
    for (const auto& [known, sprite] : plain)
        if (name == known) return *sprite;
    std::shared_ptr<Sprite> numbered;
    // Dice and places count from 1, avatars and emoji from 0: "dice-3" reads diceFaces[2],
    // "avatar-3" reads avatars[3].
    if (int v = Numbered(name, "dice-"); v >= 1) numbered = Entry(art.diceFaces, v - 1);
    if (int i = Numbered(name, "avatar-"); i >= 0) numbered = Entry(art.avatars, i);
    if (int i = Numbered(name, "emoji-"); i >= 0) numbered = Entry(art.emoji, i);
    if (int p = Numbered(name, "place-"); p >= 1) numbered = Entry(art.places, p - 1);
    if (numbered) return numbered;
    // Made at the first unknown name, then shared by later calls.
    static const std::shared_ptr<Sprite> white = Sprite::Filled("white", 4, 4, Color::white());
    return white;
}

int PaintedArt::AvatarCount() const {
    return int(GameArt::Get().avatars.size());
}
int PaintedArt::EmojiCount() const {
    return int(GameArt::Get().emoji.size());
}

} // namespace dc
