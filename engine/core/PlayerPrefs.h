#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <variant>

namespace dc {

class Log;

// Integers, floats and texts by key, kept in "<dataFolder>/PlayerPrefs.json".
// As in Unity, reading a key stored with another type gives the default.
// Changes stay in memory until Save(); the world saves unsaved changes when it
// ends. Without a data folder nothing is read or written.
class PlayerPrefs {
public:
    PlayerPrefs(std::filesystem::path dataFolder, Log& log);

    int GetInt(const std::string& key, int defaultValue = 0) const;
    void SetInt(const std::string& key, int value);
    float GetFloat(const std::string& key, float defaultValue = 0) const;
    void SetFloat(const std::string& key, float value);
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
    void SetString(const std::string& key, std::string value);
    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    void DeleteAll();

    // Writes the file atomically (temporary file, flush, rename). False when
    // it could not be written; the previous file is then still intact.
    bool Save();
    bool dirty() const { return dirty_; }
    const std::filesystem::path& file() const { return file_; }

private:
    using Value = std::variant<int, float, std::string>;
    void Load();

    std::filesystem::path file_;
    Log& log_;
    std::map<std::string, Value> values_;
    bool dirty_ = false;
};

} // namespace dc
