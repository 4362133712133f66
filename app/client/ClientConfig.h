#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace dc {

struct ClientOptions;

// Reads the [client] table of the client's configuration file into `options`:
//   server = "http://game.example.org:7350"   (the back-end of a running dicecourt-server)
//   install_referrer = "utm_source=friends"    (the install-referrer stand-in's text)
// Missing keys keep their values. On an unreadable file or a wrong type the error is returned.
std::optional<std::string> ApplyClientConfig(const std::filesystem::path& configFile, ClientOptions& options);

} // namespace dc
