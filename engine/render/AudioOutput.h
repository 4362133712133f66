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
    // One sound started on a channel; stale once the channel plays something else.
    struct Voice {
        int channel = -1;
        std::uint64_t serial = 0;
    };

    explicit AudioOutput(const std::function<void(const std::string&)>& log);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    bool available() const { return open_; }

    // Starts samples (-1..1 at `sampleRate`, interleaved by channel) on a free
    // channel; `owner` identifies the clip, so its converted buffer is reused
    // while the owner lives. Returns a voice with channel -1 when nothing plays.
    Voice Play(const std::shared_ptr<const void>& owner, std::span<const float> samples, int sampleRate,
               int channels, float volume, bool loop);
    void Stop(Voice voice);
    bool IsPlaying(Voice voice) const;
    void SetVolume(Voice voice, float volume);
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
    bool Current(Voice voice) const;

    struct Channel {
        const void* clip = nullptr; // keeps the clip's buffer alive while it plays
        std::uint64_t serial = 0;
    };
    std::vector<Channel> channels_;
    std::uint64_t serial_ = 0;
};

} // namespace dc::render
