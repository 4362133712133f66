#include "ads/Ads.h"
#include "ads/PromotionSlot.h"
#include "ads/RawImageVideo.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/video/VideoPlayer.h"
#include "sdk/QiriFixture.h"
#include "server/maker/MakerConfig.h"
#include "server/maker/MakerService.h"
#include "server/promotions/GeneratedPromotions.h"
#include "wire/maker/RequestSigning.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>

namespace dc {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;

// One promotion item of a position.
json Item(int id, const std::string& icon, const std::string& type, const std::string& weigh = "1") {
    return {{"id", id},     {"url", ""},      {"long_url", "https://example.org/promo/" + std::to_string(id)},
            {"icon", icon}, {"weigh", weigh}, {"icon_type", type}};
}

// The slot on a device against the real maker's server, which serves its own generated
// promotion files. The device keeps its data folder across restarts.
class PromotionSlotTest : public QiriSDK::QiriFixture {
protected:
    PromotionSlotTest() {
        std::filesystem::copy(MediaMadeOnce(), filesDir(), std::filesystem::copy_options::recursive);
        Restart();
    }
    // Encoding the files takes longer than a test: they are made once for all.
    static const std::filesystem::path& MediaMadeOnce() {
        static const server::TempDir media;
        static const std::string error = promotions::WritePromotionMedia(media.path());
        EXPECT_EQ(error, "");
        return media.path();
    }

    std::filesystem::path filesDir() const { return storage.path() / "files"; }
    std::string FileUrl(const std::string& name) const {
        return "http://127.0.0.1:" + std::to_string(port) + "/files/" + name;
    }
    std::filesystem::path dataFolder() const { return storage.path() / "device"; }

    void Serve(json positions) {
        maker::MakerConfig config;
        config.mutualPush = std::move(positions);
        makerServer->store().SetSetting(maker::kConfigSetting, maker::WriteMakerConfig(config));
        makerServer->service().ReloadConfig();
    }
    void ServeMenu(json ads, const std::string& rule = "ordinal") {
        Serve(json::array({{{"position", "menu"}, {"banner_rule", rule}, {"ads", std::move(ads)}}}));
    }

    // The same device started again: its preferences and files stay, its memory does not.
    void Restart() {
        WorldOptions options = SdkTestWorld::DefaultOptions();
        options.dataFolder = dataFolder();
        NewDevice(options);
        ads = nullptr;
        Forget();
    }
    Ads& AddSlot() {
        GameObject& canvas = GameObject::Create("Canvas");
        ads = AddPromotionSlot(canvas, "menu").GetComponent<Ads>();
        return *ads;
    }
    GameObject& Button() { return ads->adsButton_->gameObject(); }
    VideoPlayer& Player() { return *ads->adsVideo_->videoPlayer; }

    long Count(const std::string& path) {
        auto seen = Seen();
        return std::count_if(seen.begin(), seen.end(),
                             [&](const auto& request) { return request.path == path; });
    }
    long LogLinesWith(const std::string& text) {
        auto lines = device->world->log().capture();
        return std::count_if(lines.begin(), lines.end(),
                             [&](const LogLine& line) { return line.text.find(text) != std::string::npos; });
    }
    // The "mp_id" of the reports of a type.
    std::vector<int> Reports(const std::string& type) {
        std::vector<int> ids;
        for (const auto& request : Seen()) {
            if (request.path != "/api/extApi/new/mutualPushCount") continue;
            json body = json::parse(request.body);
            if (body["type"] == type) ids.push_back(body["mp_id"].get<int>());
        }
        return ids;
    }
    // Ticks until `done`, the clock at most `seconds` ahead (virtual time: frames of 1/60 s), and
    // for five real seconds at most: a decoder slowed by a busy machine may take many frames.
    bool RunUntil(const std::function<bool()>& done, double seconds = 600) {
        double end = device->world->unscaledNow() + seconds;
        return device->TickUntil([&] { return done() || device->world->unscaledNow() >= end; }) && done();
    }
    void RunFor(double seconds) {
        RunUntil([] { return false; }, seconds);
    }
    // Lets the slot show two items, then holds the rotation there (the second item's timer gets
    // a long time) until the server has seen both views: a busy machine cannot run it on.
    void ShowTwoThenHold() {
        int first = 0;
        ASSERT_TRUE(RunUntil([&] { return (first = ads->id_) != 0; }));
        ads->time_ = 1000;
        ASSERT_TRUE(RunUntil([&] { return ads->id_ != first; }));
        ASSERT_TRUE(RunUntil([&] { return Reports("show").size() == 2; }));
    }

