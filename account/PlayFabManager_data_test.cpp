/*
 * Exercises how the account manager creates, loads and edits a player's record against a back-end
 * that the test starts itself, once per storage engine. A typical test logs in a fresh guest,
 * calls the manager, and lets Settle run frames until no call is pending before it looks at the
 * outcome. Two copies of the record matter throughout: the local one behind LocalPlayerData, which
 * GameManager holds, and the stored one, which Load fetches again. Comparing them shows which
 * changes are visible at once and which reach the back-end. The last test checks bot sequences in
 * a bare world and needs no back-end.
 */
#include "account/MyPlayerData.h"
#include "account/PlayFabManager.h"
#include "account/StaticStrings.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "match/GameManager.h"
#include "platform/backend/BackendClient.h"
#include "server/common/TestStorage.h"
#include "server/host/ServerHost.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace dc {
namespace {

using namespace std::chrono_literals;

// One device (a world on the virtual clock) with a PlayFabManager, logged in as a new guest
// against the real back-end on loopback (SQLite, or the PostgreSQL of DC_TEST_POSTGRES_URL).
class PlayFabManagerData : public ::testing::TestWithParam<std::string> {
protected:
    // The order is fixed by what each step needs: the host must be started before its port can be
    // put in the address, and the world must be in scope before the calls that take no world
    // argument, such as BackendClient::Current and GameObject::Create.
    void SetUp() override {
        storage = std::make_unique<server::TestStorage>(GetParam());
        // A skip returns from SetUp with host, world and scope still null. GoogleTest runs
        // TearDown all the same, which is why that checks host before stopping it.
        if (!storage->available) GTEST_SKIP() << "DC_TEST_POSTGRES_URL is not set";
        server::ServerHostOptions options;
        options.dataDir = storage->dir.path();
        options.databaseUrl = storage->url;
        options.only = {"backend"};
        host = std::make_unique<server::ServerHost>(options);
        host->Start();

        WorldOptions worldOptions;
        worldOptions.logToConsole = false;
        world = std::make_unique<World>(worldOptions);
        scope = std::make_unique<World::Scope>(*world);
        // An empty builder is enough, because the tests look only at the name of the active scene.
        world->scenes().Register("MenuScene", [](World&) {});
        BackendClient::Current().Configure("http://127.0.0.1:" + std::to_string(host->port("backend")),
                                           StaticStrings::PlayFabTitleID);
        GameObject& object = GameObject::Create("PlayFabManager");
        object.DontDestroyOnLoad();
        manager = &object.AddComponent<PlayFabManager>();
    }

    // Undone in reverse: the scope refers to the world and goes first, then the world with its
    // objects, and the host stops last, when no client is left.
    void TearDown() override {
        scope.reset();
        world.reset();
        if (host) host->Stop();
    }

    // Runs frames until every back-end call has answered (bounded in real time).
    void Settle() {
        // The world's clock is virtual but the answers come over a real connection, so the limit
        // uses the steady clock. The body runs before the test of pending, so a call that a
        // callback issues during the tick is waited for too.
        auto deadline = std::chrono::steady_clock::now() + 10s;
        do {
            world->tick();
            std::this_thread::sleep_for(1ms);
        } while (BackendClient::Current().pending() > 0 && std::chrono::steady_clock::now() < deadline);
        // A fatal assertion in a helper leaves only the helper; the calling test carries on after
        // it.
        ASSERT_EQ(BackendClient::Current().pending(), 0u) << "a back-end call did not answer in time";
    }

    // The counter gives each login in a test its own custom id, and the final assertion proves
    // that the back-end made an account instead of finding one.
    void LoginNewGuest() {
        bool created = false;
        BackendClient::Current().LoginWithCustomID(
            "guest-" + std::to_string(++guests), true,
            [&](const LoginResult& result) {
                manager->PlayFabId = result.PlayFabId;
                created = result.NewlyCreated;
            },
            [](const BackendError& error) { ADD_FAILURE() << error.errorMessage; });
        Settle();
        ASSERT_TRUE(created);
    }

    // The record as the back-end holds it, loaded the way the login does.
    MyPlayerData& Load() {
        manager->getPlayerDataRequest();
        Settle();
        return LocalPlayerData();
    }

    bool Logged(const std::string& text) const { return world->log().Contains(text); }
    // Compares whole lines, so a longer line that merely contains the text is not counted.
    int CountLogged(const std::string& text) const {
        int count = 0;
        for (const LogLine& line : world->log().capture())
            count += line.text == text;
        return count;
    }

