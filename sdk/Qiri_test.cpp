/*
 * Drives the maker's client against a real server on loopback and checks what was sent, what came
 * back and what either side stored. Await and LoginNow tick the headless device until a callback
 * has run, so a test can read the answer straight after the call. The server reports its requests
 * through the fixture's hook; Seen copies that list and Forget empties it, which is how tests
 * count and inspect traffic. Tests that need an account log in first, and server configuration is
 * stored and reloaded before the client asks for it.
 */
#include "engine/ui/Sprite.h"
#include "sdk/HttpDownload.h"
#include "sdk/QiriFixture.h"
#include "server/maker/MakerAdmin.h"

#include <SDL.h>
#include <SDL_image.h>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace dc::QiriSDK {
namespace {

using nlohmann::json;

using QiriTest = QiriFixture;

// 1 << 20 is 1,048,576 bytes, well above the 200,000 of the one download that uses it.
constexpr int64_t kMaxBytes = 1 << 20;

TEST_F(QiriTest, RequestTextHasTheCommonFieldsInOrderAndEscapesTexts) {
    maker::Params extra = {{"mp_id", int32_t{3}}, {"type", std::string("sh\"ow")}};
    std::string text = qiri->BuildRequestData(&extra, true);
    json body = json::parse(text);
    // Order is checked by positions in the raw text, because nlohmann::json sorts the keys of a
    // parsed object and would hide it.
    EXPECT_LT(text.find("\"timestamp\":\""), text.find("\"appKey\""));
    EXPECT_LT(text.find("\"version\":\"1.4\""), text.find("\"mp_id\":3"));
    EXPECT_LT(text.find("\"type\":\"sh\\\"ow\""), text.find("\"sign\""));
    // UserId is still unset here, and the field is then left out altogether rather than sent
    // empty.
    EXPECT_EQ(text.find("userId"), std::string::npos);
    EXPECT_EQ(body["type"], "sh\"ow");

    qiri->UserId = "u1";
    std::string form = qiri->BuildRequestData(nullptr, false);
    EXPECT_NE(form.find("&version=1.4&userId=u1&sign="), std::string::npos) << form;
    maker::Params twice = {{"appKey", std::string("x")}};
    EXPECT_THROW(qiri->BuildRequestData(&twice, true), std::invalid_argument);
}

TEST_F(QiriTest, SyncTimeFollowsAServerAheadOfTheDevice) {
    // The server's clock is the device's own plus this offset, so the expected correction is 100
    // whatever the time of day. The tolerance of 1 in the checks covers a second that turns over
    // between two readings.
    serverAhead = 100;
    bool done = false;
    qiri->SyncTime([&] { done = true; });
    ASSERT_TRUE(device->TickUntil([&] { return done; }));
    EXPECT_NEAR(static_cast<double>(qiri->timediff), 100, 1);
    json body = json::parse(qiri->BuildRequestData(nullptr, true));
    // The timestamp travels as a JSON string, hence the conversion before comparing.
    EXPECT_NEAR(std::stod(body["timestamp"].get<std::string>()),
                static_cast<double>(Qiri::GetTimestamp() + 100), 1);
}

TEST_F(QiriTest, FirstLoginRegistersAndStoresTheUserId) {
    LoginNow();
    auto requests = Seen();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].path, "/api/extApi/time");
    EXPECT_EQ(requests[1].path, "/api/extApi/sign/register");
    EXPECT_EQ(requests[2].path, "/api/extApi/sign/user/login");
    ASSERT_TRUE(qiri->UserId);
    EXPECT_TRUE(qiri->isLogin);
    EXPECT_EQ(device->world->prefs().GetString("dy_userid"), *qiri->UserId);
    // The login body already carries the new id, so registration has to set UserId before the
    // login request is built.
    EXPECT_EQ(json::parse(requests[2].body)["userId"], *qiri->UserId);
}

