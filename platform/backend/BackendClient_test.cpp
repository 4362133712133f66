/*
 * Checks BackendClient end to end against a real BackendService on loopback, and once against a
 * closed port. The fixture opens a storage, starts the service and hands out clients set to its
 * address. Answers arrive only inside a Pump, so a test starts a call with callbacks that write to
 * its locals, lets Settle pump until nothing is pending, and then looks at the locals. Login and
 * Outcome wrap that pattern for the common cases. The test with two worlds ticks a World instead
 * of pumping by hand.
 */
#include "engine/core/World.h"
#include "platform/backend/BackendClient.h"
#include "server/backend/BackendService.h"
#include "server/common/TestStorage.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

namespace dc {
namespace {

using namespace std::chrono_literals;

const std::string RelayAppId = "6f1c2a4e-93b0-4d5e-a7c8-2b9e0d4f1a63";

// The real back-end on loopback, on SQLite or on the PostgreSQL of DC_TEST_POSTGRES_URL.
class BackendClientTest : public ::testing::TestWithParam<std::string> {
protected:
    // The order matters: the database is opened on the storage and the service is built on the
    // database. A skip leaves both of them null.
    void SetUp() override {
        storage = std::make_unique<server::TestStorage>(GetParam());
        if (!storage->available) GTEST_SKIP() << "DC_TEST_POSTGRES_URL is not set";
        database = server::OpenDatabase(storage->url, storage->dir.path());
        server::BackendOptions options;
        options.relayTokenKey = "relay key of the tests";
        service = std::make_unique<server::BackendService>(*database, options, social);
        // Port 0 lets the system pick a free port, so runs side by side do not collide; the port
        // that Start returns goes into the address.
        baseUrl = "http://127.0.0.1:" + std::to_string(service->Start("127.0.0.1", 0));
    }
    void TearDown() override {
        // TearDown also runs after a skip in SetUp, when there is no service to stop.
        if (service) service->Stop();
    }

    std::unique_ptr<BackendClient> NewClient() {
        auto client = std::make_unique<BackendClient>();
        client->Configure(baseUrl, "DC14A");
        return client;
    }

    // Pumps until every call of `client` has answered (bounded by a real-time deadline).
    static void Settle(BackendClient& client) {
        // The deadline turns a lost answer into a failure instead of a hang.
        auto deadline = std::chrono::steady_clock::now() + 10s;
        while (client.pending() > 0 && std::chrono::steady_clock::now() < deadline) {
            client.Pump();
            std::this_thread::sleep_for(1ms);
        }
        // ASSERT leaves this helper only, not the test that called it, so the lines after a Settle
        // that timed out still run.
        ASSERT_EQ(client.pending(), 0u) << "a call did not answer in time";
    }

    // Gives an empty PlayFabId when the login fails: the error callback records the failure, but
    // the test goes on. `create` decides whether an unknown id makes a new account.
    static LoginResult Login(BackendClient& client, const std::string& customId, bool create = true) {
        LoginResult result;
        client.LoginWithCustomID(
            customId, create, [&](const LoginResult& r) { result = r; },
            [](const BackendError& e) { ADD_FAILURE() << e.errorMessage; });
        Settle(client);
        return result;
    }

    // Runs one call that takes (onDone, onError) and returns its error, if any.
    template <class Start>
    static std::optional<BackendError> Outcome(BackendClient& client, Start start) {
        std::optional<BackendError> error;
        // Both callbacks raise the same counter, so a call that answers with a result and an
        // error, or twice with either, gives 2 and fails. An empty return means success, which is
        // why the tests wrap calls that should work in EXPECT_FALSE.
        int answers = 0;
        start([&] { ++answers; },
              [&](const BackendError& e) {
                  ++answers;
                  error = e;
              });
        Settle(client);
        EXPECT_EQ(answers, 1);
        return error;
    }

