/*
 * Checks the screens, toasts and small UI components by building their objects by hand and wiring
 * the fields they read. The plain tests each create their own headless device, while those on
 * ScreensTest log in first and talk to the maker's server on loopback. Ticks and advances move the
 * device on, so asynchronous results are waited for with TickUntil. Server state is prepared and
 * read back directly in the store, and a proxy can stand between client and server to lose one
 * answer.
 */
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/toast/SystemToast.h"
#include "sdk/DataUI.h"
#include "sdk/GemUI.h"
#include "sdk/Invite.h"
#include "sdk/QiriFixture.h"
#include "sdk/QiriToast.h"
#include "sdk/ShareButtons.h"
#include "sdk/Toast.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <mutex>
#include <thread>

namespace dc {
namespace {

using QiriSDK::Qiri;
using QiriSDK::QiriFixture;

Text& Label(const char* name, GameObject* parent = nullptr) {
    return GameObject::Create(name, parent).AddComponent<Text>();
}

TEST(GemUI, MoneyIsCutNotRounded) {
    SdkTestWorld device;
    GemUI& gems = GameObject::Create("Gems").AddComponent<GemUI>();
    gems.GemLabel = &Label("Gem");
    gems.MoneyLabel = &Label("Money");
    struct Case {
        int gems;
        // 1234 gives 1.233 and 1999 gives 1.998, a thousandth below the exact quotient, while 1500
        // and 1 come out exact. A change to the arithmetic in GemUI shows up in the first two.
        const char* money;
    } cases[] = {{1500, "$ 1.5"}, {1, "$ 0.001"}, {0, "$ 0"}, {1234, "$ 1.233"}, {1999, "$ 1.998"}};
    for (const Case& c : cases) {
        gems.SetGem(c.gems);
        EXPECT_EQ(gems.MoneyLabel->text, c.money) << c.gems;
        EXPECT_EQ(gems.GemLabel->text, std::to_string(c.gems));
    }
    // With Gem at 0 GetMoney hands the amount back unchanged, 7 for 7, and leaves a line in the
    // log.
    gems.Gem = 0;
    EXPECT_EQ(gems.GetMoney(7), 7.0f);
    EXPECT_TRUE(device.LogContains("cannot convert"));
}

TEST(Toast, ScalesInStaysAndASecondToastRestartsTheScaleButNotTheTimer) {
    SdkTestWorld device;
    GameObject& object = GameObject::Create("Toast");
    Toast& toast = object.AddComponent<Toast>();
    toast.text = &Label("Text", &object);
    // The object starts inactive, so Show itself has to activate it.
    object.SetActive(false);
    int completed = 0;
    toast.Show("first", [&] { ++completed; });
    EXPECT_TRUE(object.activeSelf());
    EXPECT_EQ(object.transform().localScale, (Vector3{0, 0, 0}));
    device.world->advance(0.25);
    EXPECT_EQ(object.transform().localScale, (Vector3{1, 1, 1}));
    device.world->advance(0.75); // 1.0 s
    // At 1.0 s the text is replaced and the scale starts again from zero, but the time of hiding
    // still counts from the first Show.
    toast.Show("second");
    EXPECT_EQ(toast.text->text, "second");
    EXPECT_EQ(object.transform().localScale, (Vector3{0, 0, 0}));
    device.world->advance(0.8); // 1.8 s: the first toast's time is up
    // The object is hidden only 0.8 s after the second Show. That call passed no callback, so the
    // count of 1 belongs to the first.
    EXPECT_FALSE(object.activeSelf());
    EXPECT_EQ(completed, 1);
}

TEST(QiriHide, HidesFlaggedAccountsEachTimeItIsActivated) {
    SdkTestWorld device;
    Qiri& qiri = Qiri::Instance();
    qiri.autoLogin = false;
    GameObject& draw = GameObject::Create("Draw");
    // The object is inactive while the component is added and its flag is set, so the check on
    // activation already finds the flag in place.
    draw.SetActive(false);
    draw.AddComponent<QiriHide>().IsCloseGlobalDraw = true;
    GameObject& shop = GameObject::Create("Shop");
    shop.SetActive(false);
    shop.AddComponent<QiriHide>().IsBlackList = true;
    qiri.isCloseGlobalDraw = true;
    draw.SetActive(true);
    shop.SetActive(true);
    // At this point isCloseGlobalDraw is set and inBlackList is not, so Draw hides itself and Shop
    // stays.
    EXPECT_FALSE(draw.activeSelf());
    EXPECT_TRUE(shop.activeSelf());
    qiri.inBlackList = true;
    // Shop was already active when the account's flag changed. Switching it off and on again is
    // what makes the component look at the flag anew.
    shop.SetActive(false);
    shop.SetActive(true);
    EXPECT_FALSE(shop.activeSelf());
}

TEST(InviteRewardTextScript, ShowsTheCoinReward) {
    SdkTestWorld device;
    GameObject& object = GameObject::Create("Reward");
    Text& label = object.AddComponent<Text>();
    // No label is handed over: the script writes to the Text on its own object.
    object.AddComponent<InviteRewardTextScript>();
    device.Ticks(1);
    EXPECT_EQ(label.text, "Earn 250 coins");
}

WorldOptions OnPlatform(RuntimePlatform platform) {
    // Starting from the default options leaves the platform as the one difference between the
    // devices.
    WorldOptions options = SdkTestWorld::DefaultOptions();
    options.platform = platform;
    return options;
}

TEST(ShareAndCopy, ShareGoesToTheClipboardOnAndroidOnly) {
    for (RuntimePlatform platform : {RuntimePlatform::Android, RuntimePlatform::LinuxPlayer}) {
        // A new device for each platform starts with an empty clipboard, so the text copied on
        // Android cannot be mistaken for a result of the second pass.
        SdkTestWorld device(OnPlatform(platform));
        Qiri::Instance().autoLogin = false;
        GameObject& object = GameObject::Create("Share");
        Button& button = object.AddComponent<Button>();
        ShareButton& share = object.AddComponent<ShareButton>();
        share.Code = &Label("Code");
        share.Code->text = "ABCD2345";
        share.Link = &Label("Link");
        share.Link->text = "https://example.invalid/i";
        device.Ticks(1);
        button.onClick.Invoke();
        std::string expected =
            "Join my team to claim gifts, enter invitation code ABCD2345 to receive your luxury "
            "rewards. Download link https://example.invalid/i";
        bool android = platform == RuntimePlatform::Android;
        // Off Android the click leaves the clipboard empty and logs no share.
        EXPECT_EQ(device.world->singleton<Clipboard>().GetText(), android ? expected : "");
        EXPECT_EQ(device.LogContains("Share (Share)"), android);
    }
}

TEST(ShareAndCopy, CopyTakesTheLabelOrElseTheInput) {
    SdkTestWorld device;
    GameObject& code = GameObject::Create("Code");
    code.AddComponent<Text>().text = "ABCD2345";
    GameObject& field = GameObject::Create("Field");
    field.AddComponent<InputField>().SetText("typed");
    GameObject& object = GameObject::Create("Copy");
    Button& button = object.AddComponent<Button>();
    CopyText& copy = object.AddComponent<CopyText>();
    device.Ticks(1);
    // The target is read at the click, so it can be set after the tick and exchanged between two
    // clicks.
    copy.Tatget = &code;
    button.onClick.Invoke();
    Clipboard& clipboard = device.world->singleton<Clipboard>();
    EXPECT_EQ(clipboard.GetText(), "ABCD2345");
    // This object was given an InputField and no Text, which leads to the typed text.
    copy.Tatget = &field;
    button.onClick.Invoke();
    EXPECT_EQ(clipboard.GetText(), "typed");
}

TEST(SystemToast, AndroidShowsItInTheAppElsewhereOnlyTheLog) {
    {
        // The inner block ends this device before the next one is created, so the second half
        // cannot meet the toast of the first.
        SdkTestWorld device(OnPlatform(RuntimePlatform::Android));
        QiriSDK::Toast::Show("Login failed!", QiriSDK::Toast::LENGTH_LONG);
        SystemToast& toast = SystemToast::Of(*device.world);
        EXPECT_TRUE(toast.visible());
        EXPECT_EQ(toast.text(), "Login failed!");
        EXPECT_TRUE(device.LogContains("Toast: Login failed!"));
        // Still visible at 3.4 s and gone at 3.6 s: the duration of a long toast lies between the
        // two.
        device.world->advance(3.4);
        EXPECT_TRUE(toast.visible());
        device.world->advance(0.2);
        EXPECT_FALSE(toast.visible());
    }
    SdkTestWorld device(OnPlatform(RuntimePlatform::LinuxPlayer));
    QiriSDK::Toast::Show("Login failed!", QiriSDK::Toast::LENGTH_SHOT);
    EXPECT_TRUE(device.LogContains("Toast: Login failed!"));
    // Off Android not even the toast's object is created.
    EXPECT_EQ(GameObject::Find("SystemToast"), nullptr);
}

// The screens against the real maker's server.
class ScreensTest : public QiriFixture {
protected:
    // The fixture's constructor has already started server and device, so the login can run here.
    // SetBalance and the balance checks dereference UserId and depend on it.
    void SetUp() override { LoginNow(); }

