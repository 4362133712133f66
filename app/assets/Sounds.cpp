/*
 * Builds the game's sound effects from arithmetic alone, with no recorded samples. SynthesizeSound
 * picks a recipe by id, creates a Synth of fixed duration and adds glides and noise bursts into
 * its buffer, where overlapping parts sum. Finish then smooths the ends, limits the peak and hands
 * the buffer over, so it comes last. Noise seeds are constants, so a sound has the same recipe on
 * every call.
 */
#include "app/assets/Sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace dc::assets {
namespace {

constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;

// Holds one sound while it is being mixed. Tone and Noise add to `out` and drop whatever runs past
// its end, so the length given to the constructor is final.
struct Synth {
    std::vector<float> out;

    explicit Synth(float seconds) : out(std::size_t(seconds * kSampleRate), 0.0f) {}

    // A tone from `start` for `length` seconds gliding from f0 to f1 Hz, with an
    // exponential decay; `harmonics` adds overtones for a brighter timbre.
    void Tone(float start, float length, float f0, float f1, float gain, float decay, int harmonics = 1) {
        std::size_t from = std::size_t(start * kSampleRate);
        std::size_t count = std::size_t(length * kSampleRate);
        float phase = 0;
        for (std::size_t i = 0; i < count && from + i < out.size(); ++i) {
            float t = float(i) / kSampleRate;
            float f = f0 + (f1 - f0) * (t / length);
            // Phase is accumulated step by step so the wave stays continuous while the pitch
            // glides. Computing sin(2 pi f t) from the current f would sweep too far, ending at 2
            // * f1 - f0 instead of f1.
            phase += kTwoPi * f / kSampleRate;
            float v = 0;
            for (int h = 1; h <= harmonics; ++h)
                v += std::sin(phase * float(h)) / float(h * h);
            // A 4 ms ramp at the start of the tone avoids a click, also for tones that begin in
            // the middle of a sound.
            float attack = std::min(1.0f, t / 0.004f);
            out[from + i] += v * gain * attack * std::exp(-decay * t);
        }
    }

    // Band-limited noise burst (a rattle, a thud): noise through a one-pole low-pass.
    void Noise(float start, float length, float gain, float decay, float smoothing, std::uint32_t seed) {
        std::size_t from = std::size_t(start * kSampleRate);
        std::size_t count = std::size_t(length * kSampleRate);
        float low = 0;
        for (std::size_t i = 0; i < count && from + i < out.size(); ++i) {
            // A linear congruential generator that relies on unsigned wrap-around; the same seed
            // repeats the same burst. The upper 24 bits are scaled to -1..1.
            seed = seed * 1664525u + 1013904223u;
            float white = float(seed >> 8) / float(1u << 24) * 2 - 1;
            // A `smoothing` of 1 passes the noise unchanged; smaller values follow it more slowly
            // and sound duller.
            low += (white - low) * smoothing;
            float t = float(i) / kSampleRate;
            out[from + i] += low * gain * std::exp(-decay * t);
        }
    }

    // Moves the buffer out, so call it once, after the last Tone or Noise.
    std::vector<float> Finish() {
        // Short fades at both ends, then normalise to a comfortable peak.
        std::size_t fade = std::min<std::size_t>(out.size() / 4, kSampleRate / 200);
        // The fade is at most 220 samples, about 5 ms, and at most a quarter of the sound, so the
        // two ends never overlap. k is 0 at i = 0, which makes the first and last samples exactly
        // silent.
        for (std::size_t i = 0; i < fade; ++i) {
            float k = float(i) / float(fade);
            out[i] *= k;
            out[out.size() - 1 - i] *= k;
        }
        float peak = 0;
        for (float v : out)
            peak = std::max(peak, std::abs(v));
        // Only turns loud sounds down: a peak of 1.6 is halved, while a peak of 0.5 is left alone.
        if (peak > 0.8f)
            for (float& v : out)
                v *= 0.8f / peak;
        return std::move(out);
    }
};

// Equal temperament, where 12 semitones double the frequency: 0 gives 440 Hz, 12 gives 880 and -12
// gives 220.
float Note(int semitonesFromA4) {
    return 440.0f * std::pow(2.0f, float(semitonesFromA4) / 12.0f);
}

} // namespace

