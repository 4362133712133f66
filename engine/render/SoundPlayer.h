#pragma once

#include "engine/render/AudioOutput.h"

#include <cstdint>
#include <unordered_map>

namespace dc {
class AudioSource;
class World;
} // namespace dc

namespace dc::render {

// Makes the speaker follow the world's AudioSource model once per frame:
// a new Play starts the clip, Stop (or the clip's end in the model, or the
// source going away) stops it, one-shots overlap, volumes follow.
class SoundPlayer {
public:
    explicit SoundPlayer(AudioOutput& output) : output_(output) {}

    void Update(World& world);

private:
    struct Playing {
        std::uint64_t serial = 0;
        AudioOutput::Voice voice;
        bool seen = false;
    };
    AudioOutput& output_;
    std::unordered_map<const AudioSource*, Playing> sources_;
    std::uint64_t frames_ = 0;
};

} // namespace dc::render
