#pragma once

#include <string_view>
#include <vector>

// Short synthesized game sounds as mono PCM.
namespace dc::assets {

inline constexpr int kSampleRate = 44100;

enum class SoundId { Step, Capture, Home, Dice, Turn, Warning, Win, Join, Leave };
inline constexpr SoundId kAllSounds[] = {SoundId::Step, SoundId::Capture, SoundId::Home,
                                         SoundId::Dice, SoundId::Turn,    SoundId::Warning,
                                         SoundId::Win,  SoundId::Join,    SoundId::Leave};

std::string_view SoundName(SoundId id);

// Samples in -1..1 at kSampleRate, mono; starts and ends at silence (no clicks).
std::vector<float> SynthesizeSound(SoundId id);

} // namespace dc::assets
