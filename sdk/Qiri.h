#pragma once

// The client of the maker's server: common parameters, signature, clock correction, the
// generic GET/POST flow and every endpoint, the login sequence and the device helpers.

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "sdk/ReqContainer.h"
#include "sdk/Texture2D.h"
#include "wire/maker/RequestSigning.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace dc {
struct Sprite;
}

namespace dc::QiriSDK {

template <class T>
using Answer = std::function<void(std::optional<ReqContainer<T>>)>;

class Qiri : public Component {
public:
    static Qiri& Instance();

    bool debug = false;
    int64_t timediff = 0;
    std::string appKey;
    std::string appSecret;
    std::optional<std::string> UserId;
    bool inBlackList = false;
    bool isBlock = false;
    bool isWarn = false;
    bool hasFilledInviteCode = false;
    bool isCloseGlobalDraw = false;
    bool autoLogin = true;
    bool isLogin = false;
    std::string apiHost = "http://127.0.0.1:8090";
    std::map<std::string, ReqContainer<ReqMutualPush>> positionCache_;
    std::map<std::string, std::shared_ptr<Sprite>> SpriteCache;

    void Init(std::string key, std::string secret);
    // Device time in whole seconds since 1970 UTC (halves to the even neighbour).
    static int64_t GetTimestamp();
    // Corrects `timediff` from the server clock; `done` runs once the answer was handled.
    void SyncTime(std::function<void()> done = nullptr);
    // The common parameters, then `data` in its order, then "sign"; JSON or form text. A key of
    // `data` that is already present throws std::invalid_argument.
    std::string BuildRequestData(const maker::Params* data, bool json);
    std::string GetSign(const maker::Params& params);

    template <class T>
    void requestGet(const std::string& path, const std::string& getParam, Answer<T> action);
    template <class T>
    void requestPost(const std::string& path, const std::string& postParam, Answer<T> action);

    // Steps of the login sequence; `done` runs when the step has finished.
    void TryRegister(const std::string& uniqueId, std::function<void()> done = nullptr);
    void Login(const std::string& uniqueId, std::function<void()> done = nullptr);
    // Endpoints (answers on the main thread; none when there was no usable answer).
    // Changes the balance of `key` by `value`. `requestId` names this change and stays the same
    // when it is sent again: the server applies it once and answers a repeat as the first time.
    void SyncData(const std::string& key, float value, const std::string& source,
                  const std::string& requestId, Answer<ReqSync> callback);
    void QueryData(const std::string& key, Answer<ReqQuery> callback);
    void Invite(const std::string& fromInviteCode, Answer<ReqInvite> callback);
    void Withdraw(int productId, int countryId, const std::string& phone, const std::string& email,
                  Answer<ReqWithdraw> callback);
    void GetCountries(Answer<ReqCountries> callback);
    void GetProducts(const std::string& dataKey, Answer<ReqProducts> callback);
    void GetUserInfo(Answer<ReqUserInfo> callback);
    void GetAds(Answer<ReqAds> callback);
    // Answers from the cache at once (before returning) when the position was fetched before.
    void GetMutualPush(const std::string& position, Answer<ReqMutualPush> callback);
    void GetMutualPushCount(int mp_id, const std::string& type, int num,
                            Answer<ReqMutualPushCount> callback = nullptr);
    void SetSourceChannel(const std::string& uniqueKey, Answer<ReqSourceChannel> callback);

    // The login sequence: clock, registration unless "dy_userid" is stored, login. A run that
    // starts while another is going waits for that one and ends with its outcome.
    Routine WaitForLogin(float timeout);

    void AndroidShare(const std::string& title, const std::string& content);
    void GetSpriteByCache(const std::string& url, std::function<void(std::shared_ptr<Sprite>)> callback);
    void GetSprite(const std::string& url, std::function<void(std::shared_ptr<Sprite>)> callback);
    Routine GetTexture2D(std::string url, std::function<void(std::optional<Texture2D>)> callback);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    struct LoginRun;
    Routine LoginSequence(std::shared_ptr<LoginRun> run);
    Routine AutoLogin();
    // The request of requestGet/requestPost up to the body text (or none).
    void RequestText(bool post, const std::string& path, const std::string& param,
                     std::function<void(std::optional<std::string>)> onBody);
    void LogUnreadable(const std::string& path);
    template <class T>
    std::function<void(std::optional<std::string>)> ParseFor(const std::string& path, Answer<T> action);

    std::shared_ptr<LoginRun> loginRun_;
};

template <class T>
void Qiri::requestGet(const std::string& path, const std::string& getParam, Answer<T> action) {
    RequestText(false, path, getParam, ParseFor<T>(path, std::move(action)));
}

template <class T>
void Qiri::requestPost(const std::string& path, const std::string& postParam, Answer<T> action) {
    RequestText(true, path, postParam, ParseFor<T>(path, std::move(action)));
}

template <class T>
std::function<void(std::optional<std::string>)> Qiri::ParseFor(const std::string& path, Answer<T> action) {
    return [this, path, action = std::move(action)](std::optional<std::string> body) {
        std::optional<ReqContainer<T>> answer;
        if (body && !(answer = ParseReqContainer<T>(*body))) LogUnreadable(path);
        if (action) action(std::move(answer));
    };
}

} // namespace dc::QiriSDK
