#pragma once

#include "app/dev/OfflineEntry.h"

namespace dc {

// The window of the development entry: the offline match shown in an SDL window, with the
// scene's dressing that only a drawn screen needs (bubbles, pulses, the dice's rolling pictures).
// Without a script the person at the window plays the local seat until the window is closed;
// with `autoplay` the computer plays it (for watching and measuring). Game time runs
// `timeScale` times as fast as real time (a whole match in a test's time).
OfflineEntryWindow MakeOfflineWindow(bool autoplay, float timeScale = 1);

} // namespace dc
