#pragma once

// The maker's own promotions that a fresh server hands out: two clips and two pictures made
// in code, and the "menu" position that shows them.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace dc::maker {
class MakerService;
}

namespace dc::promotions {

inline constexpr const char* kMenuPosition = "menu";

// Makes every promotion file that `folder` lacks. A file appears under its name only once it
// is complete. Returns an error text, empty on success.
std::string WritePromotionMedia(const std::filesystem::path& folder);

// The positions (MutualPushPositionInfo records) of those files, addressed under `filesUrl`
// ("http://host:port/files/").
nlohmann::json PromotionPositions(const std::string& filesUrl);

// Makes the files in `filesDir`, which the server serves under `filesUrl`, and has `service`
// hand out their position unless its configuration has its own. When the files cannot be
// made, the fault is logged and nothing is added.
void ServeGeneratedPromotions(maker::MakerService& service, const std::filesystem::path& filesDir,
                              const std::string& filesUrl);

// "http://HOST:PORT/files/" for a server listening on `host` (an address that listens on every
// interface is reached through loopback).
std::string LocalFilesUrl(const std::string& host, int port);

} // namespace dc::promotions
