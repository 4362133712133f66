/*
 * Connects the settings toggles to the stored preferences. Start first brings each toggle in line
 * with its key and gives it a listener that writes changes back, then adds the immediate effects
 * of the sound and notification toggles.
 */
#include "menu/SettingsWindowController.h"

#include "account/StaticStrings.h"
#include "engine/core/World.h"
#include "engine/ui/Audio.h"
#include "engine/ui/Toggle.h"
#include "menu/WatchVideoCoins.h"
#include "platform/notify/LocalNotifications.h"

namespace dc {

void SettingsWindowController::Start() {
    struct Setting {
        Toggle* toggle;
        const std::string& key;
    };
    const Setting settings[] = {{Sounds, StaticStrings::SoundsKey},
                                {Vibrations, StaticStrings::VibrationsKey},
                                {Notifications, StaticStrings::NotificationsKey},
                                {FriendsRequests, StaticStrings::FriendsRequestesKey},
                                {PrivateRoomRequests, StaticStrings::PrivateRoomKey}};
    PlayerPrefs& prefs = world().prefs();
    for (const Setting& setting : settings) {
        if (!setting.toggle) continue;
        // Only a stored 1 changes the toggle; otherwise it keeps the state it has. Setting it
        // without notification avoids running listeners for a mere load.
        if (prefs.GetInt(setting.key, 0) == 1) setting.toggle->SetIsOnWithoutNotify(false);
        setting.toggle->onValueChanged.RemoveAllListeners();
        // The stored value is inverted: on writes 0, off writes 1.
        setting.toggle->onValueChanged.AddListener(
            [&prefs, key = setting.key](bool on) { prefs.SetInt(key, on ? 0 : 1); });
    }
    // These extra listeners must be added after the loop, because its RemoveAllListeners would
    // drop them.
    if (Sounds) Sounds->onValueChanged.AddListener([](bool on) { AudioListener::volume = on ? 1.0f : 0.0f; });
    if (Notifications)
        Notifications->onValueChanged.AddListener([this](bool on) {
            if (on) return;
            world().log().Info("Clear notifications!");
            // The free spin's and the video gift's.
            LocalNotifications::Of(world()).CancelPending(1);
            LocalNotifications::Of(world()).CancelPending(WatchVideoCoins::kNotificationId);
        });
}

} // namespace dc
