/*
 * Compares each audio source of the world with what was last sent to the output, and sends only
 * the difference. Each update marks the sources it meets, then sweeps out the records left
 * unmarked, stopping their voices.
 */
#include "engine/render/SoundPlayer.h"

#include "engine/core/World.h"
#include "engine/ui/Audio.h"

namespace dc::render {

void SoundPlayer::Update(World& world) {
    output_.SetMasterVolume(AudioListener::volume.load());
    for (auto& [source, playing] : sources_)
        playing.seen = false;
    for (AudioSource* source : world.singleton<AudioSources>().all) {
        float volume = source->mute ? 0.0f : source->volume;
        for (auto& shot : source->TakeOneShots()) {
            if (!shot.clip) continue;
            output_.Play(shot.clip, shot.clip->samples, shot.clip->sampleRate, shot.clip->channels,
                         volume * shot.volume, false);
        }
        Playing& state = sources_[source];
        state.seen = true;
        bool modelPlays = source->isPlaying();
        // The serial tells a new Play from one already started, so a replay restarts the clip even
        // while the old voice sounds. Without a clip the serial stays unmatched, and the sound
        // starts once a clip is set.
        if (modelPlays && source->playSerial() != state.serial && source->clip) {
            output_.Stop(state.voice);
            const AudioClip& clip = *source->clip;
            state.voice = output_.Play(source->clip, clip.samples, clip.sampleRate, clip.channels, volume,
                                       source->loop);
            state.serial = source->playSerial();
        } else if (!modelPlays && output_.IsPlaying(state.voice)) {
            output_.Stop(state.voice);
        } else if (modelPlays) {
            output_.SetVolume(state.voice, volume);
        }
    }
    // Sources that went away take their sound with them.
    std::erase_if(sources_, [&](auto& item) {
        // The key may point at a destroyed source, so only the stored state is read here.
        if (item.second.seen) return false;
        output_.Stop(item.second.voice);
        return true;
    });
    if (++frames_ % 300 == 0) output_.Collect();
}

} // namespace dc::render
