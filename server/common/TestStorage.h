#pragma once

#include <filesystem>
#include <string>

namespace dc::server {

// A fresh temporary folder, removed with everything in it at destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return dir; }

private:
    std::filesystem::path dir;
};

// Storage for one test: "sqlite" gives an empty URL (SQLite in `dir`); "postgresql" gives the URL
// of a new, empty schema in the cluster of DC_TEST_POSTGRES_URL, dropped at destruction, so that
// parallel test processes never meet. Without DC_TEST_POSTGRES_URL, `available` is false (the
// caller skips), except under CI=true, where the constructor throws.
class TestStorage {
public:
    explicit TestStorage(const std::string& kind);
    ~TestStorage();
    TestStorage(const TestStorage&) = delete;
    TestStorage& operator=(const TestStorage&) = delete;

    bool available = true;
    std::string url;
    TempDir dir;

private:
    std::string schema;
    std::string serverUrl;
};

} // namespace dc::server
