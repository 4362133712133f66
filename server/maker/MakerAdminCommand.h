#pragma once

#include "server/common/Database.h"

#include <CLI/CLI.hpp>
#include <string>

namespace dc::maker {

// The "admin" subcommand of dicecourt-server:
//   admin flag USER_ID blacklist|block|warn|close-global-draw on|off
//   admin force-version VERSION [UPDATE_URL]     (an empty VERSION lifts it)
//   admin load-config FILE.json
class MakerAdminCommand {
public:
    explicit MakerAdminCommand(CLI::App& app);

    bool chosen() const { return command_->parsed(); }
    // Runs the chosen operation; throws std::runtime_error on bad input.
    void Run(server::Database& database) const;

private:
    CLI::App* command_;
    CLI::App* flag_;
    CLI::App* forceVersion_;
    CLI::App* loadConfig_;
    std::string userId_, flagName_, state_, version_, updateUrl_, configFile_;
};

} // namespace dc::maker
