#include "server/maker/MakerService.h"

#include "server/common/Log.h"
#include "wire/maker/RequestSigning.h"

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

MakerAnswer Envelope(ReqCode code, json data = json::object()) {
    std::string message = MessageOf(code);
    json body = {
        {"code", static_cast<int>(code)}, {"msg", message}, {"msgEn", message}, {"data", std::move(data)}};
    return {200, body.dump()};
}

std::optional<int64_t> ParseInteger(std::string_view text) {
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// A non-negative amount in thousandths, from a number as the client wrote it.
std::optional<int64_t> ParseAmount(std::string_view text) {
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    if (!std::isfinite(value) || value < 0 || value > 1e12) return std::nullopt;
    return std::llround(value * kBalanceScale);
}

float Units(int64_t thousandths) {
    return static_cast<float>(thousandths) / kBalanceScale;
}

std::string IsoTime(int64_t seconds) {
    std::time_t time = seconds;
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

struct Endpoint {
    const char* method;
    const char* path;
    bool needsUser;
    std::vector<const char*> required;
};

const std::vector<Endpoint>& Endpoints() {
    static const std::vector<Endpoint> endpoints = {
        {"GET", "/api/extApi/time", false, {}},
        {"POST", "/api/extApi/sign/register", false, {}},
        {"POST", "/api/extApi/sign/user/login", false, {}},
        {"POST", "/api/extApi/sign/user/data/change", true, {"dataKey", "value", "source", "type"}},
        {"GET", "/api/extApi/sign/user/data/query", true, {"dataKey"}},
        {"POST", "/api/extApi/h5/invite", true, {"fromInviteCode"}},
        {"POST", "/api/extApi/h5/withdraw", true, {"productId", "countryId", "phone", "email"}},
        {"GET", "/api/extApi/h5/countries", false, {}},
        {"GET", "/api/extApi/h5/products", false, {"dataKey"}},
        {"GET", "/api/extApi/h5/userInfo", true, {}},
        {"POST", "/api/extApi/new/switchAds", false, {}},
        {"POST", "/api/extApi/new/mutualPush", false, {"position"}},
        {"POST", "/api/extApi/new/mutualPushCount", false, {"mp_id", "type", "num"}},
        {"POST", "/api/extApi/new/sourceChannelsCount", false, {"uniqueKey"}},
    };
    return endpoints;
}

const Endpoint* FindEndpoint(std::string_view method, std::string_view path) {
    for (const Endpoint& endpoint : Endpoints()) {
        if (method == endpoint.method && path == endpoint.path) return &endpoint;
    }
    return nullptr;
}

} // namespace

struct MakerService::Call {
    const Endpoint& endpoint;
    Fields fields;
    std::string appKey;
    std::optional<MakerUser> user;
    int64_t now = 0;
};

MakerService::MakerService(MakerStore& store, MakerSettings settings)
    : store_(store), settings_(std::move(settings)),
      userLimiter_(settings_.requestsPerSecond, settings_.requestBurst),
      addressLimiter_(settings_.anonymousPerSecond, settings_.anonymousBurst) {
    ReloadConfig();
}

int64_t MakerService::Now() const {
    if (settings_.now) return settings_.now();
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void MakerService::ReloadConfig() {
    MakerConfig config;
    if (auto text = store_.Setting(kConfigSetting)) config = ParseMakerConfig(*text);
    std::lock_guard lock(configMutex_);
    config_ = std::move(config);
    configLoaded_ = std::chrono::steady_clock::now();
}

void MakerService::ReloadConfigWhenOld() {
    {
        std::lock_guard lock(configMutex_);
        if (std::chrono::steady_clock::now() - configLoaded_ < std::chrono::seconds(10)) return;
    }
    ReloadConfig();
}

MakerConfig MakerService::config() const {
    std::lock_guard lock(configMutex_);
    return config_;
}

MakerAnswer MakerService::Handle(std::string_view method, std::string_view path, std::string_view query,
                                 std::string_view body, std::string_view client) {
    const Endpoint* endpoint = FindEndpoint(method, path);
    if (!endpoint) return {404, "not found"};
    try {
        auto fields = method == "GET" ? ParseQueryFields(query) : ParseJsonFields(body);
        if (!fields) return Envelope(ReqCode::ParameterError);
        Call call{*endpoint, std::move(*fields), {}, {}, Now()};
        for (const char* common : {"timestamp", "appKey", "version", "sign"}) {
            if (!call.fields.Has(common)) return Envelope(ReqCode::ParameterError);
        }
        call.appKey = call.fields.Text("appKey");
        auto app = settings_.apps.find(call.appKey);
        if (app == settings_.apps.end()) return Envelope(ReqCode::NoPermission);

        Params signedParams;
        for (const auto& [key, field] : call.fields.entries)
            signedParams.emplace_back(key, field.text);
        std::string expected = Sign(signedParams, app->second);
        std::string sign = call.fields.Text("sign");
        if (sign.size() != expected.size() ||
            CRYPTO_memcmp(sign.data(), expected.data(), expected.size()) != 0) {
            return Envelope(ReqCode::SignError);
        }
        auto timestamp = ParseInteger(call.fields.Text("timestamp"));
        if (!timestamp) return Envelope(ReqCode::ParameterError);
        // The clock endpoint is how a device with a wrong clock learns the right time.
        if (path != "/api/extApi/time" && std::llabs(*timestamp - call.now) > settings_.maxClockSkewSeconds) {
            return Envelope(ReqCode::RequestTimedOut);
        }
        std::string userId = call.fields.Text("userId");
        bool allowed = userId.empty() ? addressLimiter_.Allow(call.appKey + "@" + std::string(client))
                                      : userLimiter_.Allow(userId);
        if (!allowed) return Envelope(ReqCode::RequestTooFast);
        for (const char* name : endpoint->required) {
            if (!call.fields.Has(name)) return Envelope(ReqCode::ParameterError);
        }
        if (!userId.empty()) {
            call.user = store_.FindUser(userId);
            if (!call.user || call.user->appKey != call.appKey) return Envelope(ReqCode::NotLoggedIn);
        }
        if (endpoint->needsUser && !call.user) return Envelope(ReqCode::NotLoggedIn);
        return Dispatch(call);
    } catch (const std::exception& error) {
        server::LogEvent("error", "maker_request_failed",
                         {{"path", std::string(path)}, {"error", error.what()}});
        return Envelope(ReqCode::ServerError);
    }
}

MakerAnswer MakerService::Dispatch(Call& call) {
    const std::string path = call.endpoint.path;
    const Fields& in = call.fields;
    ReloadConfigWhenOld();
    MakerConfig config = this->config();

    if (path == "/api/extApi/time") {
        return Envelope(ReqCode::Success, {{"timestamp", std::to_string(call.now)}});
    }
    if (path == "/api/extApi/sign/register") {
        MakerUser user = store_.Register(call.appKey, in.Text("uniqueId"), call.now);
        return Envelope(ReqCode::Success, {{"userId", user.userId}});
    }
    if (path == "/api/extApi/sign/user/login") {
        if (!call.user && in.Has("uniqueId") && !in.Text("uniqueId").empty()) {
            call.user = store_.FindByUniqueId(call.appKey, in.Text("uniqueId"));
        }
        if (!call.user) {
            return Envelope(in.Has("uniqueId") ? ReqCode::NotLoggedIn : ReqCode::ParameterError);
        }
        store_.TouchLogin(call.user->userId, call.now);
        const MakerUser& user = *call.user;
        return Envelope(ReqCode::Success,
                        {{"userId", user.userId},
                         {"inBlackList", user.inBlackList},
                         {"isBlock", user.isBlock},
                         {"isWarn", user.isWarn},
                         {"hasFilledInviteCode", !user.fromInviteCode.empty()},
                         {"isCloseGlobalDraw", user.isCloseGlobalDraw},
                         {"forceVersion", store_.Setting(kForceVersionSetting).value_or("")},
                         {"updateUrl", store_.Setting(kUpdateUrlSetting).value_or("")}});
    }
    if (path == "/api/extApi/sign/user/data/change") {
        auto amount = ParseAmount(in.Text("value"));
        std::string type = in.Text("type");
        std::string dataKey = in.Text("dataKey");
        if (!amount || (type != "increase" && type != "decrease") || dataKey.empty()) {
            return Envelope(ReqCode::ParameterError);
        }
        std::string source = in.Text("source");
        int64_t limit = config.DailyLimit(dataKey, source);
        int64_t delta = type == "increase" ? *amount : -*amount;
        return Envelope(store_.ChangeBalance(call.user->userId, dataKey, delta, source, call.now / 86400,
                                             limit < 0 ? -1 : limit * kBalanceScale));
    }
    if (path == "/api/extApi/sign/user/data/query") {
        return Envelope(ReqCode::Success,
                        {{"value", Units(store_.Balance(call.user->userId, in.Text("dataKey")))}});
    }
    if (path == "/api/extApi/h5/invite") {
        return Envelope(store_.Redeem(call.user->userId, in.Text("fromInviteCode"), config.inviteDataKey,
                                      config.inviteRewardAmount * kBalanceScale,
                                      config.fillInviteRewardAmount * kBalanceScale));
    }
    if (path == "/api/extApi/h5/withdraw") {
        auto productId = ParseInteger(in.Text("productId"));
        auto countryId = ParseInteger(in.Text("countryId"));
        if (!productId || !countryId) return Envelope(ReqCode::ParameterError);
        const json* product = config.FindProduct(*productId);
        if (!product) return Envelope(ReqCode::ProductNotFound);
        int64_t cost = product->value("cost", int64_t{0});
        std::string dataKey = product->value("dataKey", config.inviteDataKey);
        return Envelope(store_.Withdraw(call.user->userId, dataKey, cost * kBalanceScale, *productId,
                                        *countryId, in.Text("phone"), in.Text("email"), call.now));
    }
    if (path == "/api/extApi/h5/countries") {
        return Envelope(ReqCode::Success, {{"list", config.countries}, {"total", config.countries.size()}});
    }
    if (path == "/api/extApi/h5/products") {
        json list = json::array();
        for (const json& product : config.products) {
            if (product.value("dataKey", config.inviteDataKey) == in.Text("dataKey")) {
                list.push_back(product);
            }
        }
        return Envelope(ReqCode::Success, {{"list", list}, {"total", list.size()}});
    }
    if (path == "/api/extApi/h5/userInfo") {
        const MakerUser& user = *call.user;
        std::string inviteUrl = config.inviteUrl;
        if (auto at = inviteUrl.find("{code}"); at != std::string::npos) {
            inviteUrl.replace(at, 6, user.inviteCode);
        }
        return Envelope(ReqCode::Success, {{"id", user.number},
                                           {"appId", 1},
                                           {"inviteCode", user.inviteCode},
                                           {"fromInviteCode", user.fromInviteCode},
                                           {"lastLoginAt", IsoTime(user.lastLoginAt)},
                                           {"createdAt", IsoTime(user.createdAt)},
                                           {"updatedAt", IsoTime(user.lastLoginAt)},
                                           {"inviterFakeAmount", 0},
                                           {"invitedFakeAmount", 0},
                                           {"appName", config.appName},
                                           {"inviteAmount", user.inviteAmount},
                                           {"inviteReward", user.inviteReward},
                                           {"appDataParamId", 1},
                                           {"appDataParamImg", ""},
                                           {"appDataParamName", config.inviteDataKey},
                                           {"dataKey", config.inviteDataKey},
                                           {"inviteUrl", inviteUrl},
                                           {"inviteRewardAmount", config.inviteRewardAmount},
                                           {"fillInviteRewardAmount", config.fillInviteRewardAmount}});
    }
    if (path == "/api/extApi/new/switchAds") {
        return Envelope(ReqCode::Success, config.ads);
    }
    if (path == "/api/extApi/new/mutualPush") {
        json list = json::array();
        for (const json& position : config.mutualPush) {
            if (position.value("position", "") == in.Text("position")) list.push_back(position);
        }
        return Envelope(ReqCode::Success, {{"list", list}});
    }
    if (path == "/api/extApi/new/mutualPushCount") {
        auto id = ParseInteger(in.Text("mp_id"));
        auto num = ParseInteger(in.Text("num"));
        std::string type = in.Text("type");
        if (!id || !num || *num < 1 || *num > 1000 || (type != "show" && type != "click")) {
            return Envelope(ReqCode::ParameterError);
        }
        store_.Report(type, call.user ? call.user->userId : "", std::to_string(*id), *num, call.now);
        return Envelope(ReqCode::Success);
    }
    if (path == "/api/extApi/new/sourceChannelsCount") {
        store_.Report("source", call.user ? call.user->userId : "", in.Text("uniqueKey"), 1, call.now);
        return Envelope(ReqCode::Success);
    }
    return {404, "not found"};
}

} // namespace dc::maker