    // Members are destroyed in reverse order, so the service goes before the database, the storage
    // and the social checker it was built with.
    server::RefuseAllSocialTokens social;
    std::unique_ptr<server::TestStorage> storage;
    std::unique_ptr<server::Database> database;
    std::unique_ptr<server::BackendService> service;
    std::string baseUrl;
};

TEST_P(BackendClientTest, GuestLoginCreatesOnceAndThenFindsTheAccount) {
    auto client = NewClient();
    LoginResult first = Login(*client, "3f2a9c1e-0000-4000-8000-000000000001");
    EXPECT_TRUE(first.NewlyCreated);
    EXPECT_EQ(first.PlayFabId.size(), 16u);
    EXPECT_TRUE(client->IsLoggedIn());

    // The same custom id has to lead back to the same account, this time without the mark of a new
    // one.
    LoginResult again = Login(*client, "3f2a9c1e-0000-4000-8000-000000000001");
    EXPECT_FALSE(again.NewlyCreated);
    EXPECT_EQ(again.PlayFabId, first.PlayFabId);

    // With createAccount false an unknown id must be refused, not registered. The status of the
    // HTTP answer has to come through in httpCode next to the name.
    std::optional<BackendError> error;
    client->LoginWithCustomID(
        "never-seen", false, [](const LoginResult&) { ADD_FAILURE(); },
        [&](const BackendError& e) { error = e; });
    Settle(*client);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->error, "AccountNotFound");
    EXPECT_EQ(error->httpCode, 404);
    EXPECT_FALSE(error->errorMessage.empty());
}

TEST_P(BackendClientTest, WithoutALoginCallsAreRefusedUnsentAndAnswerOnALaterPump) {
    auto client = NewClient();
    std::optional<BackendError> error;
    client->GetUserData(
        "0123456789ABCDEF", [](const UserDataMap&) { ADD_FAILURE(); },
        [&](const BackendError& e) { error = e; });
    // The refusal is already decided at this point, but it lies in the client's store of ready
    // answers until the Pump below, which is enough to deliver it because no transfer is involved.
    EXPECT_FALSE(error) << "answers never arrive inside the call";
    client->Pump();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->error, "NotAuthenticated");

    // This client has neither an address nor a ticket; the missing address is the one reported, as
    // it is tested first.
    BackendClient unconfigured;
    auto refused = Outcome(unconfigured, [&](auto done, auto fail) {
        unconfigured.UpdateUserTitleDisplayName("x", done, fail);
    });
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->error, "ConnectionError");
}

TEST_P(BackendClientTest, UserDataKeepsPermissionsAndOthersSeePublicKeysOnly) {
    auto owner = NewClient();
    std::string ownerId = Login(*owner, "guest-owner").PlayFabId;
    // Two separate updates are needed because a permission applies to a whole update. "Chats" is
    // written with an empty value to show that such a key is kept and not taken for a deletion.
    EXPECT_FALSE(Outcome(*owner, [&](auto done, auto fail) {
        owner->UpdateUserData({{"Coins", "2500"}, {"Chats", ""}}, UserDataPermission::Public, done, fail);
    }));
    EXPECT_FALSE(Outcome(*owner, [&](auto done, auto fail) {
        owner->UpdateUserData({{"Note", "mine"}}, UserDataPermission::Private, done, fail);
    }));

    // Reads the owner's record through whichever client is passed, so the same request can be
    // compared from the owner's side and from a stranger's.
    auto read = [&](BackendClient& client) {
        UserDataMap data;
        client.GetUserData(
            ownerId, [&](const UserDataMap& d) { data = d; },
            [](const BackendError& e) { ADD_FAILURE() << e.errorMessage; });
        Settle(client);
        return data;
    };
    EXPECT_FALSE(Outcome(*owner, [&](auto done, auto fail) {
        // The last byte opens a two-byte UTF-8 character that never ends. Dumping it strictly
        // would throw, so the client replaces it.
        owner->UpdateUserData({{"Cut", "Ann\xC3"}}, UserDataPermission::Private, done, fail);
    })) << "a value that is not UTF-8 goes out with a replacement character";

    UserDataMap own = read(*owner);
    // Coins, Chats, Note and Cut.
    ASSERT_EQ(own.size(), 4u);
    // The three bytes are U+FFFD, the replacement character, in UTF-8.
    EXPECT_EQ(own["Cut"].Value, "Ann\xEF\xBF\xBD");
    EXPECT_EQ(own["Coins"].Value, "2500");
    EXPECT_EQ(own["Coins"].Permission, "Public");
    EXPECT_EQ(own["Chats"].Value, "");
    EXPECT_EQ(own["Note"].Permission, "Private");
    EXPECT_FALSE(own["Coins"].LastUpdated.empty());

    auto other = NewClient();
    Login(*other, "guest-other");
    UserDataMap seen = read(*other);
    // Coins and Chats remain: Note and Cut were written as private, and the server leaves out the
    // keys themselves, not just their values.
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen.count("Note"), 0u);
    EXPECT_EQ(seen.count("Cut"), 0u);
}

