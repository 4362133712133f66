/*
 * Builds a ShareSheet for each call on the current world's clipboard, so a world must be current
 * when it runs.
 */
#include "sdk/ShareService.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "platform/share/ShareSheet.h"

namespace dc::QiriSDK {

void ShareText(const std::string& title, const std::string& content) {
    ShareSheet sheet(World::current()->singleton<Clipboard>(),
                     [](const std::string& line) { Debug::Log(line); });
    sheet.ShareText(title, content);
}

} // namespace dc::QiriSDK
