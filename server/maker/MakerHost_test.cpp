// The maker's server as dicecourt-server runs it: started by ServerHost with generated or
// configured keys, and administered by `dicecourt-server admin`.
#include "server/common/TestStorage.h"
#include "server/host/ServerHost.h"
#include "server/maker/MakerService.h"
#include "server/maker/MakerStore.h"
#include "wire/maker/RequestSigning.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

namespace dc::maker {
namespace {

using nlohmann::json;

// Sends one signed registration to a server on this machine and returns its parsed answer. Without
// an HTTP answer the test is marked as failed and a null value is returned, which matches none of
// the expected codes.
json Register(int port, const std::string& key, const std::string& secret) {
    auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    Params params = {{"timestamp", std::to_string(now)}, {"appKey", key}, {"version", std::string("1.4")}};
    // The signature is computed from the other parameters first and then joins them, since it
    // cannot cover itself.
    params.emplace_back("sign", Sign(params, secret));
    httplib::Client client("127.0.0.1", port);
    auto answer = client.Post("/api/extApi/sign/register", ToJson(params), "application/json");
    EXPECT_TRUE(answer);
    return answer ? json::parse(answer->body) : json();
}

// Runs three hosts in turn over one data folder. The inner blocks destroy each host before the
// next one opens the same folder, so the second can know the key only from what the first one
// stored.
TEST(MakerHost, GeneratedKeysAreKeptAndConfiguredOnesWin) {
    server::TempDir dir;
    server::ServerHostOptions options;
    options.dataDir = dir.path() / "data";
    options.only = {"maker"};
    std::string key, secret;
    {
        server::ServerHost host(options);
        host.Start();
        key = host.makerAppKey();
        secret = host.makerAppSecret();
        EXPECT_EQ(key.size(), 64u);
        EXPECT_NE(key, secret);
        EXPECT_EQ(Register(host.port("maker"), key, secret)["code"], 0);
        // The key is known here and only the secret differs, so the answer is a signature error.
        EXPECT_EQ(Register(host.port("maker"), key, "wrong")["code"], static_cast<int>(ReqCode::SignError));
    }
    {
        server::ServerHost again(options);
        again.Start();
        EXPECT_EQ(again.makerAppKey(), key); // read back from the data folder
    }
    // Configured values take the place of the stored pair. The generated key then belongs to no
    // known app, and because the service looks up the app before it checks the signature, the last
    // request gets NoPermission and not SignError.
    options.makerAppKey = "configured-key";
    options.makerAppSecret = "configured-secret";
    server::ServerHost configured(options);
    configured.Start();
    EXPECT_EQ(Register(configured.port("maker"), "configured-key", "configured-secret")["code"], 0);
    EXPECT_EQ(Register(configured.port("maker"), key, secret)["code"],
              static_cast<int>(ReqCode::NoPermission));
}

// Runs the command through the shell with its output thrown away. The result is the raw status
// from std::system, so the tests only compare it with 0.
int RunCommand(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

// Starts the real executable once per command and then opens the same data folder in the test
// process, so each check sees what another process has stored.
TEST(MakerHost, AdminCommandSetsFlagsVersionAndConfiguration) {
    server::TempDir dir;
    std::string server = std::string(DC_SERVER_EXECUTABLE) + " --data " + (dir.path() / "data").string();
    std::filesystem::path config = dir.path() / "maker.json";
    std::ofstream(config) << R"({"inviteRewardAmount": 7, "ads": {"DefaultName": "g"}})";
    std::filesystem::path broken = dir.path() / "broken.json";
    // A lone brace is unfinished JSON, so loading it has to fail. It is loaded after the good
    // file, and the reward of 7 checked at the end shows that the failed load left the earlier
    // configuration in place.
    std::ofstream(broken) << "{";

    EXPECT_EQ(RunCommand(server + " admin load-config " + config.string()), 0);
    EXPECT_NE(RunCommand(server + " admin load-config " + broken.string()), 0);
    EXPECT_EQ(RunCommand(server + " admin force-version 2.0 https://example.invalid/u"), 0);
    // No user has been registered yet, so this id cannot be found and the command has to fail.
    EXPECT_NE(RunCommand(server + " admin flag nobody block on"), 0);

    std::unique_ptr<server::Database> database = server::OpenDatabase("", dir.path() / "data");
    MakerStore store(*database);
    std::string userId = store.Register("k", "", 1).userId;
    EXPECT_EQ(RunCommand(server + " admin flag " + userId + " block on"), 0);
    EXPECT_TRUE(store.FindUser(userId)->isBlock);
    EXPECT_EQ(store.Setting(kForceVersionSetting), "2.0");
    EXPECT_EQ(store.Setting(kUpdateUrlSetting), "https://example.invalid/u");
    // The service reads the stored configuration in its constructor, so it is created only after
    // the load.
    MakerService service(store, {});
    EXPECT_EQ(service.config().inviteRewardAmount, 7);
    EXPECT_EQ(service.config().ads["DefaultName"], "g");
}

} // namespace
} // namespace dc::maker
