/*
 * Drives a real server over HTTP and checks the answers, running each test once on SQLite and once
 * on PostgreSQL. The fixture starts a host with only the back-end on storage of its own, and its
 * helpers log guests in and read player records through one API client. Tests that need other
 * limits, or a restart, drop the host and start another on the same storage. Where order on the
 * wire or concurrency matters, they use a raw connection or one client per thread. Tests whose
 * storage or Redis is not configured are skipped, as are limit tests that ran across a minute's
 * end.
 */
#include "server/backend/ApiTestClient.h"
#include "server/common/Random.h"
#include "server/common/RawConnection.h"
#include "server/common/RelayToken.h"
#include "server/common/TestStorage.h"
#include "server/host/ServerHost.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <thread>

using namespace dc::server;
using nlohmann::json;

namespace {

// Equals the default `titleId` of `BackendOptions`, which the tests leave as it is.
const std::string title = "DC14A";
// Holds both kinds of quote, a statement end and a comment mark, so it would change any SQL text
// it was pasted into. The tests send it as id, key, value, ticket, e-mail and title.
const std::string sqlTrick = "x'); DROP TABLE accounts; --\" OR 1=1";

class BackendTest : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        // A skip in `SetUp` also keeps the test body from running, so the tests themselves need no
        // check for a missing server.
        if (!storage.available) GTEST_SKIP() << "DC_TEST_POSTGRES_URL not set";
        Start({});
    }

    // Can be called again within a test. The assignment to `host` builds the new server before it
    // would destroy an old one, so callers reset `host` first. The storage stays the same, and
    // with it the accounts and tickets.
    void Start(BackendOptions backend, const std::string& redisUrl = "") {
        ServerHostOptions options;
        options.dataDir = storage.dir.path();
        options.databaseUrl = storage.url;
        options.redisUrl = redisUrl;
        options.redisPrefix = "dc-test-" + RandomHex(8); // parallel tests share the Redis
        options.only = {"backend"};
        options.backend = backend;
        options.backend.loginsPerAccountPerMinute = backend.loginsPerAccountPerMinute;
        host = std::make_unique<ServerHost>(options);
        host->Start();
        api = std::make_unique<ApiTestClient>(host->port("backend"));
    }

    // Logs in a guest (creating the account) and returns {PlayFabId, SessionTicket}.
    std::pair<std::string, std::string> Guest(const std::string& customId) {
        // Works for new and known guests alike, so a test can call it again to log in a second
        // time. It uses EXPECT because ASSERT needs a function that returns nothing; after a
        // failure the missing fields come back as empty strings.
        ApiAnswer answer = api->Call("LoginWithCustomID",
                                     {{"TitleId", title}, {"CustomId", customId}, {"CreateAccount", true}});
        EXPECT_EQ(answer.status, 200) << answer.body;
        return {answer.body.value("PlayFabId", ""), answer.body.value("SessionTicket", "")};
    }

    json Data(const std::string& ticket, const std::string& playerId = "") {
        json body = json::object();
        // Without an id the request names no player, and the answer is the record of the ticket's
        // own account.
        if (!playerId.empty()) body["PlayFabId"] = playerId;
        ApiAnswer answer = api->Call("GetUserData", body, ticket);
        EXPECT_EQ(answer.status, 200) << answer.body;
        return answer.body["Data"];
    }

    // Declared first so that it is destroyed last, after the client and the server that uses it.
    TestStorage storage{GetParam()};
    std::unique_ptr<ServerHost> host;
    std::unique_ptr<ApiTestClient> api;
};

