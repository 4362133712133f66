/*
 * Plays float samples through SDL_mixer. Play has Convert turn a clip into the device's format
 * once, cached under its owner's address, then starts it on a channel and returns a Voice. Later
 * calls on that Voice pass through Current, which ignores it once the channel has been reused.
 * Collect frees buffers whose owner is gone, and needs calling from time to time to release them.
 */
#include "engine/render/AudioOutput.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <algorithm>
#include <cmath>

namespace dc::render {

AudioOutput::AudioOutput(const std::function<void(const std::string&)>& log) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        log(std::string("Sound is off: ") + SDL_GetError());
        return;
    }
    Uint16 format = 0;
    // The device may open with another rate or channel count than requested; Convert uses the
    // values reported here.
    if (Mix_QuerySpec(&deviceRate_, &format, &deviceChannels_) == 0 || format != AUDIO_S16SYS) {
        log("Sound is off: the audio device does not take 16-bit samples");
        Mix_CloseAudio();
        return;
    }
    Mix_AllocateChannels(16);
    channels_.resize(16);
    // Set last, so any earlier return leaves Play and the volume calls doing nothing.
    open_ = true;
}

AudioOutput::~AudioOutput() {
    if (open_) {
        // Playback stops before the buffers it reads are freed.
        Mix_HaltChannel(-1);
        for (auto& [key, clip] : clips_)
            Mix_FreeChunk(clip.chunk);
        Mix_CloseAudio();
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

AudioOutput::Converted* AudioOutput::Convert(const std::shared_ptr<const void>& owner,
                                             std::span<const float> samples, int sampleRate, int channels) {
    auto found = clips_.find(owner.get());
    // A new clip can be allocated at a dead one's address, so a matching key counts only while the
    // stored owner lives. Otherwise the entry is replaced.
    if (found != clips_.end() && !found->second.owner.expired()) return &found->second;
    if (found != clips_.end()) {
        Mix_FreeChunk(found->second.chunk);
        clips_.erase(found);
    }
    channels = std::max(1, channels);
    std::size_t frames = samples.size() / std::size_t(channels);
    if (frames == 0 || sampleRate <= 0) return nullptr;
    // Linear resampling to the device rate; mono is spread to both sides.
    double step = double(sampleRate) / double(deviceRate_);
    // From 22050 Hz to 44100 Hz the step is 0.5, so 100 frames become 200. Output frame 3 lies at
    // 1.5, halfway between source frames 1 and 2.
    std::size_t outFrames = std::size_t(double(frames) / step);
    Converted clip;
    clip.owner = owner;
    clip.pcm.resize(outFrames * std::size_t(deviceChannels_));
    for (std::size_t i = 0; i < outFrames; ++i) {
        double at = double(i) * step;
        std::size_t a = std::min(frames - 1, std::size_t(at));
        // Past the last source frame both neighbours are that frame, so the end holds its value.
        std::size_t b = std::min(frames - 1, a + 1);
        float t = float(at - double(a));
        for (int ch = 0; ch < deviceChannels_; ++ch) {
            // Device channels beyond the source's repeat its last one.
            int from = std::min(ch, channels - 1);
            float va = samples[a * std::size_t(channels) + std::size_t(from)];
            float vb = samples[b * std::size_t(channels) + std::size_t(from)];
            float v = std::clamp(va + (vb - va) * t, -1.0f, 1.0f);
            clip.pcm[i * std::size_t(deviceChannels_) + std::size_t(ch)] =
                std::int16_t(std::lround(v * 32767));
        }
    }
    // The mixer doesn't copy the samples: the chunk points into pcm. Moving the clip into the map
    // keeps that vector's buffer, so the pointer stays good. The length is in bytes, two per
    // sample.
    clip.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(clip.pcm.data()), Uint32(clip.pcm.size() * 2));
    if (!clip.chunk) return nullptr;
    return &clips_.emplace(owner.get(), std::move(clip)).first->second;
}

AudioOutput::Voice AudioOutput::Play(const std::shared_ptr<const void>& owner, std::span<const float> samples,
                                     int sampleRate, int channels, float volume, bool loop) {
    if (!open_ || !owner) return {};
    Converted* clip = Convert(owner, samples, sampleRate, channels);
    if (!clip) return {};
    int channel = Mix_PlayChannel(-1, clip->chunk, loop ? -1 : 0);
    if (channel < 0) return {};
    if (std::size_t(channel) >= channels_.size()) channels_.resize(std::size_t(channel) + 1);
    // The new serial makes voices from earlier sounds on this channel stale.
    channels_[std::size_t(channel)] = {owner.get(), ++serial_};
    Voice voice{channel, serial_};
    SetVolume(voice, volume);
    return voice;
}

// If channel 3 was started with serial 7 and later reused with serial 8, the voice {3, 7} no
// longer matches, so stopping it can't cut off the new sound.
bool AudioOutput::Current(Voice voice) const {
    return open_ && voice.channel >= 0 && std::size_t(voice.channel) < channels_.size() &&
           channels_[std::size_t(voice.channel)].serial == voice.serial;
}

void AudioOutput::Stop(Voice voice) {
    if (Current(voice)) Mix_HaltChannel(voice.channel);
}

bool AudioOutput::IsPlaying(Voice voice) const {
    return Current(voice) && Mix_Playing(voice.channel) != 0;
}

void AudioOutput::SetVolume(Voice voice, float volume) {
    if (!Current(voice)) return;
    Mix_Volume(voice.channel, int(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
}

void AudioOutput::SetMasterVolume(float volume) {
    if (!open_) return;
    Mix_MasterVolume(int(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
}

void AudioOutput::Collect() {
    std::erase_if(clips_, [&](auto& item) {
        if (!item.second.owner.expired()) return false;
        // channels_ remembers a clip even after it has ended, so the mixer is asked whether the
        // channel still plays. A buffer in use is left for a later call.
        for (std::size_t ch = 0; ch < channels_.size(); ++ch)
            if (channels_[ch].clip == item.first && Mix_Playing(int(ch))) return false;
        Mix_FreeChunk(item.second.chunk);
        return true;
    });
}

} // namespace dc::render
