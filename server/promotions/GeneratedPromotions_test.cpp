/*
 * Exercises the generated promotions with a store and a service in a temporary folder, then the
 * building of file addresses. The first test is one sequence: files are made and named in the menu
 * position, a second run leaves them alone, and a configured position takes their place.
 */
#include "server/common/TestStorage.h"
#include "server/maker/MakerConfig.h"
#include "server/maker/MakerService.h"
#include "server/promotions/GeneratedPromotions.h"

#include <gtest/gtest.h>

namespace dc::promotions {
namespace {

using nlohmann::json;

TEST(GeneratedPromotions, FilesAreMadeOnceAndTheMenuPositionNamesThem) {
    server::TempDir storage;
    auto database = server::OpenDatabase("", storage.path());
    maker::MakerStore store(*database);
    maker::MakerService service(store, maker::UnlimitedSettings("key", "secret"));
    ServeGeneratedPromotions(service, storage.path() / "files", "http://127.0.0.1:9/files/");

    // ServeGeneratedPromotions only logs a failure; with no position added, at(0) throws and the
    // test fails here.
    json menu = service.config().mutualPush.at(0);
    EXPECT_EQ(menu["position"], kMenuPosition);
    ASSERT_EQ(menu["ads"].size(), 4u);
    for (const json& item : menu["ads"]) {
        std::string icon = item["icon"];
        ASSERT_EQ(icon.rfind("http://127.0.0.1:9/files/", 0), 0u) << icon;
        auto file = storage.path() / "files" / icon.substr(icon.rfind('/') + 1);
        // The floor of 500 bytes catches files left almost empty, and file_size throws when the
        // file is missing.
        EXPECT_GT(std::filesystem::file_size(file), 500u) << file;
    }
    // A file already there is kept as it is.
    auto clip = storage.path() / "files" / "dice-roll.mp4";
    auto written = std::filesystem::last_write_time(clip);
    EXPECT_EQ(WritePromotionMedia(storage.path() / "files"), "");
    // The same write time shows that the second call did not encode the clip again.
    EXPECT_EQ(std::filesystem::last_write_time(clip), written);

    // A configuration of its own for the position replaces them; other positions stay.
    maker::MakerConfig config;
    // The rule differs from the generated "ordinal", so the last check can tell which of the two
    // positions is served.
    config.mutualPush =
        json::array({{{"position", "menu"}, {"banner_rule", "ramdom"}, {"ads", json::array()}}});
    store.SetSetting(maker::kConfigSetting, maker::WriteMakerConfig(config));
    service.ReloadConfig();
    ASSERT_EQ(service.config().mutualPush.size(), 1u);
    EXPECT_EQ(service.config().mutualPush[0]["banner_rule"], "ramdom");
}

TEST(GeneratedPromotions, FilesAreAddressedThroughAnAddressDevicesReach) {
    struct Case {
        const char* host;
        const char* url;
    };
    // Covers plain addresses, the two that listen on every interface, and the brackets an IPv6
    // address needs in a URL.
    const Case cases[] = {
        {"127.0.0.1", "http://127.0.0.1:8090/files/"},
        {"0.0.0.0", "http://127.0.0.1:8090/files/"},
        {"::", "http://[::1]:8090/files/"},
        {"::1", "http://[::1]:8090/files/"},
        {"192.0.2.7", "http://192.0.2.7:8090/files/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocalFilesUrl(c.host, 8090), c.url) << c.host;
}

} // namespace
} // namespace dc::promotions