TEST_F(QiriTest, StoredUserIdMakesExactlyTwoRequests) {
    // Registering straight in the store goes round HTTP, so it leaves nothing in Seen and still
    // yields an id that the server accepts.
    std::string userId = makerServer->store().Register("test-key", "", 1).userId;
    device->world->prefs().SetString("dy_userid", userId);
    LoginNow();
    auto requests = Seen();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/api/extApi/time");
    EXPECT_EQ(requests[1].path, "/api/extApi/sign/user/login");
    EXPECT_EQ(json::parse(requests[1].body)["userId"], userId);
    EXPECT_TRUE(qiri->isLogin);
}

TEST_F(QiriTest, TwoLoginRunsAtOnceShareOneSequence) {
    bool first = false;
    bool second = false;
    runner().StartCoroutine(LoginThen(first));
    runner().StartCoroutine(LoginThen(second));
    ASSERT_TRUE(device->TickUntil([&] { return first && second; }));
    // Two independent runs without a stored id could have sent up to six requests; three mean that
    // the second run sent none of its own.
    EXPECT_EQ(Seen().size(), 3u);
    EXPECT_TRUE(qiri->isLogin);
    ASSERT_TRUE(qiri->UserId);
}

TEST_F(QiriTest, RefusedLoginShowsTheServerMessage) {
    // A stored id skips registration, so the server is asked to log in a user it does not have.
    device->world->prefs().SetString("dy_userid", "not-a-user");
    LoginNow();
    EXPECT_FALSE(qiri->isLogin);
    EXPECT_TRUE(device->LogContains("Toast: Not logged in"));
}

TEST_F(QiriTest, ForcedUpdateOpensTheAddressAndQuitsUnlessTheVersionMatches) {
    // 1.4 is the version the client sends, so forcing that one leaves the application running,
    // while 1.3 below counts as a mismatch.
    maker::AdminSetForceVersion(*database, "1.4", "https://example.invalid/update");
    LoginNow();
    EXPECT_FALSE(device->world->application().quitRequested());

    maker::AdminSetForceVersion(*database, "1.3", "https://example.invalid/update");
    LoginNow();
    Application& application = device->world->application();
    EXPECT_TRUE(application.quitRequested());
    // One address after two logins: the first login opened nothing.
    ASSERT_EQ(application.openedUrls().size(), 1u);
    EXPECT_EQ(application.openedUrls()[0], "https://example.invalid/update");
    EXPECT_TRUE(device->LogContains("Toast: There is a new update now, please update!"));
}

TEST_F(QiriTest, GemChangesSendTheAbsoluteValueAndTheBalanceFollows) {
    LoginNow();
    Forget();
    int changes = 0;
    auto change = [&](float value) {
        // Ids run "change-1", "change-2" and so on. With a repeated id the server would give its
        // earlier answer and leave the balance alone.
        const std::string id = "change-" + std::to_string(++changes);
        return Await<ReqSync>([&](Answer<ReqSync> done) { qiri->SyncData("Gem", value, "test", id, done); });
    };
    // The balance goes 0, 12, 7, 7. The last change would bring it to -93, so it is refused and 7
    // remains for the query below.
    EXPECT_EQ(change(12)->code, ReqCode::Success);
    EXPECT_EQ(change(-5)->code, ReqCode::Success);
    EXPECT_EQ(change(0)->code, ReqCode::Success);
    EXPECT_EQ(change(-100)->code, ReqCode::InsufficientBalance);
    auto requests = Seen();
    json decrease = json::parse(requests[1].body);
    EXPECT_EQ(decrease["value"], 5);
    EXPECT_EQ(decrease["type"], "decrease");
    // Zero is sent on the decrease side, not as an increase.
    EXPECT_EQ(json::parse(requests[2].body)["type"], "decrease");
    // The raw text is searched because a JSON comparison takes 5 and 5.0 as equal; this shows that
    // the float is written without a fraction.
    EXPECT_NE(requests[1].body.find("\"value\":5,"), std::string::npos);
    auto query = Await<ReqQuery>([&](Answer<ReqQuery> done) { qiri->QueryData("Gem", done); });
    ASSERT_TRUE(query);
    EXPECT_FLOAT_EQ(query->data.value, 7);
    // A data key that a URL cannot carry as it is still arrives and verifies.
    auto spaced = Await<ReqQuery>([&](Answer<ReqQuery> done) { qiri->QueryData("a b/c%", done); });
    ASSERT_TRUE(spaced);
    EXPECT_EQ(spaced->code, ReqCode::Success);
    // The space becomes %20 and the percent sign %25, while the slash goes through as it is.
    EXPECT_NE(Seen().back().query.find("dataKey=a%20b/c%25&"), std::string::npos);
}

