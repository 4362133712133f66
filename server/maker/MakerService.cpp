/*
 * Answers the requests of the maker's API: it finds the endpoint, checks the request, calls the
 * handler and wraps the result in a JSON envelope. Handle is the single way in and makes the
 * common checks in a fixed order, so a handler sees only signed, timely requests with their
 * required fields present. Handlers are free functions that get everything through a Call and
 * leave lasting changes to the store. The configuration is shared between threads under a mutex,
 * and each request works on its own copy.
 */
#include "server/maker/MakerService.h"

#include "server/common/Log.h"
#include "server/maker/RedisReplayMemory.h"
#include "server/redis/RedisConnection.h"
#include "wire/maker/ReqRecords.h"
#include "wire/maker/RequestSigning.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <openssl/crypto.h>
#include <optional>

namespace dc::maker {

using nlohmann::json;

namespace {

std::string MessageOf(ReqCode code) {
    switch (code) {
    case ReqCode::Success:
        return "success";
    case ReqCode::ParameterError:
        return "Parameter error";
    case ReqCode::ServerError:
        return "Server error, please try again later";
    case ReqCode::NotLoggedIn:
        return "Not logged in";
    case ReqCode::NoPermission:
        return "No permission";
    case ReqCode::UserExist:
        return "User already exists";
    case ReqCode::SignError:
        return "Signature error";
    case ReqCode::RequestTimedOut:
        return "Request timed out, please check the device time";
    case ReqCode::InvitationCodeExist:
        return "You have already filled in an invitation code";
    case ReqCode::ProductNotFound:
        return "Product not found";
    case ReqCode::InsufficientBalance:
        return "Insufficient balance";
    case ReqCode::InvitationCodeValid:
        return "Invalid invitation code";
    case ReqCode::RequestTooFast:
        return "Requests too fast, please try again later";
    case ReqCode::ExceedsDailyLimit:
        return "Exceeds the daily limit";
    default:
        return "Error";
    }
}

// A refusal is sent with HTTP status 200 as well; the client reads the outcome from "code". The
// code is also kept beside the text, so that Handle can tell a success from a refusal without
// parsing the body.
MakerAnswer Envelope(ReqCode code, json data = json::object()) {
    std::string message = MessageOf(code);
    json body = {
        {"code", static_cast<int>(code)}, {"msg", message}, {"msgEn", message}, {"data", std::move(data)}};
    return {200, body.dump(), code};
}

// The whole text has to be one decimal number that fits 64 bits. "-5" is accepted, while "", "+5",
// "12a", "1.0" and an overflowing number give nothing.
std::optional<int64_t> ParseInteger(std::string_view text) {
    int64_t value = 0;
    // from_chars stops at the first character it cannot use, so the end pointer is compared with
    // the end of the text to catch leftovers.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// A non-negative amount in thousandths, from a number as the client wrote it.
std::optional<int64_t> ParseAmount(std::string_view text) {
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    // from_chars also accepts "inf" and "nan", which are refused here. The upper bound keeps the
    // scaled amount far inside the 64-bit range.
    if (!std::isfinite(value) || value < 0 || value > 1e12) return std::nullopt;
    // Rounds to the nearest thousandth, so 0.0126 becomes 13.
    return std::llround(value * kBalanceScale);
}

// The way back from ParseAmount: a stored 1500 goes out as 1.5.
float Units(int64_t thousandths) {
    return static_cast<float>(thousandths) / kBalanceScale;
}

// Formats the time in UTC, so 0 gives 1970-01-01T00:00:00Z. gmtime_r fills a local struct, where
// gmtime would share one buffer between the worker threads.
std::string IsoTime(int64_t seconds) {
    std::time_t time = seconds;
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// What a handler sees of a request that passed the common checks.
struct Call {
    // The references lead to objects that Handle holds for the length of the call, so a Call must
    // not be kept after the handler returns.
    const Fields& in;
    std::string appKey;
    std::optional<MakerUser> user; // set when the request named a user id
    int64_t now = 0;
    MakerStore& store;
    const MakerConfig& config;
};

MakerAnswer Time(Call& call) {
    return Envelope(ReqCode::Success, QiriSDK::ReqTime{std::to_string(call.now)});
}

// The uniqueId is optional here; when it is absent the store gets an empty text.
MakerAnswer Register(Call& call) {
    MakerUser user = call.store.Register(call.appKey, call.in.Text("uniqueId"), call.now);
    return Envelope(ReqCode::Success, QiriSDK::ReqRegister{user.userId});
}

// The endpoint does not demand a user id, so the user comes either from the id that Handle has
// already looked up or from the uniqueId, searched within the same app.
MakerAnswer Login(Call& call) {
    const Fields& in = call.in;
    if (!call.user && in.Has("uniqueId") && !in.Text("uniqueId").empty()) {
        call.user = call.store.FindByUniqueId(call.appKey, in.Text("uniqueId"));
    }
    // A uniqueId that was sent but matched no one means not logged in. With neither a user nor a
    // uniqueId the request itself is incomplete.
    if (!call.user) return Envelope(in.Has("uniqueId") ? ReqCode::NotLoggedIn : ReqCode::ParameterError);
    call.store.TouchLogin(call.user->userId, call.now);
    const MakerUser& user = *call.user;
    QiriSDK::ReqLogin login;
    login.userId = user.userId;
    login.inBlackList = user.inBlackList;
    login.isBlock = user.isBlock;
    login.isWarn = user.isWarn;
    login.hasFilledInviteCode = !user.fromInviteCode.empty();
    login.isCloseGlobalDraw = user.isCloseGlobalDraw;
    // Read from the store at each login, so a version forced by the administrator takes effect
    // without a restart. A setting that was never stored goes out as an empty text.
    login.forceVersion = call.store.Setting(kForceVersionSetting).value_or("");
    login.updateUrl = call.store.Setting(kUpdateUrlSetting).value_or("");
    return Envelope(ReqCode::Success, login);
}

// Turns the request into one signed change and leaves the limits, the balance and the request id
// to the store. The day passed on is the number of the UTC day: 1700000000 / 86400 gives 19675.
MakerAnswer ChangeData(Call& call) {
    const Fields& in = call.in;
    auto amount = ParseAmount(in.Text("value"));
    std::string type = in.Text("type");
    std::string dataKey = in.Text("dataKey");
    if (!amount || (type != "increase" && type != "decrease") || dataKey.empty()) {
        return Envelope(ReqCode::ParameterError);
    }
    std::string source = in.Text("source");
    DailyLimits limits = call.config.DailyLimitsOf(dataKey, source);
    // Limits are configured in whole units while balances are kept in thousandths. A negative
    // limit is passed on as plain -1 and is not scaled.
    auto scaled = [](int64_t limit) { return limit < 0 ? -1 : limit * kBalanceScale; };
    // ParseAmount refuses negative values, so the sign depends on the type alone.
    int64_t delta = type == "increase" ? *amount : -*amount;
    // A resend carries the request id of the first send, so that a change is applied once.
    return Envelope(call.store.ChangeBalance(call.user->userId, dataKey, delta, source, call.now / 86400,
                                             {scaled(limits.source), scaled(limits.total)},
                                             in.Text("requestId"), call.now));
}

MakerAnswer QueryData(Call& call) {
    return Envelope(ReqCode::Success,
                    QiriSDK::ReqQuery{Units(call.store.Balance(call.user->userId, call.in.Text("dataKey")))});
}

// Both rewards are configured in whole units and scaled here, because the store counts in
// thousandths.
MakerAnswer Invite(Call& call) {
    const MakerConfig& config = call.config;
    return Envelope(call.store.Redeem(call.user->userId, call.in.Text("fromInviteCode"), config.inviteDataKey,
                                      config.inviteRewardAmount * kBalanceScale,
                                      config.fillInviteRewardAmount * kBalanceScale));
}

// The price and the balance it is taken from come from the configured product; the client only
// names the product's id.
MakerAnswer Withdraw(Call& call) {
    const Fields& in = call.in;
    auto productId = ParseInteger(in.Text("productId"));
    auto countryId = ParseInteger(in.Text("countryId"));
    if (!productId || !countryId) return Envelope(ReqCode::ParameterError);
    const json* product = call.config.FindProduct(*productId);
    if (!product) return Envelope(ReqCode::ProductNotFound);
    int64_t cost = product->value("cost", int64_t{0});
    // A product without a data key of its own is paid from the balance that invitation rewards go
    // to.
    std::string dataKey = product->value("dataKey", call.config.inviteDataKey);
    return Envelope(call.store.Withdraw(call.user->userId, dataKey, cost * kBalanceScale, *productId,
                                        *countryId, in.Text("phone"), in.Text("email"), call.now));
}

// The country, product, advert and promotion lists go out as the administrator configured
// them (members the client does not read included).
MakerAnswer Countries(Call& call) {
    const json& countries = call.config.countries;
    return Envelope(ReqCode::Success, {{"list", countries}, {"total", countries.size()}});
}

// Applies the same fallback as Withdraw, so a product is listed under the data key it will be
// charged to.
MakerAnswer Products(Call& call) {
    json list = json::array();
    for (const json& product : call.config.products) {
        if (product.value("dataKey", call.config.inviteDataKey) == call.in.Text("dataKey")) {
            list.push_back(product);
        }
    }
    return Envelope(ReqCode::Success, {{"list", list}, {"total", list.size()}});
}

// Reads call.user without a check, which holds because the endpoint table marks this path as
// needing a user.
MakerAnswer UserInfo(Call& call) {
    const MakerUser& user = *call.user;
    const MakerConfig& config = call.config;
    QiriSDK::ReqUserInfo info;
    info.id = static_cast<int>(user.number);
    info.appId = 1;
    info.inviteCode = user.inviteCode;
    info.fromInviteCode = user.fromInviteCode;
    info.lastLoginAt = IsoTime(user.lastLoginAt);
    info.createdAt = IsoTime(user.createdAt);
    info.updatedAt = IsoTime(user.lastLoginAt);
    info.appName = config.appName;
    info.inviteAmount = static_cast<int>(user.inviteAmount);
    info.inviteReward = static_cast<int>(user.inviteReward);
    info.appDataParamId = 1;
    info.appDataParamName = config.inviteDataKey;
    info.dataKey = config.inviteDataKey;
    info.inviteUrl = config.inviteUrl;
    // Replaces the first "{code}" only, and 6 is the length of that placeholder. With the code
    // AB12, "referrer={code}" becomes "referrer=AB12". A link without the placeholder goes out
    // unchanged.
    if (auto at = info.inviteUrl.find("{code}"); at != std::string::npos) {
        info.inviteUrl.replace(at, 6, user.inviteCode);
    }
    info.inviteRewardAmount = static_cast<int>(config.inviteRewardAmount);
    info.fillInviteRewardAmount = static_cast<int>(config.fillInviteRewardAmount);
    return Envelope(ReqCode::Success, info);
}

MakerAnswer SwitchAds(Call& call) {
    return Envelope(ReqCode::Success, call.config.ads);
}

MakerAnswer MutualPush(Call& call) {
    json list = json::array();
    for (const json& position : call.config.mutualPush) {
        // An entry without a position reads as an empty text, so the lookup does not throw on it.
        if (position.value("position", "") == call.in.Text("position")) list.push_back(position);
    }
    return Envelope(ReqCode::Success, {{"list", list}});
}

// The user is optional here; without one the report is stored under an empty user id.
MakerAnswer MutualPushCount(Call& call) {
    auto id = ParseInteger(call.in.Text("mp_id"));
    auto num = ParseInteger(call.in.Text("num"));
    std::string type = call.in.Text("type");
    // A single report may count from 1 to 1000 events, and the type has to be one of two words
    // because it is passed to the store as the kind of report.
    if (!id || !num || *num < 1 || *num > 1000 || (type != "show" && type != "click")) {
        return Envelope(ReqCode::ParameterError);
    }
    call.store.Report(type, call.user ? call.user->userId : "", std::to_string(*id), *num, call.now);
    return Envelope(ReqCode::Success);
}

MakerAnswer SourceChannelsCount(Call& call) {
    call.store.Report("source", call.user ? call.user->userId : "", call.in.Text("uniqueKey"), 1, call.now);
    return Envelope(ReqCode::Success);
}

// One row of the routing table. Handle enforces needsUser and required before it calls the
// handler, so a handler that dereferences call.user needs needsUser set in its row. The required
// names are checked for presence only; an empty value gets through and is left to the handler.
struct Endpoint {
    const char* method;
    const char* path;
    bool needsUser;
    std::vector<const char*> required;
    MakerAnswer (*handle)(Call&);
    // Set this for a handler that writes, or a repeated request would be carried out again. Login
    // also writes, but a repeat only stores a login time again.
    bool changesState; // a user's repeat of a successful request is answered from memory
};

// Built on the first call and kept until the program ends, so the pointers FindEndpoint returns
// stay valid.
const std::vector<Endpoint>& Endpoints() {
    static const std::vector<Endpoint> endpoints = {
        {"GET", "/api/extApi/time", false, {}, Time, false},
        {"POST", "/api/extApi/sign/register", false, {}, Register, true},
        {"POST", "/api/extApi/sign/user/login", false, {}, Login, false},
        {"POST",
         "/api/extApi/sign/user/data/change",
         true,
         {"dataKey", "value", "source", "type"},
         ChangeData,
         true},
        {"GET", "/api/extApi/sign/user/data/query", true, {"dataKey"}, QueryData, false},
        {"POST", "/api/extApi/h5/invite", true, {"fromInviteCode"}, Invite, true},
        {"POST",
         "/api/extApi/h5/withdraw",
         true,
         {"productId", "countryId", "phone", "email"},
         Withdraw,
         true},
        {"GET", "/api/extApi/h5/countries", false, {}, Countries, false},
        {"GET", "/api/extApi/h5/products", false, {"dataKey"}, Products, false},
        {"GET", "/api/extApi/h5/userInfo", true, {}, UserInfo, false},
        {"POST", "/api/extApi/new/switchAds", false, {}, SwitchAds, false},
        {"POST", "/api/extApi/new/mutualPush", false, {"position"}, MutualPush, false},
        {"POST", "/api/extApi/new/mutualPushCount", false, {"mp_id", "type", "num"}, MutualPushCount, true},
        {"POST", "/api/extApi/new/sourceChannelsCount", false, {"uniqueKey"}, SourceChannelsCount, true},
    };
    return endpoints;
}

// Method and path have to match exactly, including upper and lower case and a trailing slash.
const Endpoint* FindEndpoint(std::string_view method, std::string_view path) {
    for (const Endpoint& endpoint : Endpoints()) {
        if (method == endpoint.method && path == endpoint.path) return &endpoint;
    }
    return nullptr;
}

} // namespace

// The limiters and the replay memory take their sizes from settings_ and not from the parameter,
// which has been moved from by then. settings_ therefore has to be initialised before them.
MakerService::MakerService(MakerStore& store, MakerSettings settings)
    : store_(store), settings_(std::move(settings)),
      userLimiter_(settings_.requestsPerSecond, settings_.requestBurst),
      addressLimiter_(settings_.anonymousPerSecond, settings_.anonymousBurst),
      accepted_(settings_.replayMemoryEntries) {
    // With a Redis URL the shared memory takes the place of accepted_ for every repeat check in
    // Handle.
    if (!settings_.redisUrl.empty())
        sharedAccepted_ =
            std::make_unique<RedisReplayMemory>(std::make_shared<server::RedisConnection>(settings_.redisUrl),
                                                settings_.redisPrefix + ":maker-replays");
    // Loads the configuration before the first request. A stored text that does not parse makes
    // the constructor throw.
    ReloadConfig();
}

MakerService::~MakerService() = default;

int64_t MakerService::Now() const {
    // A clock given in the settings replaces the system clock.
    if (settings_.now) return settings_.now();
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Reads and parses before taking the lock, so other requests are not held up meanwhile. If parsing
// throws, the configuration in use stays as it was. With nothing stored, the defaults apply.
void MakerService::ReloadConfig() {
    MakerConfig config;
    if (auto text = store_.Setting(kConfigSetting)) config = ParseMakerConfig(*text);
    std::lock_guard lock(configMutex_);
    // Adds a generated position only when the list has none of that name yet, so an entry made by
    // the administrator wins over a generated one.
    for (const json& generated : generatedPositions_) {
        bool named =
            std::any_of(config.mutualPush.begin(), config.mutualPush.end(), [&](const json& position) {
                return position.value("position", "") == generated.value("position", "");
            });
        if (!named) config.mutualPush.push_back(generated);
    }
    config_ = std::move(config);
    configLoaded_ = std::chrono::steady_clock::now();
}

// The inner block releases the mutex before ReloadConfig takes it again; holding it across the
// call would block this thread on itself.
void MakerService::SetGeneratedPositions(json positions) {
    {
        std::lock_guard lock(configMutex_);
        generatedPositions_ = std::move(positions);
    }
    ReloadConfig();
}

// Lets a running server pick up a configuration that another process has stored, about 10 seconds
// later at most once requests arrive. Several threads may find it old at the same moment and each
// reload it, which only repeats the work.
void MakerService::ReloadConfigWhenOld() {
    {
        std::lock_guard lock(configMutex_);
        if (std::chrono::steady_clock::now() - configLoaded_ < std::chrono::seconds(10)) return;
    }
    ReloadConfig();
}

// Returns a copy, so the caller can go on reading it while another thread puts in a new one.
MakerConfig MakerService::config() const {
    std::lock_guard lock(configMutex_);
    return config_;
}

MakerAnswer MakerService::Handle(std::string_view method, std::string_view path, std::string_view query,
                                 std::string_view body, std::string_view client) {
    const Endpoint* endpoint = FindEndpoint(method, path);
    // The only answer without a JSON envelope.
    if (!endpoint) return {404, "not found"};
    try {
        auto fields = method == "GET" ? ParseQueryFields(query) : ParseJsonFields(body);
        if (!fields) return Envelope(ReqCode::ParameterError);
        const Fields& in = *fields;
        // Checks presence only, so that the steps below can read these four; their values are
        // judged one by one afterwards.
        for (const char* common : {"timestamp", "appKey", "version", "sign"}) {
            if (!in.Has(common)) return Envelope(ReqCode::ParameterError);
        }
        std::string appKey = in.Text("appKey");
        // Each app key leads to the secret its requests are signed with.
        auto app = settings_.apps.find(appKey);
        if (app == settings_.apps.end()) return Envelope(ReqCode::NoPermission);

        Params signedParams;
        for (const auto& [key, field] : in.entries)
            signedParams.emplace_back(key, field.text);
        std::string expected = Sign(signedParams, app->second);
        std::string sign = in.Text("sign");
        // The lengths are compared first because CRYPTO_memcmp reads the same number of bytes from
        // both sides. Its running time does not depend on where the texts first differ.
        if (sign.size() != expected.size() ||
            CRYPTO_memcmp(sign.data(), expected.data(), expected.size()) != 0) {
            return Envelope(ReqCode::SignError);
        }
        auto timestamp = ParseInteger(in.Text("timestamp"));
        if (!timestamp) return Envelope(ReqCode::ParameterError);
        // Read once, so the time check, the handler and the replay memory all work with the same
        // moment.
        int64_t now = Now();
        // The clock endpoint is how a device with a wrong clock learns the right time.
        if (path != "/api/extApi/time" && std::llabs(*timestamp - now) > settings_.maxClockSkewSeconds) {
            return Envelope(ReqCode::RequestTimedOut);
        }
        std::string userId = in.Text("userId");
        // Comes after the signature check, so a request with a wrong signature uses up nobody's
        // allowance. Requests with a user id are counted per user, the others per app and client
        // address.
        bool allowed = userId.empty() ? addressLimiter_.Allow(appKey + "@" + std::string(client))
                                      : userLimiter_.Allow(userId);
        if (!allowed) return Envelope(ReqCode::RequestTooFast);
        for (const char* name : endpoint->required) {
            if (!in.Has(name)) return Envelope(ReqCode::ParameterError);
        }
        std::optional<MakerUser> user;
        if (!userId.empty()) {
            user = store_.FindUser(userId);
            // A user of another app gets the same answer as an id that does not exist.
            if (!user || user->appKey != appKey) return Envelope(ReqCode::NotLoggedIn);
        }
        if (endpoint->needsUser && !user) return Envelope(ReqCode::NotLoggedIn);
        ReloadConfigWhenOld();
        // Taken once per request, so a reload on another thread cannot change the rewards or
        // products while the handler runs.
        MakerConfig config = this->config();
        // appKey and user are moved into the call, so the code below has to read them from there.
        Call call{in, std::move(appKey), std::move(user), now, store_, config};
        // A signed request can be sent again byte for byte while its timestamp is in the window:
        // a repeat of a user's POST gets the first answer and changes nothing. Requests without
        // a user id are left out: two devices registering in the same second send the same bytes.
        if (!endpoint->changesState || !call.user) return endpoint->handle(call);
        // Catches here, inside the replay memory's call, so that Once receives an answer and not
        // an exception. ServerError is not a success, so it is not kept and a retry is carried out
        // afresh.
        auto carryOut = [&] {
            try {
                return endpoint->handle(call);
            } catch (const std::exception& error) {
                server::LogEvent("error", "maker_request_failed",
                                 {{"path", std::string(path)}, {"error", error.what()}});
                return Envelope(ReqCode::ServerError);
            }
        };
        // A refusal changed nothing: the same request is judged afresh (the balance may have grown).
        auto keep = [](const MakerAnswer& answer) { return answer.code == ReqCode::Success; };
        // The signature stands for the content of the request, and the app key keeps the entries
        // of different apps apart.
        std::string key = call.appKey + ":" + sign;
        // The last second at which the time check still lets this request through. With a
        // timestamp of 1000 and a skew of 300 the entry is needed until 1300; from 1301 on a
        // repeat is refused as timed out before it gets here.
        int64_t expiresAt = *timestamp + settings_.maxClockSkewSeconds;
        std::optional<MakerAnswer> answer = sharedAccepted_
                                                ? sharedAccepted_->Once(key, expiresAt, now, carryOut, keep)
                                                : accepted_.Once(key, expiresAt, now, carryOut, keep);
        // When the memory gives no answer, the client is told to try again later, and it can do so
        // with the same request.
        return answer ? *answer : Envelope(ReqCode::RequestTooFast);
    } catch (const std::exception& error) {
        // Covers what runs outside carryOut: reading the fields, the user lookup, the
        // configuration reload and the handlers that are called directly.
        server::LogEvent("error", "maker_request_failed",
                         {{"path", std::string(path)}, {"error", error.what()}});
        return Envelope(ReqCode::ServerError);
    }
}

} // namespace dc::maker