    std::unique_ptr<server::TestStorage> storage;
    std::unique_ptr<server::ServerHost> host;
    std::unique_ptr<World> world;
    std::unique_ptr<World::Scope> scope;
    PlayFabManager* manager = nullptr;
    int guests = 0;
};

TEST_P(PlayFabManagerData, NewAccountsStartWithTheInitialRecordOfTheirKind) {
    struct Case {
        bool fb;
        int coins;
        const char* avatarIndex;
    };
    for (Case c : {Case{false, 2500, "0"}, Case{true, 10000, "fb"}}) {
        // Both kinds of account run in one test body, so the local record of the first must be
        // dropped before the second starts.
        GameManager::Instance().myPlayerData.reset();
        // -1 marks a record that was never loaded; a loaded new account reports 0 games, as
        // checked further down.
        EXPECT_EQ(LocalPlayerData().GetPlayedGamesCount(), -1) << "before the first load";
        EXPECT_EQ(LocalPlayerData().GetCoins(), 0);

        LoginNewGuest();
        manager->setInitNewAccountData(c.fb);
        Settle();
        EXPECT_TRUE(Logged("Data updated successfull "));
        EXPECT_FALSE(LocalPlayerData().data) << "the write reaches the back-end only";

        MyPlayerData& record = Load();
        EXPECT_EQ(record.GetCoins(), c.coins);
        EXPECT_EQ(record.GetAvatarIndex(), c.avatarIndex);
        EXPECT_EQ(record.GetPlayedGamesCount(), 0);
        EXPECT_EQ(record.GetChats(), "");
        EXPECT_EQ(record.GetEmoji(), "");
        EXPECT_EQ(record.data->at("TitleFirstLogin").Value, "1");
        EXPECT_EQ(record.data->count("PlayerName"), 0u);
        // The initial record has no PlayerName, and a load without one leaves "Error" as the local
        // name.
        EXPECT_EQ(GameManager::Instance().nameMy, "Error");
        EXPECT_TRUE(Logged("Get player data request!!"));
        EXPECT_TRUE(Logged("MY DATA LOADED"));
        EXPECT_TRUE(Logged("Get player data request finish!!"));
    }
}

TEST_P(PlayFabManagerData, MenuLoadsOnlyOnceTheRelayClientIsInItsLobby) {
    LoginNewGuest();
    manager->setInitNewAccountData(false);
    Settle();
    Load();
    world->advance(1.0);
    EXPECT_NE(world->scenes().activeSceneName(), "MenuScene");
    // One flag alone must not be enough. The load has long finished by now, so the wait has to go
    // on by itself and notice the second flag within 0.2 seconds.
    manager->isInMaster = true;
    world->advance(1.0);
    EXPECT_NE(world->scenes().activeSceneName(), "MenuScene");
    manager->isInLobby = true;
    world->advance(0.2);
    EXPECT_EQ(world->scenes().activeSceneName(), "MenuScene");
}

TEST_P(PlayFabManagerData, AFailedLoadIsLoggedAndLeavesTheSplash) {
    LoginNewGuest();
    manager->PlayFabId = "0000000000000000";
    // Both flags are set in advance, so the failed load is the only thing left that can keep the
    // menu from opening.
    manager->isInMaster = manager->isInLobby = true;
    Load();
    world->advance(1.0);
    EXPECT_NE(world->scenes().activeSceneName(), "MenuScene");
    EXPECT_FALSE(LocalPlayerData().data);
    bool logged = false;
    // The prefix is 19 characters long, so a size above 19 means that at least one character of
    // message follows it.
    for (const LogLine& line : world->log().capture())
        logged |= line.text.starts_with("Data updated error ") && line.text.size() > 19;
    EXPECT_TRUE(logged) << "the error line carries the back-end's message";
}

TEST_P(PlayFabManagerData, FirstTitleLoginWritesTheInitialRecordOnce) {
    LoginNewGuest();
    manager->CheckIfFirstTitleLogin(manager->PlayFabId, false);
    Settle(); // also the write that follows the check's read
    EXPECT_EQ(CountLogged("First login for this title. Set initial data"), 1);
    EXPECT_EQ(Load().GetCoins(), 2500);

    LocalPlayerData().UpdateUserData({{"Coins", "40"}});
    // Passing true would give 10000 coins if the record were written again, so the 40 read back
    // shows that nothing was overwritten.
    manager->CheckIfFirstTitleLogin(manager->PlayFabId, true);
    Settle();
    EXPECT_EQ(CountLogged("First login for this title. Set initial data"), 1);
    EXPECT_EQ(Load().GetCoins(), 40) << "an initialised record is left alone";
}

TEST_P(PlayFabManagerData, CoinsAddUpThroughTheCacheAndOnlyGainsFly) {
    LoginNewGuest();
    manager->setInitNewAccountData(false);
    Settle();
    Load();
    std::vector<int> flights;
    manager->coinFlyEffect = [&](int coins) { flights.push_back(coins); };

    manager->addCoinsRequest(-1000);
    // Checked before Settle: the local record changes at once, 2500 - 1000 = 1500, without waiting
    // for the back-end.
    EXPECT_EQ(LocalPlayerData().GetCoins(), 1500);
    EXPECT_TRUE(flights.empty());
    Settle();
    EXPECT_EQ(Load().GetCoins(), 1500);

    manager->addCoinsRequest(250);
    // No Settle between the two calls. Each must start from the local total, 1500 + 250 + 250 =
    // 2000; if both started from 1500, the result would be 1750.
    manager->addCoinsRequest(250);
    EXPECT_EQ(flights, (std::vector<int>{7, 7}));
    Settle();
    EXPECT_EQ(Load().GetCoins(), 2000) << "the second addition saw the first one's result";
}

TEST_P(PlayFabManagerData, BoughtPacksAppendToTheListAndOwnershipIsExact) {
    LoginNewGuest();
    manager->setInitNewAccountData(false);
    Settle();
    Load();
    manager->updateBoughtChats(13);
    manager->UpdateBoughtEmojis(2);
    Settle();
    MyPlayerData& record = Load();
    EXPECT_EQ(record.GetChats(), ";'13'");
    // The quotes around each number make the match exact: neither 1 nor 3 is found inside '13'.
    EXPECT_FALSE(MyPlayerData::IsPackOwned(record.GetChats(), 1));
    EXPECT_FALSE(MyPlayerData::IsPackOwned(record.GetChats(), 3));
    EXPECT_EQ(record.GetEmoji(), ";'2'");

    manager->updateBoughtChats(3);
    manager->updateBoughtChats(3);
    Settle();
    // A repeated purchase is appended again, not merged, and ownership still reads correctly from
    // such a list.
    EXPECT_EQ(Load().GetChats(), ";'13';'3';'3'");
    EXPECT_TRUE(MyPlayerData::IsPackOwned(LocalPlayerData().GetChats(), 3));
}

TEST_P(PlayFabManagerData, AFirstFreeGiftReachesTheBackEndButNotTheCache) {
    LoginNewGuest();
    manager->setInitNewAccountData(false);
    Settle();
    Load();
    // Reading the gift time of a record that has no FreeGift also sends a write, which is what the
    // later Settle waits for. The local record stays without the entry until it is loaded again.
    std::string stamp = LocalPlayerData().GetLastGiftTime();
    EXPECT_EQ(LocalPlayerData().data->count("FreeGift"), 0u);
    Settle();
    EXPECT_EQ(Load().GetLastGiftTime(), stamp) << "the next load brings it";
}

// The parameter serves as the storage choice and as the test name's suffix, so it may hold only
// characters that GoogleTest accepts in names.
INSTANTIATE_TEST_SUITE_P(Storage, PlayFabManagerData, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

TEST(PlayFabManagerBots, SequencesDrawnHereAreReadBackIntoTheSharedState) {
    WorldOptions options;
    options.logToConsole = false;
    World world(options);
    World::Scope scope(world);
    auto& manager = GameObject::Create("PlayFabManager").AddComponent<PlayFabManager>();
    // A round trip: what generateBotMoves returns is fed straight to extractBotMoves, which fills
    // the dice values and delays in GameManager.
    manager.extractBotMoves(manager.generateBotMoves());
    GameManager& gameManager = GameManager::Instance();
    ASSERT_EQ(gameManager.botDiceValues.size(), 100u);
    ASSERT_EQ(gameManager.botDelays.size(), 100u);
    for (int value : gameManager.botDiceValues)
        EXPECT_TRUE(value >= 1 && value <= 6);
}

} // namespace
} // namespace dc