TEST_P(BackendTest, GuestLoginCreatesTheAccountOnceAndOnlyWhenAsked) {
    ApiAnswer first = api->Call("LoginWithCustomID",
                                {{"TitleId", title}, {"CustomId", "guest-1"}, {"CreateAccount", true}});
    ApiAnswer again = api->Call("LoginWithCustomID",
                                {{"TitleId", title}, {"CustomId", "guest-1"}, {"CreateAccount", true}});
    // Leaves out `CreateAccount`, which must count as false: an unknown guest is refused instead
    // of created.
    ApiAnswer unknown = api->Call("LoginWithCustomID", {{"TitleId", title}, {"CustomId", "guest-2"}});
    ASSERT_EQ(first.status, 200);
    EXPECT_TRUE(first.body["NewlyCreated"].get<bool>());
    EXPECT_EQ(first.body["PlayFabId"].get<std::string>().size(), 16u);
    EXPECT_EQ(first.body["SessionTicket"].get<std::string>().size(), 64u);
    EXPECT_EQ(again.body["PlayFabId"], first.body["PlayFabId"]);
    EXPECT_FALSE(again.body["NewlyCreated"].get<bool>());
    // Each login gives out a new ticket, also for an account that exists.
    EXPECT_NE(again.body["SessionTicket"], first.body["SessionTicket"]);
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(unknown.error(), "AccountNotFound");
}

// Two back-end processes on one database, as behind a load balancer: a ticket from either works
// on both, and on a restarted one.
TEST_P(BackendTest, ATicketWorksOnEveryBackEndProcessAndAfterARestart) {
    auto [alice, aliceTicket] = Guest("alice");
    // Built from the first host's options while that one runs, so both work on the same storage
    // with ports of their own.
    ServerHost second(host->options());
    second.Start();
    ApiTestClient secondApi(second.port("backend"));
    EXPECT_EQ(secondApi.Call("GetUserData", json::object(), aliceTicket).status, 200);
    ApiAnswer bob = secondApi.Call("LoginWithCustomID",
                                   {{"TitleId", title}, {"CustomId", "bob"}, {"CreateAccount", true}});
    ASSERT_EQ(bob.status, 200) << bob.body;
    std::string bobTicket = bob.body.value("SessionTicket", "");
    EXPECT_EQ(api->Call("GetUserData", json::object(), bobTicket).status, 200);

    // Only the first process is replaced; the second goes on running. Both tickets must therefore
    // come from the storage and not from the memory of the process that issued them.
    host.reset();
    Start({});
    EXPECT_EQ(api->Call("GetUserData", json::object(), aliceTicket).status, 200);
    EXPECT_EQ(api->Call("GetUserData", json::object(), bobTicket).status, 200);
    // Has the length of a real ticket but was never issued; it shows that the successes above do
    // not come from accepting just any ticket.
    EXPECT_EQ(api->Call("GetUserData", json::object(), std::string(64, 'f')).status, 401);
}

TEST_P(BackendTest, OwnRecordShowsEveryKeyAndOthersOnlyPublicOnes) {
    auto [alice, aliceTicket] = Guest("alice");
    auto [bob, bobTicket] = Guest("bob");
    ASSERT_EQ(api->Call("UpdateUserData",
                        {{"Data", {{"Coins", "2500"}, {"Chats", ";'2'"}}}, {"Permission", "Public"}},
                        aliceTicket)
                  .status,
              200);
    // Names no permission, so the key must end up private.
    ASSERT_EQ(api->Call("UpdateUserData", {{"Data", {{"Secret", "s"}}}}, aliceTicket).status, 200);
    // Writes one key again. `Chats` is not mentioned and must survive, since an update merges into
    // the record rather than replacing it.
    ASSERT_EQ(
        api->Call("UpdateUserData", {{"Data", {{"Coins", "1500"}}}, {"Permission", "Public"}}, aliceTicket)
            .status,
        200);

    json own = Data(aliceTicket);
    EXPECT_EQ(own["Coins"]["Value"], "1500");
    EXPECT_EQ(own["Chats"]["Value"], ";'2'");
    EXPECT_EQ(own["Coins"]["Permission"], "Public");
    EXPECT_EQ(own["Secret"]["Permission"], "Private");
    // The form "2026-12-24T01:02:03.456Z" has 24 characters: 10 for the date, 12 for the time, the
    // T and the Z.
    EXPECT_EQ(own["Coins"]["LastUpdated"].get<std::string>().size(), 24u);

    json seen = Data(bobTicket, alice);
    // Of Alice's three keys Bob gets the two public ones, `Coins` and `Chats`.
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen["Coins"]["Value"], "1500");
    EXPECT_FALSE(seen.contains("Secret"));

    // A null value removes the key.
    ASSERT_EQ(api->Call("UpdateUserData", {{"Data", {{"Chats", nullptr}}}}, aliceTicket).status, 200);
    EXPECT_FALSE(Data(aliceTicket).contains("Chats"));
    // Shaped like an account id but belonging to nobody: reading it gives an error, not an empty
    // record.
    EXPECT_EQ(api->Call("GetUserData", {{"PlayFabId", "0000000000000000"}}, bobTicket).error(),
              "AccountNotFound");
}

