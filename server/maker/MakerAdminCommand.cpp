/*
 * Declares the admin subcommand with its three operations on the command-line parser, then carries
 * out the one that was given. The constructor binds each option to a member string, so parsing the
 * command line fills those members and Run only reads them. Run therefore has to come after the
 * parse. It passes the values to the matching Admin function and prints its line only once that
 * call has returned.
 */
#include "server/maker/MakerAdminCommand.h"

#include "server/maker/MakerAdmin.h"

#include <iostream>

namespace dc::maker {

MakerAdminCommand::MakerAdminCommand(CLI::App& app) {
    command_ = app.add_subcommand("admin", "administration of the maker's server");
    // One of the operations below has to follow, so a bare "admin" already fails in the parser and
    // does not reach Run.
    command_->require_subcommand(1);
    flag_ = command_->add_subcommand("flag", "set or clear an account flag");
    flag_->add_option("user", userId_, "the user id")->required();
    flag_->add_option("flag", flagName_, "blacklist, block, warn or close-global-draw")
        ->required()
        ->check(CLI::IsMember({"blacklist", "block", "warn", "close-global-draw"}));
    flag_->add_option("state", state_, "on or off")->required()->check(CLI::IsMember({"on", "off"}));
    forceVersion_ = command_->add_subcommand("force-version", "force clients onto a version");
    forceVersion_->add_option("version", version_, "the version clients must run; \"\" lifts it")->required();
    forceVersion_->add_option("url", updateUrl_, "where the update is found");
    loadConfig_ = command_->add_subcommand("load-config", "load the maker configuration (JSON)");
    loadConfig_->add_option("file", configFile_, "the configuration file")
        ->required()
        ->check(CLI::ExistingFile);
}

void MakerAdminCommand::Run(server::Database& database) const {
    if (flag_->parsed()) {
        // The IsMember check leaves only "on" and "off" as possible states, so a comparison with
        // "on" is enough.
        AdminSetFlag(database, userId_, flagName_, state_ == "on");
        std::cout << "flag " << flagName_ << " " << state_ << " for " << userId_ << "\n";
    } else if (forceVersion_->parsed()) {
        AdminSetForceVersion(database, version_, updateUrl_);
        std::cout << (version_.empty() ? "forced update lifted" : "forced version " + version_) << "\n";
    } else if (loadConfig_->parsed()) {
        AdminLoadConfig(database, configFile_);
        std::cout << "configuration loaded from " << configFile_ << "\n";
    }
}

} // namespace dc::maker