TEST_P(BackendClientTest, RefusalsCarryTheServersErrorAndMessage) {
    auto client = NewClient();
    std::string id = Login(*client, "guest-refusals").PlayFabId;
    const UserDataUpdate badKey = {{"no spaces allowed", "v"}};

    // A call that must fail, paired with the name of the error expected. `start` has the shape
    // Outcome wants, so one loop can run the whole table.
    struct Case {
        const char* expected;
        std::function<void(BackendClient::OnDone, BackendClient::OnError)> start;
    };
    // The cases run in turn on one logged-in client, so they also show that a refusal does not
    // spoil the calls after it. The first adds the player as their own friend; the last fails
    // because the fixture's social checker refuses all tokens.
    const Case cases[] = {
        {"InvalidFriend", [&](auto done, auto fail) { client->AddFriend(id, done, fail); }},
        {"AccountNotFound", [&](auto done, auto fail) { client->AddFriend("0000000000000000", done, fail); }},
        {"FriendNotFound",
         [&](auto done, auto fail) { client->RemoveFriend("0000000000000000", done, fail); }},
        {"DataLimitExceeded",
         [&](auto done, auto fail) {
             client->UpdateUserData(badKey, UserDataPermission::Public, done, fail);
         }},
        {"InvalidDisplayName",
         [&](auto done, auto fail) { client->UpdateUserTitleDisplayName("", done, fail); }},
        {"AccountNotFound",
         [&](auto done, auto fail) { client->SendAccountRecoveryEmail("nobody@example.com", done, fail); }},
        {"InvalidSocialToken",
         [&](auto done, auto fail) { client->LinkFacebookAccount("token", true, done, fail); }},
    };
    for (const Case& c : cases) {
        std::optional<BackendError> error = Outcome(*client, c.start);
        ASSERT_TRUE(error) << c.expected;
        EXPECT_EQ(error->error, c.expected);
        EXPECT_FALSE(error->errorMessage.empty()) << c.expected;
    }
}

TEST_P(BackendClientTest, EmailAccountsRegisterAndLogIn) {
    auto client = NewClient();
    LoginResult registered;
    client->RegisterPlayFabUser(
        "ann@example.com", "secret1", [&](const LoginResult& r) { registered = r; },
        [](const BackendError& e) { ADD_FAILURE() << e.errorMessage; });
    Settle(*client);
    EXPECT_TRUE(registered.NewlyCreated);

    // A second client has no ticket from the registration, so its login rests on the email and
    // password alone.
    auto other = NewClient();
    LoginResult login;
    other->LoginWithEmailAddress(
        "ann@example.com", "secret1", [&](const LoginResult& r) { login = r; },
        [](const BackendError& e) { ADD_FAILURE() << e.errorMessage; });
    std::optional<BackendError> wrong;
    // Sent while the first login is still unanswered, so each answer has to find its own
    // callbacks.
    other->LoginWithEmailAddress(
        "ann@example.com", "secret2", [](const LoginResult&) { ADD_FAILURE(); },
        [&](const BackendError& e) { wrong = e; });
    Settle(*other);
    EXPECT_EQ(login.PlayFabId, registered.PlayFabId);
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->error, "InvalidEmailOrPassword");
    EXPECT_FALSE(Outcome(*other, [&](auto done, auto fail) {
        other->SendAccountRecoveryEmail("ann@example.com", done, fail);
    }));
}

