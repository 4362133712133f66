/*
 * Gives each test a storage of its own: a temporary folder and, for any kind but sqlite, a new
 * PostgreSQL schema reached through the search_path in the URL.
 */
#include "server/common/TestStorage.h"

#include "server/common/Random.h"

#include <cstdlib>
#include <pqxx/pqxx>
#include <stdexcept>

namespace dc::server {

TempDir::TempDir() {
    // mkdtemp replaces the six X in place, so the string must be writable and holds the real path
    // afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "dc-test.XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

TestStorage::TestStorage(const std::string& kind) {
    if (kind == "sqlite") return;
    const char* base = std::getenv("DC_TEST_POSTGRES_URL");
    if (!base || !*base) {
        const char* ci = std::getenv("CI");
        if (ci && std::string(ci) == "true")
            throw std::runtime_error("DC_TEST_POSTGRES_URL is not set under CI: run the tests through "
                                     "scripts/with-postgres (make test)");
        available = false;
        return;
    }
    serverUrl = base;
    schema = "t_" + RandomHex(8);
    pqxx::connection connection(serverUrl);
    pqxx::work work(connection);
    work.exec("CREATE SCHEMA " + schema);
    work.commit();
    // The %3D is an encoded '='. A server URL that already has a '?' gets the option after '&',
    // which keeps its own parameters.
    url = serverUrl + (serverUrl.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" +
          schema;
}

TestStorage::~TestStorage() {
    // Empty for sqlite and when no server was given: nothing was created then.
    if (schema.empty()) return;
    try {
        pqxx::connection connection(serverUrl);
        pqxx::work work(connection);
        work.exec("DROP SCHEMA " + schema + " CASCADE");
        work.commit();
    } catch (const std::exception&) {
        // The throwaway cluster goes away after the run anyway.
    }
}

} // namespace dc::server
