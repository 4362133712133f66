/*
 * Holds the preferences in a map in memory and exchanges them with a JSON file as a whole. The
 * constructor fills the map through Load, the getters and setters then work on memory only, and
 * Save writes the entire map back. The type held in each variant decides both what a getter
 * returns and how the value is written. dirty_ records changes since the last successful Save.
 */
#include "engine/core/PlayerPrefs.h"

#include "engine/core/AtomicFile.h"
#include "engine/core/Log.h"

#include <nlohmann/json.hpp>

namespace dc {

PlayerPrefs::PlayerPrefs(std::filesystem::path dataFolder, Log& log) : log_(log) {
    // Leaves file_ empty, which Save later takes as the sign that there is nothing to write.
    if (dataFolder.empty()) return;
    file_ = dataFolder / "PlayerPrefs.json";
    Load();
}

void PlayerPrefs::Load() {
    std::string text;
    // A file that cannot be read, such as on a first start, gives empty preferences without a
    // warning.
    if (!ReadWholeFile(file_, text)) return;
    // With exceptions off, bad syntax yields a discarded value, which is not an object. The check
    // below thus catches it together with valid JSON of another shape, such as [1, 2].
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object()) {
        log_.Warning("PlayerPrefs: " + file_.string() + " is damaged; starting with empty preferences");
        return;
    }
    // The number's notation restores the type: 2 loads as an int and 2.0 as a float. Booleans,
    // nulls and nested values are skipped, so the next Save leaves them out.
    for (auto& [key, value] : json.items()) {
        if (value.is_number_integer()) {
            values_[key] = value.get<int>();
        } else if (value.is_number_float()) {
            values_[key] = value.get<float>();
        } else if (value.is_string()) {
            values_[key] = value.get<std::string>();
        }
    }
}

int PlayerPrefs::GetInt(const std::string& key, int defaultValue) const {
    auto it = values_.find(key);
    // The type check must come before std::get, which throws on another type. Nothing is
    // converted: a stored float 2.0 reads as defaultValue here.
    if (it == values_.end() || !std::holds_alternative<int>(it->second)) return defaultValue;
    return std::get<int>(it->second);
}

float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end() || !std::holds_alternative<float>(it->second)) return defaultValue;
    return std::get<float>(it->second);
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end() || !std::holds_alternative<std::string>(it->second)) return defaultValue;
    return std::get<std::string>(it->second);
}

void PlayerPrefs::SetInt(const std::string& key, int value) {
    // Replaces a value of another type as well; after this GetFloat on the same key returns its
    // default.
    values_[key] = value;
    dirty_ = true;
}

void PlayerPrefs::SetFloat(const std::string& key, float value) {
    values_[key] = value;
    dirty_ = true;
}

void PlayerPrefs::SetString(const std::string& key, std::string value) {
    values_[key] = std::move(value);
    dirty_ = true;
}

bool PlayerPrefs::HasKey(const std::string& key) const {
    return values_.contains(key);
}

void PlayerPrefs::DeleteKey(const std::string& key) {
    // The |= keeps earlier unsaved changes marked when the key does not exist.
    dirty_ |= values_.erase(key) > 0;
}

void PlayerPrefs::DeleteAll() {
    // Has to look at the map before it is cleared.
    dirty_ |= !values_.empty();
    values_.clear();
}

bool PlayerPrefs::Save() {
    if (file_.empty()) {
        dirty_ = false;
        return true;
    }
    // Starts as an explicit object because a default json is null: an empty map would be written
    // as "null", which Load reports as damaged.
    nlohmann::json json = nlohmann::json::object();
    for (const auto& entry : values_) {
        std::visit([&](const auto& v) { json[entry.first] = v; }, entry.second);
    }
    std::string error;
    std::error_code ignored;
    // A failure here is not reported by itself; the write below decides the outcome.
    std::filesystem::create_directories(file_.parent_path(), ignored);
    // The replace handler substitutes invalid UTF-8 in a text, where the default handler would
    // throw out of Save.
    if (!WriteFileAtomically(file_, json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                             error)) {
        log_.Error("PlayerPrefs: " + error);
        return false;
    }
    // Reached only after a successful write, so a failed Save stays dirty and can be tried again.
    dirty_ = false;
    return true;
}

} // namespace dc