    Ads* ads = nullptr;
};

TEST_F(PromotionSlotTest, AnAnswerWithoutExactlyOneEntryLeavesTheSlotHidden) {
    json entry = {
        {"position", "menu"}, {"banner_rule", "ordinal"}, {"ads", {Item(1, FileUrl("board.png"), "image")}}};
    struct Case {
        const char* what;
        json positions;
    };
    const std::vector<Case> cases = {
        {"no entry",
         json::array({{{"position", "other"}, {"banner_rule", "ordinal"}, {"ads", entry["ads"]}}})},
        {"two entries", json::array({entry, entry})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Serve(c.positions);
        Restart();
        AddSlot();
        ASSERT_TRUE(RunUntil([&] { return Count("/api/extApi/new/mutualPush") == 1; }));
        RunFor(5);
        EXPECT_FALSE(Button().activeSelf());
        EXPECT_THAT(Reports("show"), ::testing::IsEmpty());
        EXPECT_TRUE(qiri->SpriteCache.empty());
    }
    // An error answer (the signature refused) counts as no answer.
    ServeMenu({Item(1, FileUrl("board.png"), "image")});
    Restart();
    qiri->Init("test-key", "not-the-secret");
    AddSlot();
    ASSERT_TRUE(RunUntil([&] { return Count("/api/extApi/new/mutualPush") == 1; }));
    RunFor(5);
    EXPECT_FALSE(Button().activeSelf());
}

TEST_F(PromotionSlotTest, OrdinalRotationFollowsTheWeighAsTextAndGoesOnAfterARestart) {
    // Sorted by weigh as text, descending: "9" before "40" before "10000".
    ServeMenu({Item(1, FileUrl("board.png"), "image", "10000"), Item(2, FileUrl("gems.png"), "image", "9"),
               Item(3, FileUrl("board.png"), "image", "40")});
    AddSlot();
    ShowTwoThenHold();
    EXPECT_THAT(Reports("show"), ElementsAre(2, 3));
    EXPECT_TRUE(Button().activeSelf());
    EXPECT_EQ(device->world->prefs().GetInt("menu"), 2);
    EXPECT_EQ(qiri->SpriteCache.size(), 2u);

    Restart();
    AddSlot();
    ShowTwoThenHold();
    EXPECT_THAT(Reports("show"), ElementsAre(1, 2));
    // 3 mod 3 = 0 was used: the counter holds the last index + 1.
    EXPECT_EQ(device->world->prefs().GetInt("menu"), 1);

    // Out of sight the rotation waits, and reports nothing.
    ads->time_ = 3;
    ads->gameObject().parent()->SetActive(false);
    ads->SwitchAds();
    RunFor(4 * ads->time_);
    EXPECT_EQ(Reports("show").size(), 2u);
    EXPECT_EQ(device->world->prefs().GetInt("menu"), 1);
    ads->gameObject().parent()->SetActive(true);
    ASSERT_TRUE(RunUntil([&] { return Reports("show").size() == 3; }));
    EXPECT_EQ(Reports("show").back(), 3);
}

TEST_F(PromotionSlotTest, RamdomRotationDrawsFromTheWholeListAndAnUnknownRuleShowsNothing) {
    ServeMenu({Item(1, FileUrl("board.png"), "image"), Item(2, FileUrl("gems.png"), "image")}, "ramdom");
    AddSlot();
    auto shows = [&] { return Reports("show"); };
    ASSERT_TRUE(RunUntil([&] {
        auto ids = shows();
        return std::count(ids.begin(), ids.end(), 1) > 0 && std::count(ids.begin(), ids.end(), 2) > 0;
    }));
    EXPECT_FALSE(device->world->prefs().HasKey("menu")); // the counter is the ordinal rule's

    ServeMenu({Item(1, FileUrl("board.png"), "image")}, "weighted");
    Restart();
    AddSlot();
    ASSERT_TRUE(RunUntil([&] { return Count("/api/extApi/new/mutualPush") == 1; }));
    RunFor(5);
    EXPECT_FALSE(Button().activeSelf());
    EXPECT_THAT(Reports("show"), ::testing::IsEmpty());
}

TEST_F(PromotionSlotTest, AnItemShownAgainIsReportedOnceAndEveryTapIsReported) {
    ServeMenu({Item(7, FileUrl("gems.png"), "image")});
    AddSlot();
    ASSERT_TRUE(RunUntil([&] { return Button().activeSelf(); }));
    // The picture is fetched once; later rounds take it from the client's cache.
    std::filesystem::remove(filesDir() / "gems.png");
    RunFor(3.5 * ads->time_);
    EXPECT_THAT(Reports("show"), ElementsAre(7));
    EXPECT_FALSE(device->LogContains("加载广告错误!"));
    ASSERT_NE(ads->adsImage_->sprite, nullptr);
    EXPECT_EQ(ads->adsImage_->sprite->width, 384);

    ads->adsButton_->Press();
    ads->adsButton_->Press();
    ASSERT_TRUE(RunUntil([&] { return Reports("click").size() == 2; }));
    EXPECT_THAT(Reports("click"), ElementsAre(7, 7));
    EXPECT_THAT(device->world->application().openedUrls(),
                ElementsAre("https://example.org/promo/7", "https://example.org/promo/7"));

    // The menu built again (back from a match): position and picture come from the client's
    // caches at once, and the slot shows them without being hidden again.
    GameObject::Destroy(*ads->gameObject().parent());
    Forget();
    AddSlot();
    RunFor(1);
    EXPECT_TRUE(Button().activeSelf());
    EXPECT_EQ(Count("/api/extApi/new/mutualPush"), 0);
}

TEST_F(PromotionSlotTest, AClipPlaysToItsEndThenTheNextItemFollowsAndALaterRunNeedsNoDownload) {
    std::string clip = FileUrl("dice-roll.mp4");
    ServeMenu({Item(1, clip, "video", "2"), Item(2, FileUrl("board.png"), "image", "1")});
    AddSlot();
    ASSERT_TRUE(RunUntil([&] { return Player().isPlaying(); }));
    EXPECT_TRUE(device->LogContains("开始播放"));
    EXPECT_TRUE(ads->videSwitch_);
    EXPECT_FALSE(ads->adsImage_->gameObject().activeSelf());
    ASSERT_TRUE(RunUntil([&] { return ads->adsVideo_->rawImage_->sprite != nullptr; }));
    EXPECT_EQ(ads->adsVideo_->rawImage_->sprite, Player().texture());
    std::filesystem::path copy = dataFolder() / "Video" / maker::Sha1Hex(clip) / "dice-roll.mp4";
    EXPECT_TRUE(std::filesystem::exists(copy));

    // Four seconds of clip, then the picture (held there).
    ads->time_ = 1000;
    ASSERT_TRUE(RunUntil([&] { return ads->id_ == 2; }));
    EXPECT_TRUE(device->LogContains("播放结束"));
    EXPECT_GE(Player().time(), 4.0 - 1e-6);
    EXPECT_FALSE(ads->adsVideo_->gameObject().activeSelf());
    ASSERT_TRUE(RunUntil([&] { return Reports("show").size() == 2; }));
    EXPECT_THAT(Reports("show"), ElementsAre(1, 2));

    // The next run starts where this one stopped: the picture, then the clip from its copy,
    // which the server no longer has.
    std::filesystem::remove(filesDir() / "dice-roll.mp4");
    Restart();
    AddSlot();
    ASSERT_TRUE(RunUntil([&] { return Player().isPlaying(); }));
    EXPECT_EQ(Player().url, copy.string());
}

TEST_F(PromotionSlotTest, ASecondSetUrlDuringADownloadStartsNothingAndTheFirstCompletionStillRuns) {
    AddSlot();
    RawImageVideo& video = *ads->adsVideo_;
    int firstDone = 0, secondDone = 0;
    video.SetUrl(FileUrl("dice-roll.mp4"), [&] { ++firstDone; });
    video.SetUrl(FileUrl("pawn-race.webm"), [&] { ++secondDone; });
    ASSERT_TRUE(RunUntil([&] { return firstDone == 1; }));
    RunFor(1);
    EXPECT_EQ(secondDone, 0);
    EXPECT_EQ(video.download, nullptr);
    EXPECT_TRUE(std::filesystem::exists(video.CacheFolder(FileUrl("dice-roll.mp4")) + "/dice-roll.mp4"));
    EXPECT_FALSE(std::filesystem::exists(video.CacheFolder(FileUrl("pawn-race.webm"))));
    // No longer wanted: the file is kept but not put into the player.
    EXPECT_EQ(Player().url, "");
    EXPECT_EQ(video.url_, FileUrl("pawn-race.webm"));
}

TEST_F(PromotionSlotTest, ABrokenClipIsDeletedRefusedAndNeverFetchedAgainInTheRun) {
    std::ifstream in(filesDir() / "dice-roll.mp4", std::ios::binary);
    std::string mp4{std::istreambuf_iterator<char>(in), {}};
    std::ifstream webmIn(filesDir() / "pawn-race.webm", std::ios::binary);
    std::string webm{std::istreambuf_iterator<char>(webmIn), {}};
    std::ifstream pngIn(filesDir() / "gems.png", std::ios::binary);
    std::string png{std::istreambuf_iterator<char>(pngIn), {}};
    struct Case {
        const char* file;
        std::string bytes;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"cut.mp4", mp4.substr(0, mp4.size() / 2), "not a readable clip"}, // refused when opened
        {"cut.webm", webm.substr(0, webm.size() / 2), "cut short"},        // refused after playing part
        {"picture.mp4", png, "not an MP4 or WebM clip"},                   // refused before decoding
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::ofstream(filesDir() / c.file, std::ios::binary) << c.bytes;
        std::string clip = FileUrl(c.file);
        ServeMenu({Item(1, clip, "video", "2"), Item(2, FileUrl("gems.png"), "image", "1")});
        Restart();
        AddSlot();
        ASSERT_TRUE(RunUntil([&] { return device->LogContains("refused"); }));
        EXPECT_TRUE(device->LogContains(c.why));
        std::filesystem::path copy = dataFolder() / "Video" / maker::Sha1Hex(clip) / c.file;
        EXPECT_FALSE(std::filesystem::exists(copy));
        // The rotation goes on to the picture and comes back to the clip without fetching it
        // (a fetch would make the copy again) or refusing it again.
        ASSERT_TRUE(RunUntil([&] { return ads->id_ == 2; }));
        RunFor(4 * ads->time_);
        EXPECT_FALSE(std::filesystem::exists(copy));
        EXPECT_EQ(LogLinesWith("refused"), 1);
        auto shows = Reports("show");
        EXPECT_LE(std::count(shows.begin(), shows.end(), 1), 1);
    }
}

TEST_F(PromotionSlotTest, TheServersOwnPromotionsFillTheMenuPositionUntilTheConfigurationNamesIt) {
    makerServer->service().SetGeneratedPositions(promotions::PromotionPositions(FileUrl("")));
    Restart();
    AddSlot();
    ASSERT_TRUE(RunUntil([&] { return Player().isPlaying(); }));
    EXPECT_EQ(ads->id_, 1);
    EXPECT_EQ(ads->rule_, "ordinal");
    ASSERT_EQ(ads->list_.size(), 4u);
    EXPECT_EQ(ads->list_[1].icon, FileUrl("board.png"));

    // A configuration with its own "menu" entry replaces them.
    ServeMenu({Item(9, FileUrl("gems.png"), "image")});
    Restart();
    AddSlot();
    ASSERT_TRUE(RunUntil([&] { return Button().activeSelf(); }));
    EXPECT_EQ(ads->id_, 9);
}

} // namespace
} // namespace dc
