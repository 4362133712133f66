/*
 * Signs the player in and carries the calls of a signed HTTP API. A call has BuildRequestData add
 * the common fields and the signature to its parameters, and RequestText sends the resulting text
 * through HttpHelper. Signing in runs time sync, registration and login strictly in turn; the
 * timediff and UserId they leave behind go into later requests. appKey and appSecret must be set
 * before a request is built, since both shape its signature. Images take a separate, unsigned path
 * through GetTexture2D into SpriteCache.
 */
#include "sdk/Qiri.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/Sprite.h"
#include "sdk/HttpHelper.h"
#include "sdk/QiriToast.h"
#include "sdk/ShareService.h"

#include <chrono>
#include <cmath>
#include <stdexcept>

namespace dc::QiriSDK {

namespace {

// The world's client; set when a client object wakes, so one placed in a scene is found.
struct QiriSlot {
    Qiri* instance = nullptr;
};

constexpr const char* kUserIdPref = "dy_userid";

using maker::Params;

Params One(const char* key, maker::ParamValue value) {
    return {{key, std::move(value)}};
}

} // namespace

// State shared between the routine that signs in and the callers waiting for it; finished turns
// true once and is not reset, as a new attempt gets a new object.
struct Qiri::LoginRun {
    bool finished = false;
};

// Awake fills the slot, not this method, so the return relies on Awake having run by the time
// AddComponent returns.
Qiri& Qiri::Instance() {
    QiriSlot& slot = World::current()->singleton<QiriSlot>();
    if (!slot.instance) GameObject::Create("QiriSDK").AddComponent<Qiri>();
    return *slot.instance;
}

// The first client to wake stays the one Instance returns; a later one leaves the slot alone.
void Qiri::Awake() {
    QiriSlot& slot = world().singleton<QiriSlot>();
    if (!slot.instance) slot.instance = this;
    gameObject().DontDestroyOnLoad();
}

void Qiri::OnDestroy() {
    QiriSlot& slot = world().singleton<QiriSlot>();
    if (slot.instance == this) slot.instance = nullptr;
}

void Qiri::Start() {
    StartCoroutine(AutoLogin());
}

Routine Qiri::AutoLogin() {
    // autoLogin is read one frame later, so code running in between can still switch it off or
    // call Init before the first request is signed.
    co_await NextFrame();
    if (!autoLogin) co_return;
    Routine login = WaitForLogin(5);
    co_await login;
}

void Qiri::Init(std::string key, std::string secret) {
    appKey = std::move(key);
    appSecret = std::move(secret);
}

int64_t Qiri::GetTimestamp() {
    std::chrono::duration<double> now = std::chrono::system_clock::now().time_since_epoch();
    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    return static_cast<int64_t>(std::nearbyint(now.count()));
}

// Builds the text of one request: JSON for a POST body, form text for a GET query. The timestamp
// is the local clock plus timediff: with a local 940 and a timediff of 60 it sends 1000. A
// parameter repeating a name already present, such as "appKey", throws std::invalid_argument
// instead of sending two values under one name.
std::string Qiri::BuildRequestData(const Params* data, bool json) {
    Params params = {{"timestamp", std::to_string(GetTimestamp() + timediff)},
                     {"appKey", appKey},
                     {"version", world().application().version}};
    // Absent until registration or login has supplied an id; the field is then left out rather
    // than sent empty.
    if (UserId) params.emplace_back("userId", *UserId);
    if (data) {
        for (const auto& entry : *data) {
            if (maker::Find(params, entry.first)) {
                throw std::invalid_argument("request parameter \"" + entry.first + "\" given twice");
            }
            params.push_back(entry);
        }
    }
    // Added last: the signature covers the entries above and cannot include itself. A parameter
    // added after this line would go out unsigned.
    params.emplace_back("sign", GetSign(params));
    return json ? maker::ToJson(params) : maker::ToForm(params);
}

// Hashes the signing text with appSecret appended. The debug line logs the text before the secret
// is joined to it, so keep that order.
std::string Qiri::GetSign(const Params& params) {
    std::string text = maker::SigningText(params);
    if (debug) Debug::Log("签名" + text);
    return maker::Sha1Hex(text + appSecret);
}

void Qiri::RequestText(bool post, const std::string& path, const std::string& param,
                       std::function<void(std::optional<std::string>)> onBody) {
    const char* kind = post ? "Post" : "Get";
    if (debug) {
        Debug::Log(std::string(kind) + "请求接口:" + path + ", 参数:" + (param.empty() ? "Null" : param));
    }
    auto done = [this, kind, path, post, onBody = std::move(onBody)](std::optional<std::string> body) {
        // RequestPost hands on the body of an HTTP error status, so an error without a body
        // arrives here as empty text. It is turned into no answer; a GET body is passed on even
        // when empty.
        if (post && body && body->empty()) body.reset();
        if (body && debug) Debug::Log(std::string(kind) + "请求接口:" + path + ", 结果:" + *body);
        onBody(std::move(body));
    };
    if (post) {
        StartCoroutine(HttpHelper::RequestPost(apiHost + path, param, std::move(done)));
    } else {
        // Escaped on the wire only where a URL could not carry the text (a space, say).
        StartCoroutine(
            HttpHelper::RequestGet(apiHost + path + "?" + maker::QueryForWire(param), std::move(done)));
    }
}

void Qiri::LogUnreadable(const std::string& path) {
    Debug::LogError("The answer of " + path + " is not a JSON object");
}

// Sets timediff to server time minus local time, so a server at 1000 and a local clock at 940 give
// 60. With no answer, an error code or an unreadable number, the previous difference stays. `done`
// runs in each of these cases, because LoginSequence waits for it.
void Qiri::SyncTime(std::function<void()> done) {
    requestGet<ReqTime>("/api/extApi/time", BuildRequestData(nullptr, false),
                        [this, done](std::optional<ReqContainer<ReqTime>> answer) {
                            if (answer && answer->code == ReqCode::Success) {
                                try {
                                    // std::stoll throws when the text has no leading number or the
                                    // number does not fit; the catch below keeps that from
                                    // escaping the callback.
                                    timediff = std::stoll(answer->data.timestamp) - GetTimestamp();
                                } catch (const std::exception&) {
                                    Debug::LogError("Bad server time: " + answer->data.timestamp);
                                }
                            }
                            if (done) done();
                        });
}

// Settles UserId before login. With an empty uniqueId and a stored id no request is sent, and
// `done` runs before this method returns. A non-empty uniqueId is always sent to the server, even
// if an id is stored. After a failure UserId keeps its value and `done` still runs, so a caller
// must not take `done` as proof of success.
void Qiri::TryRegister(const std::string& uniqueId, std::function<void()> done) {
    std::string stored = world().prefs().GetString(kUserIdPref, "");
    if (uniqueId.empty() && !stored.empty()) {
        UserId = stored;
        if (done) done();
        return;
    }
    Params extra;
    if (!uniqueId.empty()) extra = One("uniqueId", uniqueId);
    requestPost<ReqRegister>("/api/extApi/sign/register", BuildRequestData(&extra, true),
                             [this, done](std::optional<ReqContainer<ReqRegister>> answer) {
                                 if (answer && answer->code != ReqCode::Success) {
                                     Toast::Show(answer->msgEn, Toast::LENGTH_LONG);
                                 } else if (answer && !answer->data.userId.empty()) {
                                     // Saved at once, so that the next start finds the id and
                                     // skips the registration request.
                                     world().prefs().SetString(kUserIdPref, answer->data.userId);
                                     world().prefs().Save();
                                     UserId = answer->data.userId;
                                 }
                                 if (done) done();
                             });
}

// Takes over the account state from the answer. A refused or missing answer leaves the flags,
// isLogin included, as they were, and `done` runs either way.
void Qiri::Login(const std::string& uniqueId, std::function<void()> done) {
    Params extra;
    if (!uniqueId.empty()) extra = One("uniqueId", uniqueId);
    requestPost<ReqLogin>(
        "/api/extApi/sign/user/login", BuildRequestData(&extra, true),
        [this, done](std::optional<ReqContainer<ReqLogin>> answer) {
            if (answer && answer->code != ReqCode::Success) {
                Toast::Show(answer->msgEn, Toast::LENGTH_LONG);
            } else if (answer) {
                const ReqLogin& login = answer->data;
                // An answer without an id still counts as a login; the id from registration then
                // stays in use.
                if (!login.userId.empty()) {
                    world().prefs().SetString(kUserIdPref, login.userId);
                    world().prefs().Save();
                    UserId = login.userId;
                }
                isLogin = true;
                inBlackList = login.inBlackList;
                isWarn = login.isWarn;
                isBlock = login.isBlock;
                hasFilledInviteCode = login.hasFilledInviteCode;
                isCloseGlobalDraw = login.isCloseGlobalDraw;
                Application& application = world().application();
                // Compared as plain text, so any difference triggers the update: "1.2" does not
                // match "1.2.0". An empty forceVersion demands nothing.
                if (!login.forceVersion.empty() && login.forceVersion != application.version) {
                    Toast::Show("There is a new update now, please update!", Toast::LENGTH_LONG);
                    application.OpenURL(login.updateUrl);
                    application.Quit();
                }
            }
            if (done) done();
        });
}

// Joins a sign-in already under way instead of starting a second one, which would reset UserId in
// the middle of the first. If A starts a run and B calls before it ends, both resume after the
// same run; a call made after that starts a new one.
Routine Qiri::WaitForLogin(float) {
    if (loginRun_ && !loginRun_->finished) {
        // Holds its own reference, since loginRun_ may point to a newer run by the time this one
        // is checked.
        std::shared_ptr<LoginRun> running = loginRun_;
        // Awaitables are named, never temporaries of the co_await expression: g++ 12 destroys
        // such temporaries twice.
        Until runFinished([running] { return running->finished; });
        co_await runFinished;
        co_return;
    }
    auto run = std::make_shared<LoginRun>();
    loginRun_ = run;
    Routine sequence = LoginSequence(run);
    co_await sequence;
}

Routine Qiri::LoginSequence(std::shared_ptr<LoginRun> run) {
    // Marks the run finished however the routine ends, so that waiting runs never hang.
    struct Finish {
        std::shared_ptr<LoginRun> run;
        ~Finish() { run->finished = true; }
    } finish{run};
    // Shared rather than local, because a request's callback holds the flag too and may outlive
    // this routine.
    auto done = std::make_shared<bool>(false);
    // Clears the flag and returns the callback that sets it. The clearing happens while the call's
    // arguments are evaluated, before the request starts, so a step that finishes immediately, as
    // TryRegister does with a stored id, is not missed.
    auto step = [done] {
        *done = false;
        return [done] { *done = true; };
    };
    auto finished = [done] { return *done; };

    // An id from an earlier sign-in must not go into the requests below; TryRegister supplies it
    // again.
    UserId.reset();
    SyncTime(step());
    Until timeSynced(finished);
    co_await timeSynced;
    // Each step follows even if the one before failed, since `done` reports an end and not a
    // success.
    TryRegister("", step());
    Until registered(finished);
    co_await registered;
    Login("", step());
    Until loggedIn(finished);
    co_await loggedIn;
}

// Sends a change as a size and a direction: -5 becomes value 5 with type "decrease", and 5 becomes
// value 5 with "increase". Zero goes out as a "decrease" of 0.
void Qiri::SyncData(const std::string& key, float value, const std::string& source,
                    const std::string& requestId, Answer<ReqSync> callback) {
    Params extra = {{"dataKey", key},
                    {"value", std::fabs(value)},
                    {"source", source},
                    {"type", std::string(value > 0 ? "increase" : "decrease")},
                    {"requestId", requestId}};
    requestPost<ReqSync>("/api/extApi/sign/user/data/change", BuildRequestData(&extra, true),
                         std::move(callback));
}

void Qiri::QueryData(const std::string& key, Answer<ReqQuery> callback) {
    Params extra = One("dataKey", key);
    requestGet<ReqQuery>("/api/extApi/sign/user/data/query", BuildRequestData(&extra, false),
                         std::move(callback));
}

void Qiri::Invite(const std::string& fromInviteCode, Answer<ReqInvite> callback) {
    Params extra = One("fromInviteCode", fromInviteCode);
    requestPost<ReqInvite>("/api/extApi/h5/invite", BuildRequestData(&extra, true), std::move(callback));
}

void Qiri::Withdraw(int productId, int countryId, const std::string& phone, const std::string& email,
                    Answer<ReqWithdraw> callback) {
    Params extra = {{"productId", int32_t{productId}},
                    {"countryId", int32_t{countryId}},
                    {"phone", phone},
                    {"email", email}};
    requestPost<ReqWithdraw>("/api/extApi/h5/withdraw", BuildRequestData(&extra, true), std::move(callback));
}

void Qiri::GetCountries(Answer<ReqCountries> callback) {
    requestGet<ReqCountries>("/api/extApi/h5/countries", BuildRequestData(nullptr, false),
                             std::move(callback));
}

void Qiri::GetProducts(const std::string& dataKey, Answer<ReqProducts> callback) {
    Params extra = One("dataKey", dataKey);
    requestGet<ReqProducts>("/api/extApi/h5/products", BuildRequestData(&extra, false), std::move(callback));
}

void Qiri::GetUserInfo(Answer<ReqUserInfo> callback) {
    requestGet<ReqUserInfo>("/api/extApi/h5/userInfo", BuildRequestData(nullptr, false), std::move(callback));
}

void Qiri::GetAds(Answer<ReqAds> callback) {
    requestPost<ReqAds>("/api/extApi/new/switchAds", BuildRequestData(nullptr, true), std::move(callback));
}

// Asks the server until one answer for the position succeeds, then serves that answer from
// positionCache_. A cached answer reaches the callback before this method returns, so callers must
// be ready for both timings.
void Qiri::GetMutualPush(const std::string& position, Answer<ReqMutualPush> callback) {
    if (auto cached = positionCache_.find(position); cached != positionCache_.end()) {
        if (callback) callback(cached->second);
        return;
    }
    Params extra = One("position", position);
    requestPost<ReqMutualPush>("/api/extApi/new/mutualPush", BuildRequestData(&extra, true),
                               [this, position, callback](std::optional<ReqContainer<ReqMutualPush>> answer) {
                                   // Failures are not cached, so the next call asks again. The
                                   // copy must be stored before the answer is moved into the
                                   // callback below.
                                   if (answer && answer->code == ReqCode::Success)
                                       positionCache_[position] = *answer;
                                   if (callback) callback(std::move(answer));
                               });
}

void Qiri::GetMutualPushCount(int mp_id, const std::string& type, int num,
                              Answer<ReqMutualPushCount> callback) {
    Params extra = {{"mp_id", int32_t{mp_id}}, {"type", type}, {"num", int32_t{num}}};
    requestPost<ReqMutualPushCount>("/api/extApi/new/mutualPushCount", BuildRequestData(&extra, true),
                                    std::move(callback));
}

void Qiri::SetSourceChannel(const std::string& uniqueKey, Answer<ReqSourceChannel> callback) {
    Params extra = One("uniqueKey", uniqueKey);
    requestPost<ReqSourceChannel>("/api/extApi/new/sourceChannelsCount", BuildRequestData(&extra, true),
                                  std::move(callback));
}

void Qiri::AndroidShare(const std::string& title, const std::string& content) {
    if (world().application().platform == RuntimePlatform::Android) ShareText(title, content);
}

// Calls back immediately for a cached image and otherwise downloads it. An image still being
// downloaded is not in the cache yet, so a second call for it starts another download.
void Qiri::GetSpriteByCache(const std::string& url, std::function<void(std::shared_ptr<Sprite>)> callback) {
    if (auto cached = SpriteCache.find(url); cached != SpriteCache.end()) {
        if (callback) callback(cached->second);
        return;
    }
    GetSprite(url, std::move(callback));
}

// Downloads even if the address is cached and replaces the entry on success. A failed download or
// decoding gives the callback nullptr and leaves the cache untouched.
void Qiri::GetSprite(const std::string& url, std::function<void(std::shared_ptr<Sprite>)> callback) {
    StartCoroutine(GetTexture2D(url, [this, url, callback](std::optional<Texture2D> texture) {
        if (!texture) {
            if (callback) callback(nullptr);
            return;
        }
        std::shared_ptr<Sprite> sprite =
            Sprite::Create(url, texture->width, texture->height, std::move(texture->rgba));
        SpriteCache[url] = sprite;
        if (callback) callback(sprite);
    }));
}

Routine Qiri::GetTexture2D(std::string url, std::function<void(std::optional<Texture2D>)> callback) {
    std::optional<std::string> bytes;
    // The callback writes to `bytes` by reference, which works because both live in this routine.
    // `bytes` must stay declared before `download`, so that the download is destroyed first.
    Routine download =
        HttpHelper::RequestGet(url, [&bytes](std::optional<std::string> body) { bytes = std::move(body); });
    co_await download;
    std::optional<Texture2D> texture;
    if (bytes) {
        texture = DecodeTexture(*bytes);
        if (!texture) Debug::LogError("The image at " + url + " cannot be decoded");
    }
    // Reached on failure too, with an empty texture, so the caller hears of each routine that runs
    // to its end.
    if (callback) callback(std::move(texture));
}

} // namespace dc::QiriSDK
