/*
 * Overlays the text values of a TOML file's [client] table on options the caller has already
 * filled, and stops at the first problem with a message that starts with the file's path. Keys are
 * applied in turn, so an error at the second one leaves the first already written.
 */
#include "app/client/ClientConfig.h"

#include "app/client/ClientEntry.h"

#include <toml++/toml.h>

namespace dc {

std::optional<std::string> ApplyClientConfig(const std::filesystem::path& configFile,
                                             ClientOptions& options) {
    toml::table config;
    try {
        config = toml::parse_file(configFile.string());
    } catch (const toml::parse_error& error) {
        return configFile.string() + ": " + std::string(error.description());
    }
    const toml::table* client = config["client"].as_table();
    // A file without the table, or with `client` as some other type, changes nothing and counts as
    // success.
    if (!client) return std::nullopt;
    for (const auto& [key, target] :
         {std::pair{"server", &options.serverUrl}, std::pair{"install_referrer", &options.installReferrer}}) {
        const toml::node* node = client->get(key);
        if (!node) continue;
        std::optional<std::string> value = node->value<std::string>();
        if (!value) return configFile.string() + ": [client] " + key + " must be a text";
        *target = *value;
    }
    // This looks at the merged value, so an address that was in the options before the call is
    // checked too.
    if (!options.serverUrl.empty() && !options.serverUrl.starts_with("http://") &&
        !options.serverUrl.starts_with("https://"))
        return configFile.string() + ": [client] server must start with http:// or https://";
    return std::nullopt;
}

} // namespace dc
