/*
 * Writes administrative changes into the maker's database through a short-lived MakerStore per
 * call. Input is checked before anything is stored, and faults reach the caller as
 * std::runtime_error.
 */
#include "server/maker/MakerAdmin.h"

#include "server/maker/MakerConfig.h"
#include "server/maker/MakerService.h"
#include "server/maker/MakerStore.h"

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace dc::maker {

void AdminSetFlag(server::Database& database, const std::string& userId, const std::string& flag, bool on) {
    static const std::map<std::string, AccountFlag> flags = {
        {"blacklist", AccountFlag::BlackList},
        {"block", AccountFlag::Block},
        {"warn", AccountFlag::Warn},
        {"close-global-draw", AccountFlag::CloseGlobalDraw}};
    auto found = flags.find(flag);
    if (found == flags.end()) {
        throw std::runtime_error("unknown flag \"" + flag + "\" (blacklist, block, warn, close-global-draw)");
    }
    MakerStore store(database);
    // A false result is reported as an unknown user.
    if (!store.SetFlag(userId, found->second, on)) {
        throw std::runtime_error("no user \"" + userId + "\"");
    }
}

void AdminSetForceVersion(server::Database& database, const std::string& version,
                          const std::string& updateUrl) {
    MakerStore store(database);
    store.SetSetting(kForceVersionSetting, version);
    store.SetSetting(kUpdateUrlSetting, updateUrl);
}

void AdminLoadConfig(server::Database& database, const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::stringstream text;
    text << in.rdbuf();
    try {
        // Parsing comes first, so a file with a fault leaves the stored configuration alone. What
        // is stored is the parsed form written out again, not the file's own text.
        MakerConfig config = ParseMakerConfig(text.str());
        MakerStore(database).SetSetting(kConfigSetting, WriteMakerConfig(config));
    } catch (const std::invalid_argument& error) {
        // std::invalid_argument is a logic_error, so it is rethrown as the runtime_error callers
        // expect, with the file named.
        throw std::runtime_error(file.string() + ": " + error.what());
    }
}

} // namespace dc::maker