    DataUI& MakeDataUI() {
        GameObject& object = GameObject::Create("Data");
        DataUI& data = object.AddComponent<DataUI>();
        data.GemName = "Gem";
        // GemUI gets a GemLabel but no MoneyLabel, so these tests also run it with that field
        // unset.
        GemUI& gems = object.AddComponent<GemUI>();
        gems.GemLabel = &Label("GemLabel", &object);
        data.UI = &gems;
        return data;
    }
    // The store takes changes rather than totals, so the difference from the current balance is
    // passed: from 5000 to 12900 that is 7900. A balance is counted in thousandths, and now /
    // 86400 is the number of whole days since 1970.
    void SetBalance(int64_t thousandths) {
        int64_t now = Qiri::GetTimestamp();
        int64_t current = makerServer->store().Balance(*qiri->UserId, "Gem");
        makerServer->store().ChangeBalance(*qiri->UserId, "Gem", thousandths - current, "test", now / 86400,
                                           -1);
    }
};

TEST_F(ScreensTest, BalanceIsShownTruncatedAndReadOrMinusOne) {
    SetBalance(12900);
    DataUI& data = MakeDataUI();
    // 12900 thousandths are 12.9 gems; the label cuts this to 12 where rounding would show 13.
    ASSERT_TRUE(device->TickUntil([&] { return data.UI->GemLabel->text == "12"; }));
    // -2 marks "not answered yet": it is neither the expected balance nor the -1 that stands for a
    // failed read.
    int gem = -2;
    data.GetGem([&](int value) { gem = value; });
    ASSERT_TRUE(device->TickUntil([&] { return gem != -2; }));
    EXPECT_EQ(gem, 12);
    // Without a name the callback runs inside the call, so no tick is needed before the check.
    data.GemName.clear();
    data.GetGem([&](int value) { gem = value; });
    EXPECT_EQ(gem, -1); // at once
}

TEST_F(ScreensTest, ChangeWithoutAnswerIsRetriedUntilTheServerAnswers) {
    DataUI& data = MakeDataUI();
    data.Delay = 1;
    std::string host = qiri->apiHost;
    // Nothing is expected to listen on port 1, so the change gets no answer. The callback has to
    // stay silent meanwhile, as a missing answer is not a refusal.
    qiri->apiHost = "http://127.0.0.1:1";
    std::optional<bool> result;
    data.ChangGem(30, "test", true, [&](bool ok) { result = ok; });
    device->Ticks(10);
    EXPECT_FALSE(result);
    // The retry picks up the restored address, so the host is read again for a resend.
    qiri->apiHost = host;
    ASSERT_TRUE(device->TickUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    ASSERT_TRUE(device->TickUntil([&] { return data.UI->GemLabel->text == "30"; }));
    // result still holds true from the first change, so the wait below ends when a false arrives.
    // Taking 100 from 30 is refused, and that refusal is an answer which ends the change instead
    // of being retried.
    data.ChangGem(-100, "test", true, [&](bool ok) { result = ok; });
    ASSERT_TRUE(device->TickUntil([&] { return !*result; }));
}

// In front of the maker's server: passes every request on, but answers the first balance change
// with a gateway's error page, as when the server's answer is lost on its way back.
class AnswerLosingProxy {
public:
    explicit AnswerLosingProxy(int makerPort) : maker_("127.0.0.1", makerPort) {
        const auto forward = [this](const httplib::Request& request, httplib::Response& response) {
            Forward(request, response);
        };
        server_.Get(".*", forward);
        server_.Post(".*", forward);
        server_.set_keep_alive_max_count(1); // stops at once, with no connection left waiting
        // The port is bound before the thread starts, so it is known as soon as the constructor
        // returns.
        port = server_.bind_to_any_port("127.0.0.1");
        // listen_after_bind blocks until stop is called, hence a thread of its own.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~AnswerLosingProxy() {
        // Stopping first lets the listening call return, without which join would wait forever.
        // The thread must be joined before its member is destroyed, or std::terminate is called.
        server_.stop();
        thread_.join();
    }
    std::vector<std::string> ChangeBodies() {
        // The handlers add bodies on the server's threads, so the list is copied under the lock.
        std::lock_guard lock(mutex_);
        return changeBodies_;
    }
    int port = 0;

private:
    void Forward(const httplib::Request& request, httplib::Response& response) {
        // The lock is held across the forwarded request, so requests pass one at a time; it covers
        // the shared client as well as the list.
        std::lock_guard lock(mutex_);
        const bool change = request.path == "/api/extApi/sign/user/data/change";
        // The target includes the query string, which the path used for matching does not, so the
        // parameters of a GET reach the server too.
        httplib::Result answer = request.method == "POST"
                                     ? maker_.Post(request.target, request.body, "application/json")
                                     : maker_.Get(request.target);
        // No answer from the maker's server becomes a 504, and such a request is not recorded as a
        // change.
        if (!answer) {
            response.status = 504;
            return;
        }
        if (change) changeBodies_.push_back(request.body);
        // The server has already handled the change when its answer is replaced here. The body was
        // added just before, so a size of 1 means the first change; the resend makes it 2 and gets
        // the real answer.
        if (change && changeBodies_.size() == 1) {
            response.status = 502;
            response.set_content("<html><body><h1>502 Bad Gateway</h1></body></html>", "text/html");
            return;
        }
        response.status = answer->status;
        response.set_content(answer->body, "application/json");
    }

    httplib::Client maker_;
    httplib::Server server_;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> changeBodies_;
};

TEST_F(ScreensTest, AChangeAnsweredByAnErrorPageIsResentAndAppliedOnce) {
    // This port is the maker's server from the fixture; the client is then pointed at the proxy's
    // own port.
    AnswerLosingProxy proxy(port);
    qiri->apiHost = "http://127.0.0.1:" + std::to_string(proxy.port);
    DataUI& data = MakeDataUI();
    // A short delay brings the resend soon after the error page.
    data.Delay = 0.1f;
    std::optional<bool> result;
    data.ChangGem(30, "test", true, [&](bool ok) { result = ok; });
    ASSERT_TRUE(device->TickUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    const std::vector<std::string> sent = proxy.ChangeBodies();
    ASSERT_EQ(sent.size(), 2u); // the change, and its resend after the error page
    // value gives an empty string when the field is absent, so the next check also catches a
    // change sent without an id.
    const std::string firstId = nlohmann::json::parse(sent[0]).value("requestId", "");
    EXPECT_FALSE(firstId.empty());
    EXPECT_EQ(nlohmann::json::parse(sent[1]).value("requestId", ""), firstId);
    // Had the resend been applied as well, the balance would be 60 gems.
    EXPECT_EQ(makerServer->store().Balance(*qiri->UserId, "Gem"), 30 * maker::kBalanceScale);
    ASSERT_TRUE(device->TickUntil([&] { return data.UI->GemLabel->text == "30"; }));

    // The next change is a change of its own.
    result.reset();
    data.ChangGem(5, "test", true, [&](bool ok) { result = ok; });
    ASSERT_TRUE(device->TickUntil([&] { return result.has_value(); }));
    EXPECT_EQ(makerServer->store().Balance(*qiri->UserId, "Gem"), 35 * maker::kBalanceScale);
    // A reused id would have brought back the first answer and left the balance at 30 instead of
    // 35.
    EXPECT_NE(nlohmann::json::parse(proxy.ChangeBodies().back()).value("requestId", ""), firstId);
}

TEST_F(ScreensTest, InvitationScreenFillsRedeemsAndRefusesOnesOwnCode) {
    GameObject& manager = GameObject::Create("ToastManager");
    ToastManager& toasts = manager.AddComponent<ToastManager>();
    GameObject& toastObject = GameObject::Create("Toast", &manager);
    toasts.toast = &toastObject.AddComponent<Toast>();
    toasts.toast->text = &Label("Text", &toastObject);

    GameObject& screen = GameObject::Create("Invite");
    Invite& invite = screen.AddComponent<Invite>();
    invite.inviteCode = &Label("Code", &screen);
    invite.inviteUrl = &Label("Url", &screen);
    invite.count = &Label("Count", &screen);
    invite.fillPs = &Label("FillPs", &screen);
    invite.invitePs = &Label("InvitePs", &screen);
    invite.Receive = &GameObject::Create("Receive", &screen);
    invite.inputField = &GameObject::Create("Input", invite.Receive).AddComponent<InputField>();
    invite.Initialize();
    // The code comes from the server, so a filled label shows that the answer has arrived and the
    // other labels can be compared.
    ASSERT_TRUE(device->TickUntil([&] { return !invite.inviteCode->text.empty(); }));
    EXPECT_EQ(invite.count->text, "0");
    EXPECT_EQ(invite.fillPs->text, "Input rerral code to get 50 Gem");
    // The size tag is part of the label's text and is compared along with it.
    EXPECT_EQ(invite.invitePs->text, "Get <size=45>100</size> Gem for each successful invitaion");
    EXPECT_EQ(invite.fillInviteRewardAmount, 50);
    std::vector<int> earned;
    invite.gemsEarned = [&earned](int gems) { earned.push_back(gems); };

    // An empty entry and the user's own code are both turned down on the device: the message is
    // there when GetReceive returns, and Seen stays empty after a few ticks.
    for (std::string typed : {std::string(), invite.inviteCode->text}) {
        Forget();
        invite.inputField->SetText(typed);
        invite.GetReceive();
        EXPECT_EQ(toasts.toast->text->text, "The invitation code is wrong.");
        device->Ticks(5);
        EXPECT_TRUE(Seen().empty());
    }

    // The inviter is registered directly in the store, which provides a code that is valid and not
    // the user's own.
    maker::MakerUser inviter = makerServer->store().Register("test-key", "", 1);
    invite.inputField->SetText(inviter.inviteCode);
    invite.GetReceive();
    ASSERT_TRUE(
        device->TickUntil([&] { return toasts.toast->text->text == "Successful invitation, get 50 Gem."; }));
    EXPECT_EQ(invite.inputField->text(), "");
    EXPECT_EQ(earned, std::vector<int>{50}); // refused codes earned nothing
    // Once a code is redeemed, the part of the screen for entering one disappears.
    ASSERT_TRUE(device->TickUntil([&] { return !invite.Receive->activeSelf(); }));
}

} // namespace
} // namespace dc
