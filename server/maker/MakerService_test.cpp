/*
 * Drives MakerService through Handle with signed requests and checks both the returned envelope
 * and what is left in the store. Each test starts with a new store and service on the storage
 * named by its parameter. Helpers build and sign the parameters, send them and parse the answer; a
 * few tests call the store directly to prepare or inspect data. Time is the fixture's `now_`,
 * which the service reads through its settings, so moving it changes signatures, clock windows and
 * days alike. Because signed POST requests are remembered, two equal ones in the same second count
 * as one.
 */
#include "server/common/Random.h"
#include "server/common/TestStorage.h"
#include "server/maker/MakerService.h"
#include "wire/maker/ReqRecords.h"
#include "wire/maker/RequestSigning.h"

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

namespace dc::maker {
namespace {

using nlohmann::json;

constexpr const char* kKey = "test-key";
constexpr const char* kSecret = "test-secret";
// This is 80000 seconds into a UTC day, so the one-second steps some tests take stay within that
// day, while adding 86400 lands in the next.
constexpr int64_t kNow = 1700000000;

class MakerServiceTest : public ::testing::TestWithParam<std::string> {
protected:
    // GTEST_SKIP returns from here and keeps the test body from running, so no test meets the null
    // pointers left behind when PostgreSQL is not available.
    void SetUp() override {
        storage_ = std::make_unique<server::TestStorage>(GetParam());
        if (!storage_->available) GTEST_SKIP() << "no PostgreSQL for tests";
        database_ = server::OpenDatabase(storage_->url, storage_->dir.path());
        store_ = std::make_unique<MakerStore>(*database_);
        MakeService(20, 40);
    }

    // User and address limits get the same numbers, so a test sets both at once.
    MakerSettings Settings(double perSecond, double burst) {
        MakerSettings settings;
        settings.apps = {{kKey, kSecret}};
        settings.requestsPerSecond = settings.anonymousPerSecond = perSecond;
        settings.requestBurst = settings.anonymousBurst = burst;
        // The lambda reads `now_` at each call, so a test can move the time of a running service
        // without rebuilding it. It holds `this`, so a service made from these settings must not
        // outlive the fixture.
        settings.now = [this] { return now_; };
        return settings;
    }

    // Replaces the service but keeps the store: users and balances stay, while rate buckets and
    // the replay memory kept in the process start afresh.
    void MakeService(double perSecond, double burst) {
        service_ = std::make_unique<MakerService>(*store_, Settings(perSecond, burst));
    }

    // Reloads at once because requests reread the configuration only when it is over ten seconds
    // old. That age is kept on the steady clock, so advancing `now_` would not bring the new
    // configuration in.
    void Configure(const json& config) {
        store_->SetSetting(kConfigSetting, config.dump());
        service_->ReloadConfig();
    }

    // The common parameters, the extra ones and the signature, as the client builds them.
    Params Signed(const std::string& userId, Params extra, std::optional<int64_t> timestamp = {}) {
        // The order matters to tests that alter a finished list: timestamp is at 0, appKey at 1,
        // version at 2, then the user id if there is one, then the extra entries, with the
        // signature last.
        Params params = {{"timestamp", std::to_string(timestamp.value_or(now_))},
                         {"appKey", std::string(kKey)},
                         {"version", std::string("1.4")}};
        // An empty id leaves the parameter out altogether, which is how registration, the clock
        // and login by `uniqueId` are sent.
        if (!userId.empty()) params.emplace_back("userId", userId);
        for (auto& entry : extra)
            params.push_back(std::move(entry));
        params.emplace_back("sign", Sign(params, kSecret));
        return params;
    }

