/*
 * Parses the TOML file and runs each known key through a table that pairs it with its target
 * string and its check. Accepted values are collected first and written only after the last check.
 * No result means success, also when the file has no [deployment] table; a text names the first
 * problem found.
 */
#include "account/DeploymentSettings.h"

#include "account/StaticStrings.h"

#include <cctype>
#include <functional>
#include <toml++/toml.h>
#include <vector>

namespace dc {

namespace {

bool IsTitleId(const std::string& text) {
    if (text.size() != 5) return false;
    for (unsigned char c : text)
        if (!std::isalnum(c)) return false;
    return true;
}

// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", hexadecimal digits.
bool IsGuidText(const std::string& text) {
    if (text.size() != 36) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        // The dashes split the 36 characters into groups of 8, 4, 4, 4 and 12 digits.
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

// Fourteen characters, counted as UTF-8 code points. Never empty: an empty nickname must not
// grant coins.
bool IsHackString(const std::string& text) {
    size_t characters = 0;
    // Counts the bytes that do not continue a character (10xxxxxx): "é" is C3 A9, and only C3 adds
    // one.
    for (unsigned char c : text)
        characters += (c & 0xC0) != 0x80;
    return characters == 14;
}

struct Setting {
    const char* key;
    std::string& target;
    std::function<bool(const std::string&)> valid;
    const char* expected;
};

} // namespace

std::optional<std::string> ApplyDeploymentSettings(const std::filesystem::path& configFile) {
    toml::table config;
    try {
        config = toml::parse_file(configFile.string());
    } catch (const toml::parse_error& e) {
        return configFile.string() + ": " + std::string(e.description());
    }
    const toml::table* deployment = config["deployment"].as_table();
    if (!deployment) return std::nullopt;

    Setting settings[] = {
        {"title_id", StaticStrings::PlayFabTitleID, IsTitleId, "5 letters or digits"},
        {"relay_app_id", StaticStrings::PhotonAppID, IsGuidText, "GUID text"},
        {"chat_app_id", StaticStrings::PhotonChatID, IsGuidText, "GUID text"},
        {"add_coins_hack_string", StaticStrings::addCoinsHackString, IsHackString, "14 characters"},
    };
    // Held back until the loop ends: a bad fourth key must not leave the first three replaced.
    std::vector<std::pair<std::string*, std::string>> changes;
    for (const Setting& setting : settings) {
        const toml::node* node = deployment->get(setting.key);
        if (!node) continue;
        // There is no value when the node has another type, so chat_app_id = 5 is refused like a
        // malformed text.
        std::optional<std::string> value = node->value<std::string>();
        if (!value || !setting.valid(*value))
            return std::string("deployment.") + setting.key + " must be " + setting.expected;
        changes.emplace_back(&setting.target, *value);
    }
    for (auto& [target, value] : changes)
        *target = std::move(value);
    return std::nullopt;
}

} // namespace dc
