/*
 * Sends a toast text to the world's system toast on Android and to the log on other platforms.
 */
#include "sdk/QiriToast.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "platform/toast/SystemToast.h"

namespace dc::QiriSDK {

void Toast::Show(const std::string& text, int length) {
    World& world = *World::current();
    if (world.application().platform == RuntimePlatform::Android) {
        // A length other than LENGTH_LONG counts as short.
        SystemToast::Of(world).Show(text, length == LENGTH_LONG ? SystemToast::kLong : SystemToast::kShort);
    } else {
        Debug::Log("Toast: " + text);
    }
}

} // namespace dc::QiriSDK