TEST_P(BackendClientTest, FriendsListNamesAddedFriendsInOrder) {
    auto a = NewClient();
    auto b = NewClient();
    auto c = NewClient();
    std::string idA = Login(*a, "guest-a").PlayFabId;
    std::string idB = Login(*b, "guest-b").PlayFabId;
    std::string idC = Login(*c, "guest-c").PlayFabId;
    // The display name is set to the player's own id, a value the list can be checked against
    // below.
    EXPECT_FALSE(Outcome(*b, [&](auto done, auto fail) { b->UpdateUserTitleDisplayName(idB, done, fail); }));
    EXPECT_FALSE(Outcome(*a, [&](auto done, auto fail) { a->AddFriend(idB, done, fail); }));
    EXPECT_FALSE(Outcome(*a, [&](auto done, auto fail) { a->AddFriend(idC, done, fail); }));
    // Adding the same friend again is an error, and the list must still hold two entries
    // afterwards.
    auto again = Outcome(*a, [&](auto done, auto fail) { a->AddFriend(idB, done, fail); });
    ASSERT_TRUE(again);
    EXPECT_EQ(again->error, "UsersAlreadyFriends");

    auto list = [&] {
        std::vector<FriendInfo> friends;
        a->GetFriendsList(
            true, [&](const std::vector<FriendInfo>& f) { friends = f; },
            [](const BackendError& e) { ADD_FAILURE() << e.errorMessage; });
        Settle(*a);
        return friends;
    };
    std::vector<FriendInfo> friends = list();
    ASSERT_EQ(friends.size(), 2u);
    EXPECT_EQ(friends[0].FriendPlayFabId, idB);
    // The name was set by b, yet it shows up in a's list, so the list carries the friend's current
    // display name.
    EXPECT_EQ(friends[0].TitleDisplayName, idB);
    EXPECT_EQ(friends[1].FriendPlayFabId, idC);

    EXPECT_FALSE(Outcome(*a, [&](auto done, auto fail) { a->RemoveFriend(idB, done, fail); }));
    friends = list();
    ASSERT_EQ(friends.size(), 1u);
    EXPECT_EQ(friends[0].FriendPlayFabId, idC);
}

TEST_P(BackendClientTest, RelayTokenIsIssuedForTheRelayApplicationOnly) {
    auto client = NewClient();
    std::string id = Login(*client, "guest-token").PlayFabId;
    std::string token;
    // The spaces around the id show that the server accepts it with blanks at the ends.
    client->GetPhotonAuthenticationToken(
        " " + RelayAppId + " ", [&](const std::string& t) { token = t; },
        [](const BackendError& e) { ADD_FAILURE() << e.errorMessage; });
    std::optional<BackendError> wrong;
    client->GetPhotonAuthenticationToken(
        "not-our-relay", [](const std::string&) { ADD_FAILURE(); },
        [&](const BackendError& e) { wrong = e; });
    Settle(*client);
    // The token opens with the player's id and a dot; the rest is not checked.
    EXPECT_TRUE(token.starts_with(id + ".")) << token;
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->error, "InvalidPhotonAppId");
}

// Mixes 20 writes (even i, keys K0, K2, K4, K6 and K8) with 20 reads. The first write goes out at
// once and the other 39 calls wait in the client's queue, so this exercises the hand-over between
// waiting reads and writes. Result and error count alike, since the point is that each slot ends
// at exactly 1, neither lost nor answered twice.
TEST_P(BackendClientTest, ManyCallsAtOnceAnswerEachExactlyOnce) {
    auto client = NewClient();
    std::string id = Login(*client, "guest-many").PlayFabId;
    constexpr int calls = 40;
    std::vector<int> answers(calls, 0);
    for (int i = 0; i < calls; ++i) {
        if (i % 2 == 0)
            client->UpdateUserData(
                {{"K" + std::to_string(i % 10), "v"}}, UserDataPermission::Public,
                [&answers, i] { ++answers[i]; }, [&answers, i](const BackendError&) { ++answers[i]; });
        else
            client->GetUserData(
                id, [&answers, i](const UserDataMap&) { ++answers[i]; },
                [&answers, i](const BackendError&) { ++answers[i]; });
    }
    Settle(*client);
    for (int i = 0; i < calls; ++i)
        EXPECT_EQ(answers[i], 1) << i;
}

