#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct Mix_Chunk;

namespace dc::render {

// The sound device through SDL_mixer. Without a device (a server, Xvfb in CI)
// every call is a quiet no-op: sound is a nicety, never a reason to fail.
class AudioOutput {
public:
    explicit AudioOutput(const std::function<void(const std::string&)>& log);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    bool available() const { return open_; }

    // Starts mono samples (-1..1 at `sampleRate`) on a free channel; `key`
    // identifies the clip so that its converted buffer is reused while `owner`
    // lives. Returns the channel, or -1 when nothing plays.
    int Play(const std::shared_ptr<const void>& owner, std::span<const float> samples, int sampleRate,
             int channels, float volume, bool loop);
    void Stop(int channel);
    bool IsPlaying(int channel) const;
    void SetVolume(int channel, float volume);
    void SetMasterVolume(float volume);
    // Frees converted buffers of clips that no longer exist and are not playing.
    void Collect();

private:
    struct Converted {
        std::weak_ptr<const void> owner;
        std::vector<std::int16_t> pcm; // device format: signed 16-bit, interleaved
        Mix_Chunk* chunk = nullptr;
    };
    Converted* Convert(const std::shared_ptr<const void>& owner, std::span<const float> samples,
                       int sampleRate, int channels);

    bool open_ = false;
    int deviceRate_ = 44100;
    int deviceChannels_ = 2;
    std::map<const void*, Converted> clips_;
    std::vector<const void*> playingOn_; // clip per channel, to keep buffers alive while they play
};

} // namespace dc::render