TEST_F(QiriTest, RedeemingAFriendsInvitationCode) {
    // Both friends exist in the server's store alone, which gives them valid codes without a
    // second device.
    maker::MakerUser inviter = makerServer->store().Register("test-key", "", 1);
    maker::MakerUser another = makerServer->store().Register("test-key", "", 1);
    LoginNow();
    auto info = Await<ReqUserInfo>([&](Answer<ReqUserInfo> done) { qiri->GetUserInfo(done); });
    ASSERT_TRUE(info);
    EXPECT_EQ(info->data.inviteCode.size(), 8u);
    EXPECT_EQ(info->data.fromInviteCode, "");
    auto redeem = [&](const std::string& code) {
        return Await<ReqInvite>([&](Answer<ReqInvite> done) { qiri->Invite(code, done); });
    };
    // One's own code is refused and does not use up the single redemption, so the friend's code
    // still succeeds next.
    EXPECT_EQ(redeem(info->data.inviteCode)->code, ReqCode::InvitationCodeValid);
    EXPECT_EQ(redeem(inviter.inviteCode)->code, ReqCode::Success);
    // One code per user (the very same request again would get its first answer).
    EXPECT_EQ(redeem(another.inviteCode)->code, ReqCode::InvitationCodeExist);
    auto after = Await<ReqUserInfo>([&](Answer<ReqUserInfo> done) { qiri->GetUserInfo(done); });
    EXPECT_EQ(after->data.fromInviteCode, inviter.inviteCode);
    // Three attempts were made, but the inviter is credited for the one that succeeded.
    EXPECT_EQ(makerServer->store().FindUser(inviter.userId)->inviteAmount, 1);
}

TEST_F(QiriTest, AdvertConfigurationAndCachedCrossPromotion) {
    // nlohmann::json reads a braced list as an object when its elements are all pairs that start
    // with a string, and otherwise as an array. The extra braces around single entries are what
    // make "AdsList", "mutualPush" and the inner "ads" arrays.
    json config = {
        {"ads", {{"DefaultName", "g"}, {"AdsList", {{{"Name", "g"}, {"Type", "GoogleAds"}, {"Weight", 2}}}}}},
        {"mutualPush",
         {{{"position", "menu"},
           {"banner_rule", "ordinal"},
           {"ads", {{{"id", 4}, {"icon", "x.png"}, {"weigh", "9"}}}}}}}};
    makerServer->store().SetSetting(maker::kConfigSetting, config.dump());
    makerServer->service().ReloadConfig();
    LoginNow();
    auto ads = Await<ReqAds>([&](Answer<ReqAds> done) { qiri->GetAds(done); });
    ASSERT_TRUE(ads);
    ASSERT_EQ(ads->data.AdsList.size(), 1u);
    EXPECT_EQ(ads->data.AdsList[0].Weight, 2);
    // The configuration above gives no MaxFailCount, so 5 is a default.
    EXPECT_EQ(ads->data.AdsList[0].MaxFailCount, 5);

    // A refused answer is not kept.
    qiri->appSecret = "wrong";
    auto refused =
        Await<ReqMutualPush>([&](Answer<ReqMutualPush> done) { qiri->GetMutualPush("menu", done); });
    // A refusal is still an answer: the caller gets an envelope with the error code, not none. Had
    // it been cached, the call after restoring the secret would return it again with an empty
    // list.
    EXPECT_EQ(refused->code, ReqCode::SignError);
    qiri->appSecret = "test-secret";
    auto push = Await<ReqMutualPush>([&](Answer<ReqMutualPush> done) { qiri->GetMutualPush("menu", done); });
    ASSERT_EQ(push->data.list.size(), 1u);
    EXPECT_EQ(push->data.list[0].ads[0].weigh, "9");
    size_t before = Seen().size();
    bool answered = false;
    qiri->GetMutualPush("menu", [&](std::optional<ReqContainer<ReqMutualPush>> cached) {
        answered = cached && cached->data.list.size() == 1;
    });
    EXPECT_TRUE(answered); // before the call returned
    // A few ticks give a request started in the background the chance to show up before the count
    // is compared.
    device->Ticks(3);
    EXPECT_EQ(Seen().size(), before);
}

