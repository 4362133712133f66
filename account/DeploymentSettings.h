#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace dc {

// Reads the [deployment] table of the client's configuration file into StaticStrings:
//   title_id = "DC14A"                                        (5 letters or digits)
//   relay_app_id = "6f1c2a4e-93b0-4d5e-a7c8-2b9e0d4f1a63"    (GUID text)
//   chat_app_id = "c83e5b17-0a2d-4f69-b4e1-7d5a92c6e0f8"     (GUID text)
//   add_coins_hack_string = "..."                             (14 characters)
// Missing keys keep their defaults. On an unreadable file or a malformed value nothing changes
// and the error is returned. Call it at start-up, before the first world runs.
std::optional<std::string> ApplyDeploymentSettings(const std::filesystem::path& configFile);

} // namespace dc