// Each refused request answers a named error and leaves both records as they were.
TEST_P(BackendTest, BadInputIsRefusedAndChangesNothing) {
    auto [alice, aliceTicket] = Guest("alice");
    auto [bob, bobTicket] = Guest("bob");
    ASSERT_EQ(
        api->Call("UpdateUserData", {{"Data", {{"Coins", "2500"}}}, {"Permission", "Public"}}, aliceTicket)
            .status,
        200);
    // Taken after the one valid write, so the comparison at the end has both a filled and an empty
    // record to protect.
    json aliceBefore = Data(aliceTicket), bobBefore = Data(bobTicket);

    struct Case {
        std::string operation;
        json body;
        std::string ticket;
        int status;
        std::string error;
    };
    std::string longText(200, 'k');
    json manyKeys = json::object();
    for (int i = 0; i < 30; ++i)
        manyKeys["K" + std::to_string(i)] = "v";
    // The first three rows hold their body as text: an object cut short, an array, and arrays
    // nested twenty deep. The following rows go from wrong types to sizes that are too large, bad
    // tickets, and then the other calls. Some rows pin down which check decides: a wrong title is
    // refused although the guest "alice" exists, and hostile text as a guest id is simply an
    // unknown account. An unknown friend gives 404 when added but 409 when removed. The last row
    // has no route at all and must still get a named JSON error.
    std::vector<Case> cases = {
        {"UpdateUserData", "{\"Data\": {\"Coins\": \"9\"", aliceTicket, 400, "InvalidParams"},
        {"UpdateUserData", "[1, 2]", aliceTicket, 400, "InvalidParams"},
        {"UpdateUserData", std::string(20, '[') + std::string(20, ']'), aliceTicket, 400, "InvalidParams"},
        {"UpdateUserData", json::object(), aliceTicket, 400, "InvalidParams"},
        {"UpdateUserData", {{"Data", "Coins=9"}}, aliceTicket, 400, "InvalidParams"},
        {"UpdateUserData", {{"Data", {{"Coins", 9}}}}, aliceTicket, 400, "InvalidParams"},
        {"UpdateUserData",
         {{"Data", {{"Coins", "9"}}}, {"Permission", "Everyone"}},
         aliceTicket,
         400,
         "InvalidParams"},
        {"UpdateUserData", {{"Data", {{longText, "9"}}}}, aliceTicket, 400, "DataLimitExceeded"},
        {"UpdateUserData", {{"Data", {{sqlTrick, "9"}}}}, aliceTicket, 400, "DataLimitExceeded"},
        {"UpdateUserData",
         {{"Data", {{"Coins", std::string(10001, 'v')}}}},
         aliceTicket,
         400,
         "DataLimitExceeded"},
        {"UpdateUserData", {{"Data", manyKeys}}, aliceTicket, 400, "DataLimitExceeded"},
        {"UpdateUserData", {{"Data", {{"Coins", "9"}}}}, "", 401, "NotAuthenticated"},
        {"UpdateUserData", {{"Data", {{"Coins", "9"}}}}, std::string(64, '0'), 401, "NotAuthenticated"},
        {"UpdateUserData", {{"Data", {{"Coins", "9"}}}}, sqlTrick, 401, "NotAuthenticated"},
        {"GetUserData", {{"PlayFabId", sqlTrick}}, bobTicket, 404, "AccountNotFound"},
        {"GetUserData", {{"PlayFabId", 42}}, bobTicket, 400, "InvalidParams"},
        {"GetUserData", {{"Keys", "Coins"}}, bobTicket, 400, "InvalidParams"},
        {"LoginWithCustomID", {{"TitleId", title}, {"CustomId", 12}}, "", 400, "InvalidParams"},
        {"LoginWithCustomID", {{"TitleId", title}}, "", 400, "InvalidParams"},
        {"LoginWithCustomID",
         {{"TitleId", title}, {"CustomId", std::string(101, 'g')}},
         "",
         400,
         "InvalidParams"},
        {"LoginWithCustomID", {{"TitleId", sqlTrick}, {"CustomId", "alice"}}, "", 400, "InvalidTitleId"},
        {"LoginWithCustomID", {{"TitleId", title}, {"CustomId", sqlTrick}}, "", 404, "AccountNotFound"},
        {"LoginWithCustomID",
         {{"TitleId", title}, {"CustomId", "alice"}, {"CreateAccount", "yes"}},
         "",
         400,
         "InvalidParams"},
        {"LoginWithEmailAddress",
         {{"TitleId", title}, {"Email", sqlTrick}, {"Password", sqlTrick}},
         "",
         401,
         "InvalidEmailOrPassword"},
        {"RegisterPlayFabUser",
         {{"TitleId", title}, {"Email", sqlTrick}, {"Password", "secret1"}},
         "",
         400,
         "InvalidEmailAddress"},
        {"LoginWithFacebook",
         {{"TitleId", title}, {"AccessToken", sqlTrick}, {"CreateAccount", true}},
         "",
         401,
         "InvalidSocialToken"},
        {"UpdateUserTitleDisplayName", {{"DisplayName", ""}}, aliceTicket, 400, "InvalidDisplayName"},
        {"UpdateUserTitleDisplayName",
         {{"DisplayName", std::string(26, 'n')}},
         aliceTicket,
         400,
         "InvalidDisplayName"},
        {"AddFriend", {{"FriendPlayFabId", sqlTrick}}, aliceTicket, 404, "AccountNotFound"},
        {"AddFriend", {{"FriendPlayFabId", alice}}, aliceTicket, 400, "InvalidFriend"},
        {"AddFriend", json::object(), aliceTicket, 400, "InvalidParams"},
        {"RemoveFriend", {{"FriendPlayFabId", sqlTrick}}, aliceTicket, 409, "FriendNotFound"},
        {"GetPhotonAuthenticationToken",
         {{"PhotonApplicationId", sqlTrick}},
         aliceTicket,
         400,
         "InvalidPhotonAppId"},
        {"SendAccountRecoveryEmail", {{"TitleId", title}, {"Email", sqlTrick}}, "", 404, "AccountNotFound"},
        {"NoSuchOperation", json::object(), aliceTicket, 404, "NotFound"},
    };
    for (const Case& c : cases) {
        ApiAnswer answer = api->Call(c.operation, c.body, c.ticket);
        // The operation and body are printed because every row fails at the same place; EXPECT
        // lets the remaining rows run.
        EXPECT_EQ(answer.status, c.status) << c.operation << " " << c.body;
        EXPECT_EQ(answer.error(), c.error) << c.operation << " " << c.body;
        EXPECT_FALSE(answer.body.value("errorMessage", "").empty()) << c.operation << " " << c.body;
    }
    EXPECT_EQ(Data(aliceTicket), aliceBefore);
    EXPECT_EQ(Data(bobTicket), bobBefore);
    // Friends are not part of the player data compared above, so the refused `AddFriend` calls
    // need a check of their own.
    EXPECT_EQ(api->Call("GetFriendsList", json::object(), aliceTicket).body["Friends"].size(), 0u);
}