TEST_F(QiriTest, FailedOrUnreadableAnswersReachTheCallerAsNone) {
    qiri->UserId = "x";
    // The body of /metrics is not a JSON object, so parsing gives none; the path is logged and the
    // callback still runs, which is what lets Await finish.
    auto notJson =
        Await<ReqTime>([&](Answer<ReqTime> done) { qiri->requestGet<ReqTime>("/metrics", "", done); });
    EXPECT_FALSE(notJson);
    EXPECT_TRUE(device->LogContains("/metrics is not a JSON object"));
    // Nothing is expected to listen on port 1, so the connection itself fails and there is no body
    // to parse.
    qiri->apiHost = "http://127.0.0.1:1";
    auto none = Await<ReqQuery>([&](Answer<ReqQuery> done) { qiri->QueryData("Gem", done); });
    EXPECT_FALSE(none);
    auto postNone = Await<ReqAds>([&](Answer<ReqAds> done) { qiri->GetAds(done); });
    EXPECT_FALSE(postNone);
}

TEST_F(QiriTest, DebugLogsShowRequestsButNeverTheSecret) {
    qiri->debug = true;
    auto time = Await<ReqTime>([&](Answer<ReqTime> done) {
        qiri->requestGet<ReqTime>("/api/extApi/time", qiri->BuildRequestData(nullptr, false), done);
    });
    ASSERT_TRUE(time);
    // The text being signed is logged, so the secret that the signature depends on has to stay out
    // of that line.
    EXPECT_TRUE(device->LogContains("签名appKey=test-key&timestamp="));
    EXPECT_TRUE(device->LogContains("Get请求接口:/api/extApi/time, 参数:timestamp="));
    EXPECT_TRUE(device->LogContains("Get请求接口:/api/extApi/time, 结果:{"));
    EXPECT_FALSE(device->LogContains("test-secret"));
}

TEST_F(QiriTest, SpritesComeFromTheAddressOnceAndThenFromTheCache) {
    // Width and height differ, so a decoder that swapped them would fail the size checks below.
    // The fill is opaque red, which reads back as 1, 0, 0, 1 once 255 is scaled to 1.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 3, 2, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 255, 0, 0, 255));
    std::filesystem::create_directories(storage.path() / "files");
    ASSERT_EQ(IMG_SavePNG(surface, (storage.path() / "files" / "icon.png").c_str()), 0);
    SDL_FreeSurface(surface);
    std::string url = qiri->apiHost + "/files/icon.png";

    std::shared_ptr<Sprite> sprite;
    bool done = false;
    qiri->GetSpriteByCache(url, [&](std::shared_ptr<Sprite> s) {
        sprite = s;
        done = true;
    });
    ASSERT_TRUE(device->TickUntil([&] { return done; }));
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->width, 3);
    EXPECT_EQ(sprite->height, 2);
    EXPECT_EQ(sprite->PixelAt(0, 0), (Color{1, 0, 0, 1}));
    std::shared_ptr<Sprite> again;
    qiri->GetSpriteByCache(url, [&](std::shared_ptr<Sprite> s) { again = s; });
    // This compares pointers: the second call hands out the same Sprite object, not an equal one
    // decoded again.
    EXPECT_EQ(again, sprite); // synchronously, from the cache

    bool missing = false;
    // The flag is set by a null sprite, so the wait below succeeds only if the failed download was
    // reported to the callback.
    qiri->GetSprite(qiri->apiHost + "/files/none.png", [&](std::shared_ptr<Sprite> s) { missing = !s; });
    ASSERT_TRUE(device->TickUntil([&] { return missing; }));
    EXPECT_FALSE(qiri->SpriteCache.contains(qiri->apiHost + "/files/none.png"));
}

