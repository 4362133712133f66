/*
 * Checks scheduling, replacing, cancelling and showing by advancing a world's time and looking at
 * the two lists and the toast. The restart test uses two worlds in turn on one data folder, so the
 * stored preferences are all that links them.
 */
#include "engine/core/World.h"
#include "platform/notify/LocalNotifications.h"
#include "platform/toast/SystemToast.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace dc {
namespace {

WorldOptions Device(const std::filesystem::path& folder) {
    WorldOptions options;
    options.logToConsole = false;
    options.dataFolder = folder;
    return options;
}

TEST(LocalNotifications, ScheduledCancelledShownAndCleared) {
    World world(Device({}));
    World::Scope scope(world);
    LocalNotifications& notifications = LocalNotifications::Of(world);
    notifications.Schedule(1, 10'000, "Dice Court", "Get your FREE fortune spin!");
    notifications.Schedule(2, 3'600'000, "", "");
    notifications.Schedule(2, 5'000, "", ""); // replaces the first 2
    ASSERT_EQ(notifications.pending().size(), 2u);
    notifications.CancelPending(1);
    // Just short of the 5-second delay; the next 0.2 seconds pass it.
    world.advance(4.9);
    EXPECT_TRUE(notifications.shown().empty());
    world.advance(0.2);
    ASSERT_EQ(notifications.shown().size(), 1u);
    EXPECT_TRUE(notifications.pending().empty());
    EXPECT_TRUE(SystemToast::Of(world).visible());
    // Both texts were empty, so the fallback text appears.
    EXPECT_EQ(SystemToast::Of(world).text(), "Dice Court");
    notifications.ClearShown();
    EXPECT_TRUE(notifications.shown().empty());
}

TEST(LocalNotifications, APendingNotificationIsShownAfterARestart) {
    // The process id keeps runs at the same time apart, and leftovers in the folder are removed
    // before use.
    const auto folder = std::filesystem::temp_directory_path() / ("dc-notify-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    {
        // The inner block destroys this world before the second one opens the folder.
        World world(Device(folder));
        World::Scope scope(world);
        LocalNotifications::Of(world).Schedule(1, 60'000, "Dice Court", "Get your FREE fortune spin!");
    }
    World world(Device(folder));
    World::Scope scope(world);
    LocalNotifications& notifications = LocalNotifications::Of(world);
    ASSERT_EQ(notifications.pending().size(), 1u);
    world.advance(61);
    ASSERT_EQ(notifications.shown().size(), 1u);
    EXPECT_EQ(SystemToast::Of(world).text(), "Dice Court: Get your FREE fortune spin!");
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace dc