    // Takes the finished text so that a test can send malformed bodies or the very same bytes
    // twice. A refused request still has HTTP status 200; the refusal is in the envelope's code,
    // which the caller checks.
    json PostBody(const std::string& path, const std::string& body) {
        MakerAnswer answer = service_->Handle("POST", path, "", body, "127.0.0.1");
        EXPECT_EQ(answer.status, 200) << answer.body;
        return json::parse(answer.body);
    }
    // Signs at the current `now_`. Two calls with equal arguments therefore make the same request
    // unless the time moves between them.
    json Post(const std::string& path, const std::string& userId, Params extra = {}) {
        return PostBody(path, ToJson(Signed(userId, std::move(extra))));
    }
    // Parameters travel in the query instead of the body. GET requests are not kept in the replay
    // memory, so the same query may be repeated within a second and shows the current state.
    json Get(const std::string& path, const std::string& userId, Params extra = {}) {
        MakerAnswer answer =
            service_->Handle("GET", path, ToForm(Signed(userId, std::move(extra))), "", "127.0.0.1");
        EXPECT_EQ(answer.status, 200) << answer.body;
        return json::parse(answer.body);
    }

    // Sends no `uniqueId`, so each call is expected to create another user. It draws on the rate
    // bucket of the address, not on a user's.
    std::string Register() {
        json answer = Post("/api/extApi/sign/register", "");
        EXPECT_EQ(answer["code"], 0);
        return answer["data"]["userId"];
    }

    // Calls that should each count within one second must differ in amount, source or type;
    // otherwise the later one is a replay and only gets the first answer.
    json Change(const std::string& userId, float value, const std::string& type,
                const std::string& source = "game") {
        return Post("/api/extApi/sign/user/data/change", userId,
                    {{"dataKey", std::string("Gem")}, {"value", value}, {"source", source}, {"type", type}});
    }
    // Reads the balance through the public endpoint, in whole Gems. The store's own methods count
    // in steps of 1/kBalanceScale instead.
    float Balance(const std::string& userId) {
        json answer = Get("/api/extApi/sign/user/data/query", userId, {{"dataKey", std::string("Gem")}});
        EXPECT_EQ(answer["code"], 0);
        return answer["data"]["value"];
    }