TEST_F(QiriTest, ShopReportsAndWithdrawals) {
    json config = {{"countries", {{{"id", 33}, {"name", "France"}, {"abbr", "FR"}}}},
                   {"products", {{{"id", 7}, {"name", "Card"}, {"cost", 5}, {"appWithdrawChannelId", 3}}}}};
    makerServer->store().SetSetting(maker::kConfigSetting, config.dump());
    makerServer->service().ReloadConfig();
    LoginNow();
    auto countries = Await<ReqCountries>([&](Answer<ReqCountries> done) { qiri->GetCountries(done); });
    ASSERT_TRUE(countries);
    EXPECT_EQ(countries->data.total, 1);
    EXPECT_EQ(countries->data.list[0].abbr, "FR");
    auto products = Await<ReqProducts>([&](Answer<ReqProducts> done) { qiri->GetProducts("Gem", done); });
    ASSERT_EQ(products->data.list.size(), 1u);
    // The 3 from the configuration is read back as an enumerator.
    EXPECT_EQ(products->data.list[0].appWithdrawChannelId, ProductType::Amazon);
    auto withdraw = [&] {
        return Await<ReqWithdraw>(
            [&](Answer<ReqWithdraw> done) { qiri->Withdraw(7, 33, "555", "a@b.c", done); });
    };
    // The card costs 5 and the balance is 0. The top-up of 6 then covers it, and the refused
    // attempt is not counted as a withdrawal.
    EXPECT_EQ(withdraw()->code, ReqCode::InsufficientBalance);
    Await<ReqSync>([&](Answer<ReqSync> done) { qiri->SyncData("Gem", 6, "test", "top-up", done); });
    EXPECT_EQ(withdraw()->code, ReqCode::Success);
    EXPECT_EQ(makerServer->store().WithdrawalCount(*qiri->UserId), 1);

    Await<ReqMutualPushCount>(
        [&](Answer<ReqMutualPushCount> done) { qiri->GetMutualPushCount(4, "show", 1, done); });
    Await<ReqSourceChannel>(
        [&](Answer<ReqSourceChannel> done) { qiri->SetSourceChannel("utm_source=x", done); });
    qiri->GetMutualPushCount(4, "click", 1); // no callback
    // Without a callback there is nothing to await, so the test polls the server's own count.
    // ParseFor checks for an empty callback before calling it.
    ASSERT_TRUE(device->TickUntil([&] { return makerServer->store().ReportCount("click") == 1; }));
    EXPECT_EQ(makerServer->store().ReportCount("show"), 1);
    EXPECT_EQ(makerServer->store().ReportCount("source"), 1);
}

TEST_F(QiriTest, PromotionFilesResumeFromThePartialCopy) {
    std::string clip(200000, 'v');
    std::filesystem::create_directories(storage.path() / "files");
    // The temporary stream is closed at the end of the statement, so the whole file is on disk
    // before the download asks for it.
    std::ofstream(storage.path() / "files" / "clip.mp4", std::ios::binary) << clip;
    std::filesystem::path cache = storage.path() / "cache";
    std::filesystem::create_directories(cache);
    // The partial copy has the name of the file with .temp as its extension. It holds 70,000 of
    // 200,000 bytes, which leaves 130,000 to fetch.
    std::ofstream(cache / "clip.temp", std::ios::binary) << clip.substr(0, 70000);
    auto job = std::make_shared<HttpDownload>(qiri->apiHost + "/files/clip.mp4", cache.string(), kMaxBytes);
    bool done = false;
    job->StartDownloadByCache([&] { done = true; });
    ASSERT_TRUE(device->TickUntil([&] { return done; }));
    std::ifstream in(cache / "clip.mp4", std::ios::binary);
    // EXPECT_TRUE on the comparison keeps a failure from printing two strings of 200,000
    // characters.
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == clip);
    // The length is that of the whole file, not of the 130,000 bytes that were missing.
    EXPECT_EQ(job->GetLength(), 200000);
}

} // namespace
} // namespace dc::QiriSDK
