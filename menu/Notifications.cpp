/*
 * Replaces one local notification: the pending one with the same id is removed, then the player's
 * setting decides whether a new one is scheduled.
 */
#include "menu/Notifications.h"

#include "account/StaticStrings.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/World.h"
#include "platform/notify/LocalNotifications.h"

namespace dc {

void RescheduleNotification(World& world, int id, std::int64_t delayMilliseconds, const std::string& title,
                            const std::string& message) {
    LocalNotifications& notifications = LocalNotifications::Of(world);
    // Comes before the settings check, so a call with notifications off still removes an earlier
    // one.
    notifications.CancelPending(id);
    if (world.prefs().GetInt(StaticStrings::NotificationsKey) != 0) { // 1 is off
        world.log().Info("Notification disabled");
        return;
    }
    world.log().Info("Start notification");
    notifications.Schedule(id, delayMilliseconds, title, message);
}

} // namespace dc
