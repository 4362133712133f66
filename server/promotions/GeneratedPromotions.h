#pragma once

// The maker's own promotions that a fresh server hands out: two clips and two pictures made
// in code, and the "menu" position that shows them.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace dc::promotions {

inline constexpr const char* kMenuPosition = "menu";

// Makes every promotion file that `folder` lacks. A file appears under its name only once it
// is complete. Returns an error text, empty on success.
std::string WritePromotionMedia(const std::filesystem::path& folder);

// The positions (MutualPushPositionInfo records) of those files, addressed under `filesUrl`
// ("http://host:port/files/").
nlohmann::json PromotionPositions(const std::string& filesUrl);

} // namespace dc::promotions
