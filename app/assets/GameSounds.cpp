/*
 * Synthesizes the game's sounds as mono clips on the first call to Get and hands out the same set
 * afterwards. The index operator maps a sound id to its clip.
 */
#include "app/assets/GameSounds.h"

#include <string>

namespace dc {
namespace {

std::shared_ptr<AudioClip> Clip(assets::SoundId id) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::string(assets::SoundName(id));
    clip->sampleRate = assets::kSampleRate;
    clip->channels = 1;
    clip->samples = assets::SynthesizeSound(id);
    return clip;
}

} // namespace

const GameSounds& GameSounds::Get() {
    using assets::SoundId;
    // The initializers fill the members by position, so their order must match the declaration in
    // GameSounds.h. Initialization of a local static runs once, even when several threads arrive
    // together.
    static const GameSounds sounds{Clip(SoundId::Step), Clip(SoundId::Capture), Clip(SoundId::Home),
                                   Clip(SoundId::Dice), Clip(SoundId::Turn),    Clip(SoundId::Warning),
                                   Clip(SoundId::Win),  Clip(SoundId::Join),    Clip(SoundId::Leave)};
    return sounds;
}

const std::shared_ptr<AudioClip>& GameSounds::operator[](assets::SoundId id) const {
    using assets::SoundId;
    switch (id) {
    case SoundId::Step:
        return step;
    case SoundId::Capture:
        return capture;
    case SoundId::Home:
        return home;
    case SoundId::Dice:
        return dice;
    case SoundId::Turn:
        return turn;
    case SoundId::Warning:
        return warning;
    case SoundId::Win:
        return win;
    case SoundId::Join:
        return join;
    case SoundId::Leave:
        return leave;
    }
    // Reached only for a value outside the listed ids; it falls back to the step sound so that a
    // valid reference is returned.
    return step;
}

} // namespace dc
