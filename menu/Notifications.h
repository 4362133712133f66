#pragma once

#include <cstdint>
#include <string>

namespace dc {

class World;

// Cancels local notification `id`, then schedules it again after `delayMilliseconds` unless the
// player has switched notifications off in the settings; logs which of the two it did.
void RescheduleNotification(World& world, int id, std::int64_t delayMilliseconds, const std::string& title,
                            const std::string& message);

} // namespace dc