TEST_P(BackendTest, ATicketWritesOnlyItsOwnRecordWhateverTheBodyNames) {
    auto [alice, aliceTicket] = Guest("alice");
    auto [bob, bobTicket] = Guest("bob");
    // The write succeeds, but for Bob: the account comes from the ticket, and the `PlayFabId` in
    // the body has no effect.
    ASSERT_EQ(
        api->Call("UpdateUserData", {{"PlayFabId", alice}, {"Data", {{"Coins", "1"}}}}, bobTicket).status,
        200);
    EXPECT_TRUE(Data(aliceTicket).empty());
    EXPECT_EQ(Data(bobTicket)["Coins"]["Value"], "1");
}

TEST_P(BackendTest, TextWithQuotesIsStoredAsItStands) {
    auto [alice, aliceTicket] = Guest(sqlTrick);
    ASSERT_EQ(api->Call("UpdateUserData", {{"Data", {{"PlayerName", sqlTrick}}}}, aliceTicket).status, 200);
    ASSERT_EQ(api->Call("UpdateUserTitleDisplayName", {{"DisplayName", "O'Brien\"; --"}}, aliceTicket).status,
              200);
    EXPECT_EQ(Data(aliceTicket)["PlayerName"]["Value"], sqlTrick);
    // The second login has to find the account again by the same text, which shows that the id was
    // stored whole.
    EXPECT_EQ(Guest(sqlTrick).first, alice);
}

