/*
 * Restricts a folder to its owner, whether it is created here or was there before.
 */
#include "server/common/DataFolder.h"

#include "server/common/Log.h"

namespace dc::server {

void SecureDataFolder(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    // True only when the folder was created now, so a new one is set without a warning.
    if (fs::create_directories(dir)) {
        fs::permissions(dir, fs::perms::owner_all);
        return;
    }
    fs::perms others = fs::perms::group_all | fs::perms::others_all;
    if ((fs::status(dir).permissions() & others) == fs::perms::none) return;
    // Removes only these bits and leaves the owner's: 0755 becomes 0700.
    fs::permissions(dir, others, fs::perm_options::remove);
    LogEvent(
        "warn", "data_folder_tightened",
        {{"folder", dir.string()}, {"reason", "it was open to other users; now only its owner may enter"}});
}

} // namespace dc::server