std::string_view SoundName(SoundId id) {
    switch (id) {
    case SoundId::Step:
        return "step";
    case SoundId::Capture:
        return "capture";
    case SoundId::Home:
        return "home";
    case SoundId::Dice:
        return "dice";
    case SoundId::Turn:
        return "turn";
    case SoundId::Warning:
        return "warning";
    case SoundId::Win:
        return "win";
    case SoundId::Join:
        return "join";
    case SoundId::Leave:
        return "leave";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

std::vector<float> SynthesizeSound(SoundId id) {
    switch (id) {
    case SoundId::Step: {
        Synth s(0.09f);
        s.Tone(0, 0.09f, 720, 480, 0.6f, 45, 2);
        s.Noise(0, 0.02f, 0.25f, 200, 0.5f, 7);
        return s.Finish();
    }
    case SoundId::Capture: {
        Synth s(0.45f);
        s.Tone(0, 0.45f, 900, 140, 0.55f, 5, 3);
        s.Noise(0, 0.12f, 0.3f, 25, 0.2f, 11);
        return s.Finish();
    }
    case SoundId::Home: {
        Synth s(0.6f);
        int notes[] = {3, 7, 10, 15}; // C, E, G, C
        // Each note starts 0.08 s after the one before and is shortened to end with the sound: the
        // last starts at 0.24 and lasts 0.36 s.
        for (int i = 0; i < 4; ++i)
            s.Tone(0.08f * float(i), 0.6f - 0.08f * float(i), Note(notes[i]), Note(notes[i]), 0.35f, 7, 3);
        return s.Finish();
    }
    case SoundId::Dice: {
        Synth s(0.5f);
        float at[] = {0, 0.07f, 0.13f, 0.21f, 0.27f, 0.36f, 0.42f};
        // Seven knocks, each a noise burst with a short click on top. Gain falls from 0.6 to 0.24,
        // and differing seeds and pitches keep the knocks from sounding identical.
        for (int i = 0; i < 7; ++i) {
            s.Noise(at[i], 0.05f, 0.6f - 0.06f * float(i), 90, 0.35f, 101u + std::uint32_t(i));
            s.Tone(at[i], 0.04f, 1900 + 180.0f * float(i % 3), 1500, 0.12f, 120);
        }
        return s.Finish();
    }
    case SoundId::Turn: {
        Synth s(0.4f);
        s.Tone(0, 0.4f, Note(12), Note(12), 0.4f, 8, 2);
        s.Tone(0.12f, 0.28f, Note(19), Note(19), 0.35f, 9, 2);
        return s.Finish();
    }
    case SoundId::Warning: {
        Synth s(1.0f);
        for (int i = 0; i < 4; ++i)
            s.Tone(0.25f * float(i), 0.12f, 1050, 1050, 0.4f, 20, 4);
        return s.Finish();
    }
    case SoundId::Win: {
        Synth s(1.6f);
        int melody[] = {3, 7, 10, 15, 10, 15};
        float at[] = {0, 0.15f, 0.3f, 0.45f, 0.7f, 0.85f};
        for (int i = 0; i < 6; ++i) {
            // The final note starts at 0.85 and rings for 0.75 s, filling the 1.6 s buffer, with a
            // slower decay than the others. The second tone doubles the melody an octave lower.
            float length = i == 5 ? 0.75f : 0.3f;
            s.Tone(at[i], length, Note(melody[i]), Note(melody[i]), 0.35f, i == 5 ? 2.5f : 6, 4);
            s.Tone(at[i], length, Note(melody[i] - 12), Note(melody[i] - 12), 0.15f, i == 5 ? 2.5f : 6, 2);
        }
        return s.Finish();
    }
    case SoundId::Join: {
        Synth s(0.35f);
        s.Tone(0, 0.2f, Note(7), Note(7), 0.4f, 12, 2);
        s.Tone(0.1f, 0.25f, Note(14), Note(14), 0.4f, 10, 2);
        return s.Finish();
    }
    case SoundId::Leave: {
        Synth s(0.4f);
        s.Tone(0, 0.2f, Note(14), Note(14), 0.4f, 12, 2);
        // Drops below the first note and slides down further, the opposite of the rising pair in
        // Join.
        s.Tone(0.12f, 0.28f, Note(5), Note(2), 0.4f, 9, 2);
        return s.Finish();
    }
    }
    return {};
}

} // namespace dc::assets