TEST_P(BackendClientTest, WritesOfUserDataReachTheServerInCallOrder) {
    auto client = NewClient();
    std::string id = Login(*client, "guest-order").PlayFabId;
    std::vector<int> answered;
    // The first write is sent and the values 2 to 30 wait their turn. Sent side by side they could
    // reach the server in another order, and an older value could be left in the record.
    for (int i = 1; i <= 30; ++i)
        client->UpdateUserData(
            {{"Coins", std::to_string(i)}}, UserDataPermission::Public,
            [&answered, i] { answered.push_back(i); },
            [](const BackendError& e) { ADD_FAILURE() << e.errorMessage; });
    Settle(*client);
    ASSERT_EQ(answered.size(), 30u);
    // Sorted answers show the order on the client's side; the read below shows that the server
    // ended with the last value.
    EXPECT_TRUE(std::is_sorted(answered.begin(), answered.end()));
    UserDataMap data;
    client->GetUserData(
        id, [&](const UserDataMap& d) { data = d; },
        [](const BackendError& e) { ADD_FAILURE() << e.errorMessage; });
    Settle(*client);
    EXPECT_EQ(data["Coins"].Value, "30") << "the last write wins";
}

TEST_P(BackendClientTest, EachWorldHasItsOwnClientAnsweringDuringItsFrames) {
    WorldOptions options;
    options.logToConsole = false;
    World first(options);
    World second(options);
    BackendClient* clients[2] = {};
    for (World* world : {&first, &second}) {
        World::Scope scope(*world);
        // The comparison gives 0 for the first world and 1 for the second. Current() depends on
        // the scope, which ends with each round of the loop, so the test has to enter the first
        // world again further down.
        clients[world == &second] = &BackendClient::Current();
        BackendClient::Current().Configure(baseUrl, "DC14A");
    }
    ASSERT_NE(clients[0], clients[1]);

    World::Scope scope(first);
    std::optional<std::thread::id> answeredOn;
    int frameOfAnswer = -1;
    BackendClient::Current().LoginWithCustomID(
        "guest-world", true,
        [&](const LoginResult&) {
            // Thread and frame are noted inside the callback, to prove that the answer came from a
            // tick on this thread and not from a network thread.
            answeredOn = std::this_thread::get_id();
            frameOfAnswer = first.time().frameCount;
        },
        [](const BackendError& e) { ADD_FAILURE() << e.errorMessage; });
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!answeredOn && std::chrono::steady_clock::now() < deadline) {
        // There is no Pump here: the call itself must have made the world start pumping its
        // client.
        first.tick();
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(answeredOn);
    EXPECT_EQ(*answeredOn, std::this_thread::get_id());
    EXPECT_GT(frameOfAnswer, 0);
    EXPECT_TRUE(clients[0]->IsLoggedIn());
    // The second world shares the address but not the session.
    EXPECT_FALSE(clients[1]->IsLoggedIn());
}

// Needs no service or storage, so it stands outside the fixture and runs once.
TEST(BackendClientUnreachable, AClosedPortIsAConnectionError) {
    BackendClient client;
    // Nothing is expected to listen on port 1. The slash at the end also passes through the
    // trimming in Configure.
    client.Configure("http://127.0.0.1:1/", "DC14A");
    std::optional<BackendError> error;
    client.LoginWithCustomID(
        "guest", true, [](const LoginResult&) { ADD_FAILURE(); }, [&](const BackendError& e) { error = e; });
    // Pumps by hand until the error itself arrives, with the same ten-second limit as Settle.
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!error && std::chrono::steady_clock::now() < deadline) {
        client.Pump();
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(error);
    EXPECT_EQ(error->error, "ConnectionError");
    EXPECT_FALSE(client.IsLoggedIn());
}

// The parameter selects the storage in SetUp and also serves as the suffix of the test name, so a
// new value may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Storage, BackendClientTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

} // namespace
} // namespace dc
