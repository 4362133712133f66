#pragma once

#include "app/assets/Sounds.h"
#include "engine/ui/Audio.h"

#include <array>
#include <memory>

namespace dc {

// The game's sounds as clips, synthesized once per process and shared by all worlds.
struct GameSounds {
    static const GameSounds& Get();

    std::shared_ptr<AudioClip> step, capture, home, dice, turn, warning, win, join, leave;
    const std::shared_ptr<AudioClip>& operator[](assets::SoundId id) const;
};

} // namespace dc