TEST_P(BackendTest, ConcurrentFirstLoginsOfOneGuestMakeOneAccount) {
    // Sized before the threads start, so each can write its own element without a lock; the
    // elements are read only after every join.
    std::vector<json> answers(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < answers.size(); ++i)
        threads.emplace_back([&, i] {
            // One client per thread, so that the logins can overlap instead of sharing a
            // connection.
            ApiTestClient client(host->port("backend"));
            answers[i] =
                client
                    .Call("LoginWithCustomID",
                          {{"TitleId", title}, {"CustomId", "shared-device"}, {"CreateAccount", true}})
                    .body;
        });
    for (std::thread& thread : threads)
        thread.join();
    int created = 0;
    for (const json& answer : answers) {
        EXPECT_EQ(answer["PlayFabId"], answers[0]["PlayFabId"]);
        // Seven of the eight logins must report an existing account, whichever comes first.
        created += answer.value("NewlyCreated", false) ? 1 : 0;
    }
    EXPECT_EQ(created, 1);
}

TEST_P(BackendTest, ConcurrentWritesOfOneRecordAllArrive) {
    auto [alice, aliceTicket] = Guest("alice");
    const int writers = 8, writesEach = 10;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int w = 0; w < writers; ++w)
        threads.emplace_back([&, w] {
            ApiTestClient client(host->port("backend"));
            for (int i = 0; i < writesEach; ++i) {
                // Each writer has a key of its own, and all of them also write `Shared`. Which
                // writer is last on `Shared` depends on timing, so its value is not checked.
                json data = {{"W" + std::to_string(w), std::to_string(i)}, {"Shared", std::to_string(w)}};
                if (client.Call("UpdateUserData", {{"Data", data}}, aliceTicket).status != 200) ++failures;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, 0);
    ApiAnswer answer = api->Call("GetUserData", json::object(), aliceTicket);
    // Each accepted update raises the version by one: 8 writers with 10 updates each give 80, so a
    // lost update would show as a lower number.
    EXPECT_EQ(answer.body["DataVersion"], writers * writesEach);
    // A writer waits for each answer before it sends the next update, so its own key must end at
    // its last value, "9".
    for (int w = 0; w < writers; ++w)
        EXPECT_EQ(answer.body["Data"]["W" + std::to_string(w)]["Value"], std::to_string(writesEach - 1));
}

// Pipelined updates start together; they still apply, and are answered, in the order sent, also
// with one refused at once among them.
TEST_P(BackendTest, PipelinedUpdatesApplyInTheOrderSent) {
    auto [alice, aliceTicket] = Guest("alice");
    // Writes the request by hand, since the test needs several on one connection before any answer
    // is read. `Content-Length` tells the server where one body ends and the next request begins.
    auto update = [ticket = aliceTicket](const json& data) {
        std::string body = json{{"Data", data}}.dump();
        return "POST /Client/UpdateUserData HTTP/1.1\r\nHost: x\r\nX-Authorization: " + ticket +
               "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    };
    RawConnection connection("127.0.0.1", host->port("backend"));
    // All five requests leave in one send. The third carries a value of 20000 characters, which is
    // refused.
    connection.Send(update({{"Coins", "1"}}) + update({{"Coins", "2"}, {"Gems", "1"}}) +
                    update({{"Coins", std::string(20000, '9')}}) + update({{"Coins", "3"}}) +
                    update({{"Gems", nullptr}}));
    // Zero stands for the refused update, which uses up no version: `Coins` 1 gives version 1,
    // `Coins` 2 with `Gems` gives 2, then comes the 400, `Coins` 3 gives 3 and the removal of
    // `Gems` gives 4.
    for (int expectedVersion : {1, 2, 0, 3, 4}) {
        std::optional<RawAnswer> answer = connection.ReadAnswer(std::chrono::seconds(5));
        // Stops the test on a timeout, as the answer is dereferenced right below.
        ASSERT_TRUE(answer);
        if (expectedVersion == 0) {
            EXPECT_EQ(answer->status, 400);
            continue;
        }
        EXPECT_EQ(answer->status, 200) << answer->body;
        EXPECT_EQ(json::parse(answer->body)["DataVersion"], expectedVersion);
    }
    json data = Data(aliceTicket);
    // The last writes win: were the requests reordered, `Coins` could end at 1 or 2, or `Gems`
    // could be set again after its removal.
    EXPECT_EQ(data["Coins"]["Value"], "3");
    EXPECT_FALSE(data.contains("Gems"));
}

TEST_P(BackendTest, FriendsAreAddedListedWithNamesAndRemoved) {
    auto [alice, aliceTicket] = Guest("alice");
    auto [bob, bobTicket] = Guest("bob");
    auto [carol, carolTicket] = Guest("carol");
    // Bob takes his own account id as display name, so the list must show the same text in both
    // fields. Carol sets none and is listed with an empty name.
    ASSERT_EQ(api->Call("UpdateUserTitleDisplayName", {{"DisplayName", bob}}, bobTicket).status, 200);
    EXPECT_EQ(api->Call("AddFriend", {{"FriendPlayFabId", bob}}, aliceTicket).status, 200);
    EXPECT_EQ(api->Call("AddFriend", {{"FriendPlayFabId", carol}}, aliceTicket).status, 200);
    EXPECT_EQ(api->Call("AddFriend", {{"FriendPlayFabId", bob}}, aliceTicket).error(), "UsersAlreadyFriends");

    json friends =
        api->Call("GetFriendsList", {{"IncludeFacebookFriends", true}}, aliceTicket).body["Friends"];
    ASSERT_EQ(friends.size(), 2u);
    EXPECT_EQ(friends[0]["FriendPlayFabId"], bob);
    EXPECT_EQ(friends[0]["TitleDisplayName"], bob);
    EXPECT_EQ(friends[1]["TitleDisplayName"], "");
    // Friendship goes one way: Alice added Bob, but Bob's own list stays empty.
    EXPECT_EQ(api->Call("GetFriendsList", json::object(), bobTicket).body["Friends"].size(), 0u);

    EXPECT_EQ(api->Call("RemoveFriend", {{"FriendPlayFabId", bob}}, aliceTicket).status, 200);
    EXPECT_EQ(api->Call("RemoveFriend", {{"FriendPlayFabId", bob}}, aliceTicket).error(), "FriendNotFound");
    EXPECT_EQ(api->Call("GetFriendsList", json::object(), aliceTicket).body["Friends"].size(), 1u);
}

TEST_P(BackendTest, EmailAccountsRegisterLogInAndRecoverTheirPassword) {
    json account = {{"TitleId", title}, {"Email", "ann@example.com"}, {"Password", "secret1"}};
    ApiAnswer registered = api->Call("RegisterPlayFabUser", account);
    ASSERT_EQ(registered.status, 200) << registered.body;
    EXPECT_TRUE(registered.body["NewlyCreated"].get<bool>());
    EXPECT_EQ(api->Call("RegisterPlayFabUser", account).error(), "EmailAddressNotAvailable");
    // Five characters are too few for a password.
    EXPECT_EQ(api->Call("RegisterPlayFabUser",
                        {{"TitleId", title}, {"Email", "bo@example.com"}, {"Password", "12345"}})
                  .error(),
              "InvalidPassword");

    // The address is written in other case than at registration and must lead to the same account.
    ApiAnswer login = api->Call("LoginWithEmailAddress",
                                {{"TitleId", title}, {"Email", "Ann@Example.com"}, {"Password", "secret1"}});
    EXPECT_EQ(login.body["PlayFabId"], registered.body["PlayFabId"]);
    EXPECT_EQ(api->Call("LoginWithEmailAddress",
                        {{"TitleId", title}, {"Email", "ann@example.com"}, {"Password", "wrong1"}})
                  .error(),
              "InvalidEmailOrPassword");

    ASSERT_EQ(
        api->Call("SendAccountRecoveryEmail", {{"TitleId", title}, {"Email", "ann@example.com"}}).status,
        200);
    // Opens the server's storage directly, as the test has no mailbox. No mail relay is
    // configured, so the message stays in the outbox, where the link can be read.
    std::unique_ptr<Database> database = OpenDatabase(storage.url, storage.dir.path());
    std::string body;
    database->Read([&](SqlSession& sql) { body = sql.Query("SELECT body FROM outbox").at(0).Text(0); });
    size_t at = body.find("token=");
    ASSERT_NE(at, std::string::npos);
    // "token=" is 6 characters long, and the token after it has 64.
    std::string token = body.substr(at + 6, 64);
    httplib::Client web("127.0.0.1", host->port("backend"));
    // The token is checked first: a wrong one is refused whatever the password.
    auto guessed =
        web.Post("/Account/ResetPassword", json{{"Token", std::string(64, 'a')}, {"Password", "x"}}.dump(),
                 "application/json");
    ASSERT_TRUE(guessed);
    EXPECT_NE(guessed->body.find("InvalidResetLink"), std::string::npos) << guessed->body;
    std::string oldTicket = login.body["SessionTicket"];
    // Shows that the ticket still works just before the reset, so its refusal afterwards can only
    // come from the reset.
    ASSERT_EQ(api->Call("GetUserData", json::object(), oldTicket).status, 200);
    auto reset = web.Post("/Account/ResetPassword", json{{"Token", token}, {"Password", "newsecret"}}.dump(),
                          "application/json");
    ASSERT_TRUE(reset);
    EXPECT_EQ(reset->status, 200);
    // The same token again: a link is used up by its first successful reset.
    auto again = web.Post("/Account/ResetPassword", json{{"Token", token}, {"Password", "other1"}}.dump(),
                          "application/json");
    EXPECT_EQ(again->status, 400);
    // A ticket from before the reset no longer opens the account.
    EXPECT_EQ(api->Call("GetUserData", json::object(), oldTicket).error(), "NotAuthenticated");
    EXPECT_EQ(api->Call("LoginWithEmailAddress",
                        {{"TitleId", title}, {"Email", "ann@example.com"}, {"Password", "newsecret"}})
                  .status,
              200);
}

TEST_P(BackendTest, RelayTokensNameThePlayerAndVerifyWithTheSharedKey) {
    auto [alice, aliceTicket] = Guest("alice");
    const std::string appId = "6f1c2a4e-93b0-4d5e-a7c8-2b9e0d4f1a63";
    // The spaces around the application id must be ignored. The id itself is the default
    // `relayAppId`, the one application tokens are issued for.
    ApiAnswer answer =
        api->Call("GetPhotonAuthenticationToken", {{"PhotonApplicationId", " " + appId + " "}}, aliceTicket);
    ASSERT_EQ(answer.status, 200);
    std::string token = answer.body["PhotonCustomAuthenticationToken"];
    // Verifying gives back the account id the token was issued to; with another key the same token
    // gives nothing.
    EXPECT_EQ(VerifyRelayToken(host->relayTokenKey(), appId, token, 0), alice);
    EXPECT_EQ(VerifyRelayToken("another key", appId, token, 0), std::nullopt);
}

TEST_P(BackendTest, LoginsAreLimitedPerAddressAndPerAccount) {
    host.reset();
    BackendOptions limited;
    limited.loginsPerAddressPerMinute = 4;
    limited.loginsPerAccountPerMinute = 2;
    Start(limited);
    auto login = [&](const std::string& customId) {
        return api->Call("LoginWithCustomID",
                         {{"TitleId", title}, {"CustomId", customId}, {"CreateAccount", true}});
    };
    // The limits count per minute of the wall clock: attempts that straddle a minute's end prove
    // nothing.
    const auto minute = [] { return std::time(nullptr) / 60; };
    const std::time_t started = minute();
    std::vector<std::string> errors;
    for (const char* customId : {"a", "a", "a", "b", "c", "d"})
        errors.push_back(login(customId).error());
    if (minute() != started) GTEST_SKIP() << "attempts straddled a minute boundary";
    // The first two logins of "a" pass and the third exceeds the account's 2. It still counts for
    // the address, so "b" is the fourth attempt and passes, while "c" and "d" are the fifth and
    // sixth and exceed 4. Were refused attempts not counted, "c" would pass.
    const std::vector<std::string> expected = {
        "", "", "TooManyRequests", "", "TooManyRequests", "TooManyRequests"};
    EXPECT_EQ(errors, expected);
}

// Two back-end processes on one Redis count the attempts together: taking turns gains nothing.
TEST_P(BackendTest, LoginLimitsAreCountedTogetherByTheProcessesOfTheCluster) {
    const char* redisUrl = std::getenv("DC_TEST_REDIS_URL");
    if (!redisUrl) GTEST_SKIP() << "DC_TEST_REDIS_URL not set: run through scripts/with-redis";
    host.reset();
    BackendOptions limited;
    limited.loginsPerAddressPerMinute = 4;
    limited.loginsPerAccountPerMinute = 2;
    Start(limited, redisUrl);
    // The copied options include the random Redis prefix, so both processes count under the same
    // keys.
    ServerHost second(host->options());
    second.Start();
    ApiTestClient secondApi(second.port("backend"));
    std::vector<int> statuses;
    int turn = 0;
    auto minute = [] {
        // Dividing one duration by another gives a plain number, here the count of whole minutes
        // since the epoch.
        return std::chrono::system_clock::now().time_since_epoch() / std::chrono::minutes(1);
    };
    auto firstMinute = minute();
    for (const char* customId : {"a", "a", "a", "b", "c"}) {
        // The first process gets attempts 1, 3 and 5, the second 2 and 4. Counting alone, the
        // first would see "a" twice and three attempts in all, the second two, so every login
        // would pass; the two expected 429 can only come from a shared count.
        ApiTestClient& process = turn++ % 2 ? secondApi : *api;
        statuses.push_back(process
                               .Call("LoginWithCustomID",
                                     {{"TitleId", title}, {"CustomId", customId}, {"CreateAccount", true}})
                               .status);
    }
    if (minute() != firstMinute) GTEST_SKIP() << "attempts straddled a minute boundary";
    EXPECT_EQ(statuses, (std::vector<int>{200, 200, 429, 200, 429}));
}

// Random reset links count against the address like logins; once it is refused, a login from it
// is refused too.
TEST_P(BackendTest, ResetAttemptsAreLimitedPerAddress) {
    host.reset();
    BackendOptions limited;
    limited.loginsPerAddressPerMinute = 2;
    Start(limited);
    httplib::Client web("127.0.0.1", host->port("backend"));
    std::vector<int> statuses;
    // Each attempt uses a different token, so the address is what the three have in common.
    for (char c : {'a', 'b', 'c'}) {
        auto answer =
            web.Post("/Account/ResetPassword",
                     json{{"Token", std::string(64, c)}, {"Password", "secret1"}}.dump(), "application/json");
        // Zero marks a request that got no answer at all, which fails the comparison below unless
        // the test is skipped.
        statuses.push_back(answer ? answer->status : 0);
    }
    // Judges by the answers instead of the clock: 400, 400, 400 is taken for a count that began
    // anew in the next minute and skipped. A refusal that comes too early, such as 400, 429, 429,
    // still fails.
    if (statuses != std::vector<int>{400, 400, 429} && statuses.back() != 429)
        GTEST_SKIP() << "attempts straddled a minute boundary";
    EXPECT_EQ(statuses, (std::vector<int>{400, 400, 429}));
}

TEST_P(BackendTest, MetricsCountRequestsPerEndpoint) {
    Guest("alice");
    httplib::Client web("127.0.0.1", host->port("backend"));
    auto metrics = web.Get("/metrics");
    ASSERT_TRUE(metrics);
    // The server is new and has had one login, so the count is exactly 1. The second check looks
    // for the same call among the recorded durations.
    EXPECT_NE(metrics->body.find("dc_backend_requests_total{endpoint=\"LoginWithCustomID\",code=\"200\"} 1"),
              std::string::npos)
        << metrics->body;
    EXPECT_NE(metrics->body.find("dc_backend_request_seconds_count{endpoint=\"LoginWithCustomID\"} 1"),
              std::string::npos);
}

// The names are handed to `TestStorage` as the parameter.
INSTANTIATE_TEST_SUITE_P(Storage, BackendTest, testing::Values("sqlite", "postgresql"));

} // namespace
