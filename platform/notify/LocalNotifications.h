#pragma once

#include "engine/core/Component.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dc {

class World;

// Desktop stand-in for the phone's local notifications: a scheduled notification is kept in the
// preferences (so it survives a restart) and, once due, shown as a notice in the window (a
// toast and a log line "Notification: <text>") and kept among the shown ones until cleared.
class LocalNotifications : public Component {
public:
    struct Notification {
        int id = 0;
        std::int64_t dueTicks = 0; // local wall-clock time stamp
        std::string title;
        std::string message;
    };

    // The world's notifications, created on first use on the persistent object "LocalNotifications".
    static LocalNotifications& Of(World& world);

    // Replaces a pending notification with the same id. The platform's sound, vibration, light,
    // icon and colour options have no desktop counterpart.
    void Schedule(int id, std::int64_t delayMilliseconds, const std::string& title,
                  const std::string& message);
    void CancelPending(int id);
    // Removes every shown notification.
    void ClearShown();

    const std::vector<Notification>& pending() const { return pending_; }
    const std::vector<Notification>& shown() const { return shown_; }

    void Awake() override;
    void Update() override;

private:
    void Load();
    void Store();

    std::vector<Notification> pending_;
    std::vector<Notification> shown_;
};

} // namespace dc
