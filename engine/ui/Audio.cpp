/*
 * Models playback by the world's unscaled clock, without producing sound. Awake and OnDestroy keep
 * each source listed in the world's AudioSources, Play records a start time, and isPlaying
 * compares it with the clip's length. One-shots wait in a queue until TakeOneShots empties it.
 */
#include "engine/ui/Audio.h"

#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace dc {

double AudioClip::length() const {
    // Avoids dividing by zero. For example, 88200 samples in 2 channels at 44100 Hz last 1 second.
    if (sampleRate <= 0 || channels <= 0) return 0;
    return static_cast<double>(samples.size()) / channels / sampleRate;
}

void AudioSource::Awake() {
    world().singleton<AudioSources>().all.push_back(this);
}

void AudioSource::OnDestroy() {
    std::erase(world().singleton<AudioSources>().all, this);
}

// Start, not Awake: the scene code sets the fields after AddComponent.
void AudioSource::Start() {
    started_ = true;
    if (playOnAwake) Play();
}

void AudioSource::OnEnable() {
    // The first enable can come before Start, when the fields may not be set yet; Start does the
    // playing then.
    if (started_ && playOnAwake) Play();
}

void AudioSource::Play() {
    // A Play without a clip or on an inactive source leaves the state and the serial unchanged.
    if (!clip || !isActiveAndEnabled()) return;
    playing_ = true;
    startedAt_ = world().unscaledNow();
    ++playSerial_;
}

void AudioSource::Stop() {
    playing_ = false;
}

bool AudioSource::isPlaying() const {
    if (!playing_ || !clip) return false;
    // A looping source plays until Stop, whatever the clip's length.
    return loop || world().unscaledNow() - startedAt_ < clip->length() - kTimeEpsilon;
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale) {
    if (!oneShot || !isActiveAndEnabled()) return;
    oneShots_.push_back({std::move(oneShot), volumeScale});
}

std::vector<AudioSource::OneShot> AudioSource::TakeOneShots() {
    std::vector<OneShot> taken;
    taken.swap(oneShots_);
    return taken;
}

} // namespace dc
