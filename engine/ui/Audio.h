#pragma once

#include "engine/core/Component.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dc {

// Sound samples made in code: floats in -1..1, interleaved by channel.
struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    int channels = 1;
    std::vector<float> samples;
    double length() const;
};

// What should be playing; the window's sound output follows it (headless
// worlds only keep the model). A source plays one clip at a time, plus
// one-shots that overlap.
class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> clip;
    float volume = 1;
    bool loop = false;
    bool mute = false;
    bool playOnAwake = false; // plays when the source starts and whenever it is enabled again

    void Play();
    void Stop();
    void PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale = 1);
    // True from Play until the clip's end (unscaled time) or Stop.
    bool isPlaying() const;
    // Counts Play calls, so the sound output can tell a restart.
    std::uint64_t playSerial() const { return playSerial_; }

    struct OneShot {
        std::shared_ptr<AudioClip> clip;
        float volume;
    };
    // One-shots requested since the last call; the sound output takes them.
    std::vector<OneShot> TakeOneShots();

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override { Stop(); }
    void OnDestroy() override;

private:
    bool started_ = false;
    bool playing_ = false;
    double startedAt_ = 0;
    std::uint64_t playSerial_ = 0;
    std::vector<OneShot> oneShots_;
};

// The sources of a world that have woken (only those can play), so that the sound output looks
// at them instead of at every object in every frame.
struct AudioSources {
    std::vector<AudioSource*> all;
};

// The process's master volume (one speaker for every world).
struct AudioListener {
    static inline std::atomic<float> volume{1.0f};
};

} // namespace dc