    int64_t now_ = kNow;
    // Each member refers to the one above it: the service to the store, the store to the database,
    // the database to the storage. Destruction in reverse order takes them down from the service
    // upwards.
    std::unique_ptr<server::TestStorage> storage_;
    std::unique_ptr<server::Database> database_;
    std::unique_ptr<MakerStore> store_;
    std::unique_ptr<MakerService> service_;
};

// Every case goes to login, and each breaks one particular check, so the code returned shows which
// check refused it.
TEST_P(MakerServiceTest, BadRequestsGetClearCodesAndStoreNothing) {
    const std::string login = "/api/extApi/sign/user/login";
    Params good = Signed("", {{"uniqueId", std::string("device")}});
    Params wrongSign = good;
    // The signature is the last entry, so `back()` reaches it and leaves the signed values
    // untouched.
    wrongSign.back().second = std::string(40, '0');
    Params tampered = good;
    // No user id was given, so index 3 is the first extra entry.
    tampered[3].second = std::string("other"); // uniqueId changed after signing
    Params otherKey = good;
    // Changing the key spoils the signature too, yet NoPermission is expected: the application has
    // to be found before its secret can be used to verify anything.
    otherKey[1].second = std::string("unknown-key");
    std::string longValue(kMaxValueBytes + 1, 'x');
    struct Case {
        const char* name;
        std::string body;
        ReqCode code;
    } cases[] = {
        {"not json", "hello", ReqCode::ParameterError},
        {"truncated", R"({"timestamp":"1)", ReqCode::ParameterError},
        {"array", "[1,2]", ReqCode::ParameterError},
        {"nested", R"({"a":{"b":1}})", ReqCode::ParameterError},
        {"boolean", R"({"a":true})", ReqCode::ParameterError},
        {"repeated key", R"({"a":"1","a":"2"})", ReqCode::ParameterError},
        {"long value", "{\"uniqueId\":\"" + longValue + "\"}", ReqCode::ParameterError},
        {"huge body", std::string(kMaxBodyBytes + 1, ' ') + "{}", ReqCode::ParameterError},
        {"empty object", "{}", ReqCode::ParameterError},
        {"wrong sign", ToJson(wrongSign), ReqCode::SignError},
        {"tampered field", ToJson(tampered), ReqCode::SignError},
        {"unknown app", ToJson(otherKey), ReqCode::NoPermission},
        {"stale", ToJson(Signed("", {{"uniqueId", std::string("d")}}, kNow - 301)), ReqCode::RequestTimedOut},
        {"future", ToJson(Signed("", {{"uniqueId", std::string("d")}}, kNow + 301)),
         ReqCode::RequestTimedOut},
        {"unknown user", ToJson(Signed("ffff", {})), ReqCode::NotLoggedIn},
        {"no user at all", ToJson(Signed("", {})), ReqCode::ParameterError},
    };
    // The two clock cases carry valid signatures and lie 301 seconds away, one more than the
    // default skew of 300. An id that is not stored gives NotLoggedIn, while sending neither
    // `userId` nor `uniqueId` is a ParameterError.
    for (const Case& c : cases) {
        json answer = PostBody(login, c.body);
        EXPECT_EQ(answer["code"], static_cast<int>(c.code)) << c.name;
        EXPECT_FALSE(answer["msgEn"].get<std::string>().empty()) << c.name;
    }
    // `source` and `type` are left out. The user registered here is the one row counted below, so
    // a row left by a refused request would show up.
    json missingField = Post("/api/extApi/sign/user/data/change", Register(),
                             {{"dataKey", std::string("Gem")}, {"value", 1.0f}});
    EXPECT_EQ(missingField["code"], static_cast<int>(ReqCode::ParameterError));
    EXPECT_EQ(store_->RowCount(), 1); // only the one registered user
}

TEST_P(MakerServiceTest, TimestampWithinFiveMinutesIsAcceptedAndTheClockAnswersAnyDevice) {
    // One second inside the limit of 300, on the side of a slow clock.
    json fresh = PostBody("/api/extApi/sign/register", ToJson(Signed("", {}, kNow - 299)));
    EXPECT_EQ(fresh["code"], 0);
    // A device whose clock is an hour off still learns the server time.
    MakerAnswer answer =
        service_->Handle("GET", "/api/extApi/time", ToForm(Signed("", {}, kNow - 3600)), "", "x");
    json time = json::parse(answer.body);
    EXPECT_EQ(time["code"], 0);
    // The answer is the server's time, as a string, and not the timestamp that was sent.
    EXPECT_EQ(time["data"]["timestamp"], std::to_string(kNow));
}

TEST_P(MakerServiceTest, RegistrationAndLoginReportFlagsAndForcedVersion) {
    std::string userId = Register();
    EXPECT_EQ(userId.size(), 16u);
    // Both registrations are the same bytes in the same second and must still produce two users.
    EXPECT_NE(Register(), userId);
    store_->SetFlag(userId, AccountFlag::Warn, true);
    store_->SetFlag(userId, AccountFlag::CloseGlobalDraw, true);
    // These two settings are stored without a reload, unlike in Configure, so login has to report
    // them straight away.
    store_->SetSetting(kForceVersionSetting, "1.5");
    store_->SetSetting(kUpdateUrlSetting, "https://example.invalid/update");
    json login = Post("/api/extApi/sign/user/login", userId);
    ASSERT_EQ(login["code"], 0);
    EXPECT_EQ(login["data"]["userId"], userId);
    EXPECT_EQ(login["data"]["isWarn"], true);
    // Only Warn and CloseGlobalDraw were set; setting them must not switch on another flag.
    EXPECT_EQ(login["data"]["isBlock"], false);
    EXPECT_EQ(login["data"]["isCloseGlobalDraw"], true);
    EXPECT_EQ(login["data"]["hasFilledInviteCode"], false);
    EXPECT_EQ(login["data"]["forceVersion"], "1.5");
    EXPECT_EQ(login["data"]["updateUrl"], "https://example.invalid/update");
}

// The server writes the same records the client reads, so every member the client looks for is
// there and nothing else is.
TEST_P(MakerServiceTest, AnswersCarryExactlyTheMembersOfTheClientRecords) {
    // Objects in nlohmann::json keep their keys sorted, so the two lists compare equal whatever
    // order the members were written in. A missing name fails the comparison just as an extra one
    // does.
    auto members = [](const json& object) {
        std::vector<std::string> names;
        for (const auto& [name, value] : object.items())
            names.push_back(name);
        return names;
    };
    std::string userId = Register();
    EXPECT_EQ(members(Get("/api/extApi/time", "")["data"]), members(json(QiriSDK::ReqTime{})));
    EXPECT_EQ(members(Post("/api/extApi/sign/user/login", userId)["data"]),
              members(json(QiriSDK::ReqLogin{})));
    EXPECT_EQ(
        members(Get("/api/extApi/sign/user/data/query", userId, {{"dataKey", std::string("Gem")}})["data"]),
        members(json(QiriSDK::ReqQuery{})));
    EXPECT_EQ(members(Get("/api/extApi/h5/userInfo", userId)["data"]), members(json(QiriSDK::ReqUserInfo{})));
}

TEST_P(MakerServiceTest, UniqueIdFindsTheSameUser) {
    json first = Post("/api/extApi/sign/register", "", {{"uniqueId", std::string("device-1")}});
    json again = Post("/api/extApi/sign/register", "", {{"uniqueId", std::string("device-1")}});
    EXPECT_EQ(first["data"]["userId"], again["data"]["userId"]);
    json login = Post("/api/extApi/sign/user/login", "", {{"uniqueId", std::string("device-1")}});
    EXPECT_EQ(login["code"], 0);
    EXPECT_EQ(login["data"]["userId"], first["data"]["userId"]);
    // Login with an id that nobody registered is refused; it does not create the user as
    // registration would.
    json unknown = Post("/api/extApi/sign/user/login", "", {{"uniqueId", std::string("nobody")}});
    EXPECT_EQ(unknown["code"], static_cast<int>(ReqCode::NotLoggedIn));
}

// Follows one balance: 10 in and 2.5 out leave 7.5, so taking 8 is refused and changes nothing.
// From "video", 20 plus 11 would pass the limit of 30, but 20 plus 10 meets it exactly and is
// allowed, which also shows that the refused 11 was not counted. That makes 37.5, and 30 more the
// next day gives 67.5.
TEST_P(MakerServiceTest, GemBalanceNeverGoesBelowZeroAndHonoursDailyLimits) {
    Configure({{"dailyLimits", {{"Gem", {{"video", 30}, {"*", 1000}}}}}});
    std::string userId = Register();
    EXPECT_EQ(Change(userId, 10, "increase")["code"], 0);
    EXPECT_EQ(Change(userId, 2.5f, "decrease")["code"], 0);
    EXPECT_FLOAT_EQ(Balance(userId), 7.5f);
    EXPECT_EQ(Change(userId, 8, "decrease")["code"], static_cast<int>(ReqCode::InsufficientBalance));
    EXPECT_FLOAT_EQ(Balance(userId), 7.5f);
    EXPECT_EQ(Change(userId, 20, "increase", "video")["code"], 0);
    EXPECT_EQ(Change(userId, 11, "increase", "video")["code"], static_cast<int>(ReqCode::ExceedsDailyLimit));
    EXPECT_EQ(Change(userId, 10, "increase", "video")["code"], 0);
    now_ += 86400; // the next day has its own limit
    EXPECT_EQ(Change(userId, 30, "increase", "video")["code"], 0);
    EXPECT_FLOAT_EQ(Balance(userId), 67.5f);
    // The direction comes from `type` alone, so an unknown type is refused, and so is a negative
    // amount, which would turn an increase into a decrease.
    EXPECT_EQ(Change(userId, 1, "sideways")["code"], static_cast<int>(ReqCode::ParameterError));
    EXPECT_EQ(Change(userId, -1, "increase")["code"], static_cast<int>(ReqCode::ParameterError));
}

// "*" caps the day's total over every source, so made-up source names buy nothing more.
TEST_P(MakerServiceTest, TheStarLimitCapsTheTotalOfEverySourceOfTheDay) {
    Configure({{"dailyLimits", {{"Gem", {{"video", 30}, {"*", 50}}}}}});
    std::string userId = Register();
    // After 25 from "video", 10 more would break that source's 30. The refused amount is not
    // counted, so the day stands at 45 after the 20 from "made-up-1", and another 10 from a new
    // name would reach 55, above the 50 for all sources. The literal name "*" gets no allowance of
    // its own.
    EXPECT_EQ(Change(userId, 25, "increase", "video")["code"], 0);
    EXPECT_EQ(Change(userId, 10, "increase", "video")["code"], static_cast<int>(ReqCode::ExceedsDailyLimit));
    EXPECT_EQ(Change(userId, 20, "increase", "made-up-1")["code"], 0);
    for (const char* source : {"made-up-2", "made-up-3", "*"})
        EXPECT_EQ(Change(userId, 10, "increase", source)["code"],
                  static_cast<int>(ReqCode::ExceedsDailyLimit))
            << source;
    // These 5 bring "video" to exactly 30 and the day to exactly 50, so reaching both limits at
    // once is still allowed.
    EXPECT_EQ(Change(userId, 5, "increase", "video")["code"], 0);
    EXPECT_FLOAT_EQ(Balance(userId), 50);
    now_ += 86400;
    EXPECT_EQ(Change(userId, 50, "increase", "made-up-4")["code"], 0);
    EXPECT_FLOAT_EQ(Balance(userId), 100);
}

// The very same signed request posted again (inside its clock window) is answered as the first
// and pays once; the same change signed afresh is a new request.
TEST_P(MakerServiceTest, ARepeatedSignedRequestGetsTheFirstAnswerAndNoSecondEffect) {
    std::string userId = Register();
    std::string body = ToJson(Signed(userId, {{"dataKey", std::string("Gem")},
                                              {"value", 10},
                                              {"source", std::string("video")},
                                              {"type", std::string("increase")}}));
    json first = PostBody("/api/extApi/sign/user/data/change", body);
    EXPECT_EQ(first["code"], 0);
    std::vector<std::thread> repeats;
    // The first request has finished by now, so all eight threads must be served from memory, with
    // an envelope equal to the first.
    for (int i = 0; i < 8; ++i)
        repeats.emplace_back([&] { EXPECT_EQ(PostBody("/api/extApi/sign/user/data/change", body), first); });
    for (std::thread& repeat : repeats)
        repeat.join();
    EXPECT_FLOAT_EQ(Balance(userId), 10);
    // A later timestamp gives another signature, which makes the same change a new request.
    now_ += 1;
    EXPECT_EQ(Change(userId, 10, "increase", "video")["code"], 0);
    EXPECT_FLOAT_EQ(Balance(userId), 20);
}

// Two maker processes on one storage and one Redis: the same signed request sent to both at once,
// several times, is carried out once, and every copy gets its answer.
TEST_P(MakerServiceTest, ARepeatSentToAnotherProcessOfTheClusterGetsTheFirstAnswerAndNoSecondEffect) {
    const char* redisUrl = std::getenv("DC_TEST_REDIS_URL");
    if (!redisUrl) GTEST_SKIP() << "DC_TEST_REDIS_URL not set: run through scripts/with-redis";
    MakerSettings settings = Settings(20, 40);
    settings.redisUrl = redisUrl;
    // A random prefix keeps this run apart from keys that other runs left in the same Redis. Both
    // services get it through the shared settings; with different prefixes they would not see each
    // other's requests.
    settings.redisPrefix = "dc-test-" + server::RandomHex(8);
    service_ = std::make_unique<MakerService>(*store_, settings);
    // The second service gets its own database object and store, as another process would have. It
    // shares only the storage and Redis with the first.
    std::unique_ptr<server::Database> otherDatabase =
        server::OpenDatabase(storage_->url, storage_->dir.path());
    MakerStore otherStore(*otherDatabase);
    MakerService other(otherStore, settings);

    std::string userId = Register();
    std::string body = ToJson(Signed(userId, {{"dataKey", std::string("Gem")},
                                              {"value", 10},
                                              {"source", std::string("video")},
                                              {"type", std::string("increase")}}));
    // Sized before the threads start, so each thread writes its own element and no lock is needed.
    std::vector<std::string> answers(8);
    std::vector<std::thread> copies;
    for (size_t i = 0; i < answers.size(); ++i)
        copies.emplace_back([&, i] {
            // Even copies go to the first service and odd ones to the second, four each. No
            // request has finished beforehand, so copies that arrive while another is being
            // carried out must also end up with its answer.
            MakerService& process = i % 2 ? other : *service_;
            answers[i] =
                process.Handle("POST", "/api/extApi/sign/user/data/change", "", body, "127.0.0.1").body;
        });
    for (std::thread& copy : copies)
        copy.join();
    EXPECT_EQ(json::parse(answers[0])["code"], 0);
    for (const std::string& answer : answers)
        EXPECT_EQ(answer, answers[0]);
    EXPECT_FLOAT_EQ(Balance(userId), 10);
}

// A change whose answer was lost is sent again with the same request id: it counts once.
TEST_P(MakerServiceTest, AChangeWithARequestIdIsAppliedOnceAndARepeatGetsTheFirstAnswer) {
    // Like Change, but with a request id, which identifies the change even when the request is
    // signed again later.
    const auto change = [this](const std::string& userId, float value, const std::string& type,
                               const std::string& requestId) {
        return Post("/api/extApi/sign/user/data/change", userId,
                    {{"dataKey", std::string("Gem")},
                     {"value", value},
                     {"source", std::string("game")},
                     {"type", type},
                     {"requestId", requestId}});
    };
    std::string user = Register(), other = Register();
    EXPECT_EQ(change(user, 5, "increase", "r1")["code"], 0);
    EXPECT_EQ(change(user, 5, "increase", "r1")["code"], 0);
    EXPECT_FLOAT_EQ(Balance(user), 5);
    EXPECT_EQ(change(user, 5, "increase", "r2")["code"], 0);
    EXPECT_FLOAT_EQ(Balance(user), 10);
    EXPECT_EQ(change(other, 5, "increase", "r1")["code"], 0); // ids are the user's own
    EXPECT_FLOAT_EQ(Balance(other), 5);

    // A refusal is the first answer too, even once the balance would allow the change.
    EXPECT_EQ(change(user, 50, "decrease", "r3")["code"], static_cast<int>(ReqCode::InsufficientBalance));
    EXPECT_EQ(change(user, 50, "increase", "r4")["code"], 0);
    EXPECT_EQ(change(user, 50, "decrease", "r3")["code"], static_cast<int>(ReqCode::InsufficientBalance));
    EXPECT_FLOAT_EQ(Balance(user), 60);

    // Remembered for a day at least; long after, an id is new again.
    now_ += 86400;
    // The timestamp is new and the clock window of the first request is long past, so only the
    // request id can reveal the repeat. The balance stays at 5 + 5 + 50 = 60.
    EXPECT_EQ(change(user, 5, "increase", "r1")["code"], 0);
    EXPECT_FLOAT_EQ(Balance(user), 60);
    // Together with the day already added, the first use of "r1" is now further back than
    // kChangeMemorySeconds, so the id pays again.
    now_ += kChangeMemorySeconds;
    EXPECT_EQ(change(user, 5, "increase", "r1")["code"], 0);
    EXPECT_FLOAT_EQ(Balance(user), 65);
}

TEST_P(MakerServiceTest, InvitationCodesRewardBothSidesOnce) {
    Configure({{"inviteRewardAmount", 100},
               {"fillInviteRewardAmount", 40},
               {"inviteUrl", "https://example.invalid/i/{code}"}});
    std::string inviter = Register();
    std::string friendId = Register();
    json info = Get("/api/extApi/h5/userInfo", inviter);
    std::string code = info["data"]["inviteCode"];
    EXPECT_EQ(code.size(), 8u);
    // The `{code}` in the configured address is replaced by the user's own code.
    EXPECT_EQ(info["data"]["inviteUrl"], "https://example.invalid/i/" + code);
    EXPECT_EQ(info["data"]["fillInviteRewardAmount"], 40);

    auto redeem = [&](const std::string& who, const std::string& what) {
        return Post("/api/extApi/h5/invite", who, {{"fromInviteCode", what}})["code"].get<int>();
    };
    // Using one's own code is refused with the same code as one that does not exist.
    EXPECT_EQ(redeem(inviter, code), static_cast<int>(ReqCode::InvitationCodeValid));
    EXPECT_EQ(redeem(friendId, "NOSUCHCD"), static_cast<int>(ReqCode::InvitationCodeValid));
    EXPECT_EQ(redeem(friendId, code), 0);
    now_ += 1; // a new request (the very same one again would get the first answer)
    // The friend has already redeemed a code, so a second attempt is refused, and the balances
    // below show that neither side was paid again.
    EXPECT_EQ(redeem(friendId, code), static_cast<int>(ReqCode::InvitationCodeExist));
    EXPECT_FLOAT_EQ(Balance(inviter), 100);
    EXPECT_FLOAT_EQ(Balance(friendId), 40);
    json after = Get("/api/extApi/h5/userInfo", inviter);
    // `inviteAmount` counts the friends who used the code, while `inviteReward` is what they
    // brought in: one friend, 100 Gems.
    EXPECT_EQ(after["data"]["inviteAmount"], 1);
    EXPECT_EQ(after["data"]["inviteReward"], 100);
    EXPECT_EQ(Get("/api/extApi/h5/userInfo", friendId)["data"]["fromInviteCode"], code);
}

TEST_P(MakerServiceTest, WithdrawalsAreRecordedAgainstTheBalance) {
    // The extra pair of braces makes a list holding one product. nlohmann::json turns a brace list
    // into an object only when every element is a pair that starts with a string.
    Configure({{"products", {{{"id", 7}, {"name", "Card"}, {"cost", 50}, {"dataKey", "Gem"}}}}});
    std::string userId = Register();
    Change(userId, 60, "increase");
    auto withdraw = [&](int product) {
        return Post("/api/extApi/h5/withdraw", userId,
                    {{"productId", int32_t{product}},
                     {"countryId", int32_t{1}},
                     {"phone", std::string("123")},
                     {"email", std::string("a@b.c")}})["code"]
            .get<int>();
    };
    // Product 8 is not configured, so nothing is taken. Product 7 then costs 50 of the 60, and the
    // remaining 10 cannot pay for a second one, which must leave neither a record nor a smaller
    // balance.
    EXPECT_EQ(withdraw(8), static_cast<int>(ReqCode::ProductNotFound));
    EXPECT_EQ(withdraw(7), 0);
    now_ += 1; // a new request (the very same one again would get the first answer)
    EXPECT_EQ(withdraw(7), static_cast<int>(ReqCode::InsufficientBalance));
    EXPECT_FLOAT_EQ(Balance(userId), 10);
    EXPECT_EQ(store_->WithdrawalCount(userId), 1);
    json products = Get("/api/extApi/h5/products", userId, {{"dataKey", std::string("Gem")}});
    EXPECT_EQ(products["data"]["total"], 1);
    EXPECT_EQ(products["data"]["list"][0]["name"], "Card");
}

TEST_P(MakerServiceTest, ConfigurationAndReports) {
    json ads = {{"DefaultName", "g"}, {"AdsList", {{{"Name", "g"}, {"Type", "GoogleAds"}}}}};
    Configure({{"ads", ads},
               {"countries", {{{"id", 1}, {"name", "France"}, {"abbr", "FR"}}}},
               {"mutualPush",
                {{{"position", "menu"}, {"banner_rule", "ordinal"}, {"ads", json::array()}},
                 {{"position", "game"}, {"banner_rule", "ramdom"}, {"ads", json::array()}}}}});
    std::string userId = Register();
    // The `ads` value comes back exactly as configured, without an envelope of its own around it.
    EXPECT_EQ(Post("/api/extApi/new/switchAds", userId)["data"], ads);
    EXPECT_EQ(Get("/api/extApi/h5/countries", userId)["data"]["list"][0]["abbr"], "FR");
    // Only the entry with the requested position is returned, and `banner_rule` tells the two
    // configured ones apart. A position that is not configured gives an empty list, not an error.
    json push = Post("/api/extApi/new/mutualPush", userId, {{"position", std::string("game")}});
    ASSERT_EQ(push["data"]["list"].size(), 1u);
    EXPECT_EQ(push["data"]["list"][0]["banner_rule"], "ramdom");
    EXPECT_TRUE(
        Post("/api/extApi/new/mutualPush", userId, {{"position", std::string("x")}})["data"]["list"].empty());

    Post("/api/extApi/new/mutualPushCount", userId,
         {{"mp_id", int32_t{3}}, {"type", std::string("show")}, {"num", int32_t{1}}});
    Post("/api/extApi/new/mutualPushCount", userId,
         {{"mp_id", int32_t{3}}, {"type", std::string("click")}, {"num", int32_t{1}}});
    Post("/api/extApi/new/sourceChannelsCount", userId, {{"uniqueKey", std::string("utm=x")}});
    // A type other than "show" or "click" is refused. The counts below are kept per kind, with
    // channel reports under "source".
    json bad = Post("/api/extApi/new/mutualPushCount", userId,
                    {{"mp_id", int32_t{3}}, {"type", std::string("drop")}, {"num", int32_t{1}}});
    EXPECT_EQ(bad["code"], static_cast<int>(ReqCode::ParameterError));
    EXPECT_EQ(store_->ReportCount("show"), 1);
    EXPECT_EQ(store_->ReportCount("click"), 1);
    EXPECT_EQ(store_->ReportCount("source"), 1);
}

TEST_P(MakerServiceTest, RequestsFasterThanTheLimitAreRefused) {
    // A refill of 0.001 per second takes 1000 seconds for one request, so in practice each bucket
    // holds just its first 3.
    MakeService(0.001, 3);
    std::string userId = Register();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Post("/api/extApi/sign/user/login", userId)["code"], 0);
    // This login is the same request as the three before it and is still refused, so the limit
    // applies before a remembered answer is given.
    EXPECT_EQ(Post("/api/extApi/sign/user/login", userId)["code"], static_cast<int>(ReqCode::RequestTooFast));
    // Each user has a bucket of their own; requests without a user id share one per address.
    std::string other = Register();
    EXPECT_EQ(Post("/api/extApi/sign/user/login", other)["code"], 0);
    // The third request without a user id, after the two registrations above, empties the bucket
    // of the address, so the next one is refused.
    Register();
    EXPECT_EQ(Post("/api/extApi/sign/register", "")["code"], static_cast<int>(ReqCode::RequestTooFast));
}

TEST_P(MakerServiceTest, UnknownPathsAndMethodsAreNotFound) {
    // Handle is called directly because PostBody and Get expect status 200. The path exists, but
    // only for POST, and the 404 comes although nothing is signed.
    EXPECT_EQ(service_->Handle("GET", "/api/extApi/sign/register", "", "", "x").status, 404);
    EXPECT_EQ(service_->Handle("POST", "/nothing", "", "{}", "x").status, 404);
}

TEST_P(MakerServiceTest, ConcurrentChangesNeitherLoseUpdatesNorOverdraw) {
    std::string userId = Register();
    // Goes straight to the store, past the service's rate limit and replay memory, so that equal
    // changes really compete. Amounts are whole numbers scaled by kBalanceScale, and a negative
    // one takes away.
    store_->ChangeBalance(userId, "Gem", 5 * kBalanceScale, "seed", 0, -1);
    std::atomic<int> taken = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            for (int j = 0; j < 3; ++j) {
                if (store_->ChangeBalance(userId, "Gem", -kBalanceScale, "spend", 0, -1) == ReqCode::Success)
                    ++taken;
                store_->ChangeBalance(userId, "Other", kBalanceScale, "earn", 0, -1);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Eight threads make 24 attempts on a balance of 5, so exactly 5 may succeed. "Other" is never
    // refused and must show all 24 additions; a lost update would leave it lower.
    EXPECT_EQ(taken, 5);
    EXPECT_EQ(store_->Balance(userId, "Gem"), 0);
    EXPECT_EQ(store_->Balance(userId, "Other"), 24 * kBalanceScale);
}

// Runs every test once per storage. The string reaches TestStorage through GetParam in SetUp.
INSTANTIATE_TEST_SUITE_P(Storage, MakerServiceTest, ::testing::Values("sqlite", "postgresql"));

} // namespace
} // namespace dc::maker
