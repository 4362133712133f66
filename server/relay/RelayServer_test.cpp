/*
 * Exercises a running relay through real client connections: players authenticate, meet in rooms
 * and lobbies, exchange properties and events, and leave or are cut off. Requests return at once
 * and their outcomes come later as callbacks, which a test client records as text lines in seen,
 * such as "join-failed:3:..." with the relay's code and message. A test therefore sends a request,
 * pumps until the expected line turns up, and then checks the client's copy of the room. Messages
 * of two clients travel on separate connections, so a step that depends on another client's
 * request first waits for its effect or pumps for a while.
 */
#include "engine/core/World.h"
#include "server/relay/RelayTestKit.h"
#include "wire/SessionMessages.h"

namespace dc::server::testing {
namespace {

using namespace std::chrono_literals;

// The match key goes under "m", the property that the random joins here filter by. "m" and "v" are
// named as lobby properties although "v" gets no value, while "fp" is set but not named, so it is
// known to the room's players without being listed.
RelayRoomOptions RandomRoom(const std::string& matchKey) {
    RelayRoomOptions options;
    options.maxPlayers = 2;
    options.customRoomProperties = {{"m", wire::Value(matchKey)}, {"fp", wire::Value(1)}};
    options.customRoomPropertiesForLobby = {"m", "v"};
    return options;
}

TEST_F(RelayFixture, SameMatchKeyMeetsAndOtherKeysOrVersionsDoNot) {
    TestClient& a = Connected("A");
    // No room exists yet, so the random join fails with code 5. The client stays connected and can
    // create the room itself, which is the usual sequence for a first player.
    ASSERT_TRUE(a.client.JoinRandomRoom({{"m", "ClassicTwoPlayer500"}}));
    ASSERT_TRUE(PumpUntil([&] { return a.seen.SawPrefix("random-failed:"); }));
    EXPECT_TRUE(a.seen.Saw("random-failed:5:random join failed"));
    ASSERT_TRUE(a.client.CreateRoom("", RandomRoom("ClassicTwoPlayer500")));
    ASSERT_TRUE(PumpUntil([&] { return a.seen.Saw("joined"); }));
    EXPECT_TRUE(a.seen.Saw("created"));
    EXPECT_FALSE(a.client.CurrentRoom()->name.empty()); // named by the relay
    EXPECT_TRUE(a.client.IsMasterClient());

    TestClient& b = Connected("B");
    ASSERT_TRUE(b.client.JoinRandomRoom({{"m", "ClassicTwoPlayer500"}}));
    // B's join and A's notice of it arrive on different connections in no fixed order, so both are
    // awaited before either copy of the room is read.
    ASSERT_TRUE(PumpUntil([&] { return b.seen.Saw("joined") && a.seen.Saw("entered:B"); }));
    EXPECT_FALSE(b.seen.Saw("created"));
    EXPECT_EQ(b.client.CurrentRoom()->name, a.client.CurrentRoom()->name);
    // "fp" is not a lobby property: a player who enters gets the room's full table, not just the
    // listed part.
    EXPECT_EQ(b.client.CurrentRoom()->customProperties.at("fp"), wire::Value(1));
    ASSERT_EQ(b.client.CurrentRoom()->playerCount(), 2);
    EXPECT_EQ(b.client.CurrentRoom()->players[0].nickName, "A");
    EXPECT_TRUE(b.client.CurrentRoom()->players[0].isMasterClient);

    struct Case {
        const char* id;
        const char* version;
        const char* key;
    };
    for (const Case& c : {Case{"C", "1.4", "ClassicTwoPlayer1000"}, Case{"D", "1.4", "MasterTwoPlayer500"},
                          Case{"E", "1.3", "ClassicTwoPlayer500"}}) {
        TestClient& other = Connected(c.id, c.version);
        ASSERT_TRUE(other.client.JoinRandomRoom({{"m", c.key}}));
        EXPECT_TRUE(PumpUntil([&] { return other.seen.Saw("random-failed:5:random join failed"); })) << c.id;
    }
}

TEST_F(RelayFixture, PrivateRoomIsListedInTheLobbyWithItsStakeAndJoinedByName) {
    TestClient& lobby = InLobby("L");

    TestClient& owner = Connected("O");
    RelayRoomOptions options;
    options.maxPlayers = 4;
    options.customRoomProperties = {{"pc", wire::Value(2000)}};
    options.customRoomPropertiesForLobby = {"pc"};
    ASSERT_TRUE(owner.client.CreateRoom("12345678", options));

    // Searches the lobby client's current list afresh at every call. The pointer leads into that
    // list, which updates may change, so it is not kept across a pump.
    auto listed = [&]() -> const RelayRoomInfo* {
        for (const RelayRoomInfo& room : lobby.client.RoomList())
            if (room.name == "12345678") return &room;
        return nullptr;
    };
    ASSERT_TRUE(PumpUntil([&] { return listed() != nullptr; }));
    EXPECT_EQ(listed()->customProperties.at("pc"), wire::Value(2000));
    EXPECT_EQ(listed()->maxPlayers, 4);
    // The owner entered the room by creating it and already counts as a player.
    EXPECT_EQ(listed()->playerCount, 1);

    // A client arriving later gets the whole list at once.
    TestClient& late = Connected("Late");
    ASSERT_TRUE(late.client.JoinLobby());
    ASSERT_TRUE(PumpUntil([&] { return late.client.RoomList().size() == 1; }));

    ASSERT_TRUE(lobby.client.JoinRoom("12345678"));
    ASSERT_TRUE(PumpUntil([&] { return lobby.seen.Saw("joined") && owner.seen.Saw("entered:L"); }));
    // Entering a room takes a client out of the lobby, so the remaining checks of the list use the
    // late client.
    EXPECT_FALSE(lobby.client.InLobby());
    ASSERT_TRUE(PumpUntil(
        [&] { return late.client.RoomList().size() == 1 && late.client.RoomList()[0].playerCount == 2; }));

    // Closing the room (not open, not visible) takes it off the list.
    ASSERT_TRUE(owner.client.SetRoomOpenAndVisible(false, false));
    // The room itself still exists with both its players; what disappears is its entry in the
    // lobby.
    ASSERT_TRUE(PumpUntil([&] { return late.client.RoomList().empty(); }));
}

TEST_F(RelayFixture, AnUnlistedRoomIsShownToNobodyAndFoundOnlyByItsExactName) {
    TestClient& lobby = InLobby("L");

    TestClient& owner = Connected("O");
    RelayRoomOptions options;
    options.maxPlayers = 4;
    // Being unlisted is separate from being closed or invisible: the room stays open, so a player
    // who knows its name can still find and join it.
    options.isListed = false;
    options.customRoomProperties = {{"pc", wire::Value(2000)}, {"secret", wire::Value(1)}};
    options.customRoomPropertiesForLobby = {"pc"};
    ASSERT_TRUE(owner.client.CreateRoom("87654321", options));
    ASSERT_TRUE(PumpUntil([&] { return owner.seen.Saw("joined"); }));

    // Neither the lobby's updates, nor a late arrival's full list, nor a random join see it.
    TestClient& late = Connected("Late");
    ASSERT_TRUE(late.client.JoinLobby());
    // The list is empty both before it arrives and when it holds no rooms, so the callback is
    // awaited first; otherwise the next check would pass without proving anything.
    ASSERT_TRUE(PumpUntil([&] { return late.seen.Saw("room-list"); }));
    EXPECT_TRUE(late.client.RoomList().empty());
    EXPECT_TRUE(lobby.client.RoomList().empty());
    // An empty filter asks for no particular property, so the failure comes from the room being
    // unlisted and not from a mismatch.
    ASSERT_TRUE(late.client.JoinRandomRoom({}));
    ASSERT_TRUE(PumpUntil([&] { return late.seen.SawPrefix("random-failed:5"); }));

    // The exact name finds it with its listed keys only; a near name does not.
    struct Found : RelayCallbacks {
        // Set by a successful lookup alone, so the failed lookup that comes first leaves it empty.
        RelayProperties listed;
        void OnRoomFound(const std::string&, bool found, const RelayProperties& properties,
                         const std::string&) override {
            if (found) listed = properties;
        }
    } found;
    lobby.client.AddCallbackTarget(&found);
    // The first seven of the room's eight digits: a prefix of the name is not a match.
    ASSERT_TRUE(lobby.client.FindRoom("8765432"));
    ASSERT_TRUE(PumpUntil([&] { return lobby.seen.Saw("not-found:8765432:room not found"); }));
    ASSERT_TRUE(lobby.client.FindRoom("87654321"));
    ASSERT_TRUE(PumpUntil([&] { return lobby.seen.Saw("found:87654321"); }));
    // The whole table is compared, so the test would also fail if "secret", which is not a lobby
    // property, were given to a player outside the room.
    EXPECT_EQ(found.listed, (RelayProperties{{"pc", wire::Value(2000)}}));
    // The target is a local object while the client belongs to the fixture, so it is removed
    // before it goes out of scope.
    lobby.client.RemoveCallbackTarget(&found);
    ASSERT_TRUE(lobby.client.JoinRoom("87654321"));
    ASSERT_TRUE(PumpUntil([&] { return owner.seen.Saw("entered:L"); }));

    // Started (closed and invisible), it is not found any more.
    ASSERT_TRUE(owner.client.SetRoomOpenAndVisible(false, false));
    // The owner's change and the late client's lookup use different connections, so nothing orders
    // them. The pause gives the change time to reach the relay first.
    PumpFor(std::chrono::milliseconds(50));
    ASSERT_TRUE(late.client.FindRoom("87654321"));
    ASSERT_TRUE(PumpUntil([&] { return late.seen.Saw("not-found:87654321:room not found"); }));
}

TEST_F(RelayFixture, RoomLookupsFasterThanThreeASecondAreRefused) {
    TestClient& guesser = Connected("G");
    // Codes 0 to 3 make four lookups in one burst against the default limit of three a second:
    // 10000000 to 10000002 are answered, and 10000003 is over the limit.
    for (int code = 0; code < 4; ++code)
        ASSERT_TRUE(guesser.client.FindRoom("1000000" + std::to_string(code)));
    // The refusal answers the last of the four requests, so once it is here the three earlier
    // answers can be checked without waiting again.
    ASSERT_TRUE(PumpUntil(
        [&] { return guesser.seen.Saw("not-found:10000003:refused: more than 3 room lookups per second"); }));
    for (int code = 0; code < 3; ++code)
        EXPECT_TRUE(guesser.seen.Saw("not-found:1000000" + std::to_string(code) + ":room not found"));
    // The next second answers again.
    PumpFor(std::chrono::milliseconds(1050));
    // After 1050 ms the three answered lookups are more than a second old and no longer count
    // against the limit.
    ASSERT_TRUE(guesser.client.FindRoom("10000009"));
    EXPECT_TRUE(PumpUntil([&] { return guesser.seen.Saw("not-found:10000009:room not found"); }));
}

TEST_F(RelayFixture, RefusedCreatesAndJoinsCarryACodeAndMessage) {
    TestClient& owner = Connected("O");
    RelayRoomOptions two;
    two.maxPlayers = 2;
    ASSERT_TRUE(owner.client.CreateRoom("full", two));
    ASSERT_TRUE(PumpUntil([&] { return owner.seen.Saw("joined"); }));
    TestClient& second = Connected("S");
    // Fills the room: the owner and this player take both of its two seats, so the later join by X
    // meets a full room.
    ASSERT_TRUE(second.client.JoinRoom("full"));
    ASSERT_TRUE(PumpUntil([&] { return second.seen.Saw("joined"); }));

    TestClient& closer = Connected("C");
    ASSERT_TRUE(closer.client.CreateRoom("closed", RelayRoomOptions{}));
    ASSERT_TRUE(PumpUntil([&] { return closer.seen.Saw("joined"); }));
    // Closed but still visible. The room exists and has free seats, so a join is refused for being
    // closed, with code 4, and not as missing or full.
    ASSERT_TRUE(closer.client.SetRoomOpenAndVisible(false, true));

    TestClient& x = Connected("X");
    struct Case {
        // A request is kept as a function so that building the table sends nothing; the loop sends
        // one and waits for its answer before it goes on to the next.
        std::function<bool()> request;
        std::string expected;
    };
    const Case cases[] = {
        {[&] { return x.client.JoinRoom("nowhere"); }, "join-failed:2:room \"nowhere\" does not exist"},
        {[&] { return x.client.JoinRoom("full"); }, "join-failed:3:room \"full\" is full"},
        {[&] { return x.client.JoinRoom("closed"); }, "join-failed:4:room \"closed\" is closed"},
        {[&] { return x.client.CreateRoom("full", two); },
         "create-failed:1:a room named \"full\" already exists"},
    };
    PumpFor(50ms); // the close reaches the relay
    for (const Case& c : cases) {
        ASSERT_TRUE(c.request());
        EXPECT_TRUE(PumpUntil([&] { return x.seen.Saw(c.expected); })) << c.expected;
        EXPECT_TRUE(x.client.IsConnectedAndReady()); // still on the master server, free to try again
    }
}

TEST_F(RelayFixture, EarliestRemainingPlayerBecomesMasterWithANoticeToAll) {
    TestClient& a = Connected("A");
    ASSERT_TRUE(a.client.CreateRoom("r", RelayRoomOptions{}));
    ASSERT_TRUE(PumpUntil([&] { return a.seen.Saw("joined"); }));
    TestClient& b = Connected("B");
    TestClient& c = Connected("C");
    ASSERT_TRUE(b.client.JoinRoom("r"));
    // B must be inside before C asks to join. Arrival order decides who becomes master next, and
    // two joins under way at once could arrive either way round.
    ASSERT_TRUE(PumpUntil([&] { return b.seen.Saw("joined"); }));
    ASSERT_TRUE(c.client.JoinRoom("r"));
    ASSERT_TRUE(PumpUntil([&] { return c.seen.Saw("joined") && b.seen.Saw("entered:C"); }));

    ASSERT_TRUE(a.client.LeaveRoom());
    ASSERT_TRUE(PumpUntil([&] { return b.seen.Saw("master:B") && c.seen.Saw("master:B"); }));
    EXPECT_TRUE(b.seen.Saw("left:A"));
    EXPECT_TRUE(b.client.IsMasterClient());
    EXPECT_FALSE(c.client.IsMasterClient());
    // C's own copy of the room must mark B as master too, not merely report the switch through the
    // callback.
    EXPECT_TRUE(c.client.CurrentRoom()->GetPlayer(b.client.LocalPlayer().actorNumber)->isMasterClient);
    // Leaving returns the client to the master server.
    ASSERT_TRUE(PumpUntil([&] { return a.seen.Saw("left-room"); }));
    // The order counts: "left-room" comes first and the return to the master server last, after
    // which the client may make new requests.
    EXPECT_EQ(a.seen.lines.back(), "master-server");
    EXPECT_FALSE(a.client.InRoom());

    // A non-master leaving switches nothing.
    ASSERT_TRUE(c.client.LeaveRoom());
    ASSERT_TRUE(PumpUntil([&] { return b.seen.Saw("left:C"); }));
    EXPECT_FALSE(b.seen.Saw("master:C"));
}

TEST_F(RelayFixture, PropertiesAndEventsReachTheOtherPlayers) {
    auto room = TwoInRoom();
    TestClient& a = room.first;
    TestClient& b = room.second;

    ASSERT_TRUE(a.client.SetCustomProperties({{"bt", "1,2;2.0"}}));
    // The player who sets a property is told of the change as well, so both sides are awaited.
    ASSERT_TRUE(PumpUntil([&] { return b.seen.Saw("property:bt") && a.seen.Saw("property:bt"); }));
    EXPECT_EQ(b.client.CurrentRoom()->customProperties.at("bt"), wire::Value("1,2;2.0"));

    std::vector<std::string> received;
    // Flattens an event to "code|text|sender". Content that is not a string leaves the middle
    // empty, so event 174, raised without content, reads "174||1" for sender 1.
    b.client.AddEventHandler([&](uint8_t code, const wire::Value& content, int sender) {
        received.push_back(std::to_string(code) + "|" + (content.isString() ? content.asString() : "") + "|" +
                           std::to_string(sender));
    });
    ASSERT_TRUE(a.client.RaiseEvent(50, "4;2"));
    ASSERT_TRUE(a.client.RaiseEvent(174));
    ASSERT_TRUE(PumpUntil([&] { return received.size() == 2; }));
    int senderA = a.client.LocalPlayer().actorNumber;
    EXPECT_EQ(received[0], "50|4;2|" + std::to_string(senderA));
    EXPECT_EQ(received[1], "174||" + std::to_string(senderA));
    // The call itself returns false, so the caller learns of this refusal at once and not through
    // a callback.
    EXPECT_FALSE(a.client.RaiseEvent(200)); // outside the user range

    // The room's state must always fit one message: property tables are bounded in bytes.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(a.client.SetCustomProperties({{"k" + std::to_string(i), std::string(4000, 'x')}}));
    // Four values of 4000 characters come to 16000 and still fit with their keys and "bt"; the
    // fifth would bring the table to over 20000 bytes. The client accepted all five calls, so this
    // refusal comes from the relay.
    EXPECT_TRUE(PumpUntil(
        [&] { return a.seen.Saw("refused-failed:6:a room's properties take at most 16384 bytes"); }));
    // Five entries are "bt" and "k0" to "k3". Both players must hold the same table, so the sender
    // must not keep the refused "k4" in its own copy.
    ASSERT_TRUE(PumpUntil([&] { return b.client.CurrentRoom()->customProperties.size() == 5; }));
    EXPECT_EQ(a.client.CurrentRoom()->customProperties, b.client.CurrentRoom()->customProperties);
    EXPECT_EQ(a.client.CurrentRoom()->customProperties.count("k4"), 0u); // refused: not applied
    EXPECT_EQ(a.client.CurrentRoom()->maxPlayers, 255);                  // "no limit"
}

TEST_F(RelayFixture, TenThousandEventsFromOneSenderArriveInOrder) {
    RelayServerOptions options;
    // Both limits lie far above the 10000 events sent in one go, which the relay would otherwise
    // refuse in part as too many messages.
    options.transport.maxMessagesPerSecond = 1e6;
    options.transport.messageBurst = 1e6;
    options.transport.loops = 1; // both hosts on one thread: packets pass between them directly
    // The server is started with these options before any client connects, since the clients must
    // meet on this one.
    StartServer(options);
    auto room = TwoInRoom();
    TestClient& a = room.first;
    TestClient& b = room.second;

    constexpr int kEvents = 10000;
    for (int i = 0; i < kEvents; ++i)
        ASSERT_TRUE(a.client.RaiseEvent(51, wire::Value(i)));
    // The count is awaited before the values are compared, so the loop below indexes a vector that
    // is known to be long enough.
    ASSERT_TRUE(PumpUntil([&] { return b.seen.eventInts.size() == kEvents; }, 20s))
        << b.seen.eventInts.size();
    for (int i = 0; i < kEvents; ++i)
        ASSERT_EQ(b.seen.eventInts[i], i);
}

// A world whose loop sleeps between frames watches its clients' sockets: an answer wakes it.
TEST_F(RelayFixture, AnArrivingAnswerWakesTheSleepOfTheClientsWorld) {
    WorldOptions options;
    options.logToConsole = false;
    World world(options);
    // The client connects while this scope is active, so that its connection watches this world's
    // sockets.
    World::Scope scope(world);
    TestClient& a = Connected("A");
    // Wait returns true when something wakes it and false when its time runs out. Traffic left
    // over from connecting must be drained here, or it could end the long wait below in place of
    // the lobby's answer.
    while (world.wakeups().Wait(0.1)) // until the connection is quiet
        a.client.Service();
    ASSERT_TRUE(a.client.JoinLobby());
    a.client.Service(); // sends it
    // Nothing services the client during this wait, so true means that the arriving answer ended
    // the sleep well before its limit.
    EXPECT_TRUE(world.wakeups().Wait(30));
    EXPECT_TRUE(PumpUntil([&] { return a.client.InLobby(); }));
    clients_.clear(); // their connections watch the world's sockets: they go before the world
}

TEST_F(RelayFixture, PausedClientWithShortBackgroundTimeoutIsSeenLeaving) {
    auto room = TwoInRoom();
    TestClient& a = room.first;
    TestClient& b = room.second;

    // An event queued just before the pause still goes out: pending commands are sent on pause.
    ASSERT_TRUE(a.client.RaiseEvent(175, wire::Value(7)));
    // Short enough for the timeout to pass while the loop below is still waiting for the player to
    // leave.
    a.client.backgroundTimeout = 0.2f;
    a.client.OnApplicationPause(true);
    // Only B is serviced from here on, as if A's frame loop had stopped. The leave and the
    // master switch arrive as separate messages: wait for both.
    auto deadline = std::chrono::steady_clock::now() + 5s;
    // A hand-written loop takes the place of PumpUntil because A must not be serviced. The
    // deadline makes a missing message fail the checks below instead of hanging the test.
    while (!(b.seen.Saw("left:A") && b.client.IsMasterClient()) &&
           std::chrono::steady_clock::now() < deadline) {
        b.client.Service();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(b.seen.Saw("left:A"));
    EXPECT_EQ(b.seen.eventInts, std::vector<int32_t>{7});
    EXPECT_TRUE(b.client.IsMasterClient());

    a.client.OnApplicationPause(false);
    a.client.Service();
    // A learns the outcome after it resumes and is serviced once: the cause names its own
    // background timeout, not a disconnect by the server.
    EXPECT_EQ(a.seen.cause, RelayDisconnectCause::BackgroundTimeout);
}

TEST_F(RelayFixture, ResumingWithinTheBackgroundTimeoutKeepsTheConnection) {
    TestClient& a = Connected("A");
    // 300 seconds against a pause of 300 ms, so the timeout cannot expire during the test.
    a.client.backgroundTimeout = 300.0f;
    a.client.OnApplicationPause(true);
    PumpFor(300ms);
    a.client.OnApplicationPause(false);
    // Creating a room needs a request and an answer, which shows that the connection still works
    // in both directions after the pause.
    ASSERT_TRUE(a.client.CreateRoom("r", RelayRoomOptions{}));
    EXPECT_TRUE(PumpUntil([&] { return a.seen.Saw("joined"); }));
    EXPECT_FALSE(a.seen.Saw("disconnected"));
}

TEST_F(RelayFixture, AuthenticationIsRefusedWithAReason) {
    struct Case {
        const char* what;
        // Alters one part of otherwise valid credentials before the client connects, so the
        // refusal can be put down to that part.
        std::function<void(RelayClient&)> spoil;
        const char* reason;
    };
    const Case cases[] = {
        {"nickname other than the player id", [](RelayClient& c) { c.nickName = "Somebody"; },
         "nickname \"Somebody\" is not the authenticated player id \"A\""},
        {"token of another player", [](RelayClient& c) { c.authValues.parameters[1].second = TokenFor("B"); },
         "authentication failed"},
        {"forged token", [](RelayClient& c) { c.authValues.parameters[1].second += "x"; },
         "authentication failed"},
    };
    for (const Case& c : cases) {
        // Drops the client of the previous case, so that each case starts with a single new
        // connection for player "A".
        clients_.clear();
        clients_.push_back(std::make_unique<TestClient>("A"));
        TestClient& client = *clients_.back();
        client.client.authValues.userId = "A";
        // The username is added before the token because the cases change the token as
        // parameters[1].
        client.client.authValues.AddAuthParameter("username", "A");
        client.client.authValues.AddAuthParameter("Token", TokenFor("A"));
        client.client.nickName = "A";
        c.spoil(client.client);
        RelaySettings settings;
        settings.port = port_;
        ASSERT_TRUE(client.client.ConnectUsingSettings(settings, "1.4"));
        ASSERT_TRUE(PumpUntil([&] { return client.seen.Saw("disconnected"); })) << c.what;
        EXPECT_FALSE(client.seen.Saw("master-server")) << c.what;
        EXPECT_EQ(client.seen.cause, RelayDisconnectCause::DisconnectByServer) << c.what;
        // The reason is looked for inside the message, which may carry more text around it. A
        // genuine token of player B and a damaged one give the same reason, "authentication
        // failed".
        EXPECT_NE(client.seen.disconnectMessage.find(c.reason), std::string::npos)
            << c.what << ": " << client.seen.disconnectMessage;
    }
}

TEST_F(RelayFixture, SecondConnectionOfAPlayerEndsTheFirst) {
    auto room = TwoInRoom("A", "W");
    TestClient& first = room.first;
    TestClient& watcher = room.second;

    TestClient& second = Connected("A");
    // The first connection is told that it has ended, and the room sees its player leave: the new
    // connection does not take over the old one's seat.
    ASSERT_TRUE(PumpUntil([&] { return first.seen.Saw("disconnected") && watcher.seen.Saw("left:A"); }));
    EXPECT_EQ(first.seen.disconnectMessage, "ended: the same player connected again");
    EXPECT_TRUE(second.client.IsConnectedAndReady());
}

TEST_F(RelayFixture, GarbagePacketDisconnectsOnlyItsSender) {
    auto room = TwoInRoom();
    TestClient& a = room.first;
    TestClient& b = room.second;

    // A bare transport connection, used because RelayClient would send well-formed messages.
    EnetClientConnection raw;
    ASSERT_TRUE(raw.Connect("127.0.0.1", port_));
    std::vector<EnetClientConnection::Incoming> got;
    // PumpUntil does not know this connection, so the conditions below poll it themselves.
    // Incoming items are collected in order for the checks that follow.
    auto pumpRaw = [&] {
        for (auto& incoming : raw.Poll())
            got.push_back(std::move(incoming));
    };
    ASSERT_TRUE(PumpUntil([&] {
        pumpRaw();
        return !got.empty();
    }));
    ASSERT_EQ(got[0].kind, EnetClientConnection::Incoming::Kind::Connected);
    ASSERT_TRUE(raw.Send({0xde, 0xad, 0xbe, 0xef}));
    ASSERT_TRUE(PumpUntil([&] {
        pumpRaw();
        return got.back().kind == EnetClientConnection::Incoming::Kind::Disconnected;
    }));
    // Exactly three items in order: connected, one message with the reason, disconnected. The
    // reason has to arrive before the connection closes, or the client could not tell why it was
    // dropped.
    ASSERT_EQ(got.size(), 3u);
    auto reason = wire::Decode<wire::RelayServerMessage>(got[1].bytes);
    ASSERT_TRUE(reason.message);
    auto& disconnecting = std::get<wire::Disconnecting>(*reason.message);
    EXPECT_EQ(disconnecting.reason, uint8_t(wire::DisconnectReason::BadMessage));
    // The first byte sent, 0xde, is 222 in decimal and is read as the protocol version, so the
    // garbage is turned down there.
    EXPECT_NE(disconnecting.message.find("protocol version 222"), std::string::npos) << disconnecting.message;

    ASSERT_TRUE(a.client.RaiseEvent(1, wire::Value(42)));
    ASSERT_TRUE(PumpUntil([&] { return b.seen.eventInts == std::vector<int32_t>{42}; }));
    EXPECT_FALSE(a.seen.Saw("disconnected"));
    EXPECT_FALSE(b.seen.Saw("disconnected"));
}

TEST_F(RelayFixture, PerPeerLimitsAreRefusedWithAReason) {
    RelayServerOptions options;
    options.transport.maxMessagesPerSecond = 5;
    options.transport.messageBurst = 5;
    options.transport.maxMessageBytes = 100;
    options.maxRoomsPerMinute = 1;
    StartServer(options);
    TestClient& a = Connected("A");
    ASSERT_TRUE(a.client.CreateRoom("one", RelayRoomOptions{}));
    ASSERT_TRUE(PumpUntil([&] { return a.seen.Saw("joined"); }));
    ASSERT_TRUE(a.client.LeaveRoom());
    ASSERT_TRUE(PumpUntil([&] { return a.seen.Saw("left-room"); }));
    // A new name, and the player has left the first room, so what stands in the way is the limit
    // of one room a minute. Leaving a room does not give the creation back.
    ASSERT_TRUE(a.client.CreateRoom("two", RelayRoomOptions{}));
    EXPECT_TRUE(PumpUntil(
        [&] { return a.seen.Saw("create-failed:9:refused: more than 1 rooms created in a minute"); }));

    // Room creations are counted by player name, so B may create a room although A has used up its
    // own allowance.
    TestClient& b = Connected("B");
    ASSERT_TRUE(b.client.CreateRoom("big", RelayRoomOptions{}));
    ASSERT_TRUE(PumpUntil([&] { return b.seen.Saw("joined"); }));
    // The 200 characters alone exceed the limit of 100 bytes for a message. The expected line is
    // matched by its prefix because the rest of the text depends on the message.
    ASSERT_TRUE(b.client.RaiseEvent(1, wire::Value(std::string(200, 'x'))));
    EXPECT_TRUE(PumpUntil([&] { return b.seen.SawPrefix("refused-failed:8:refused: a message of"); }));
    PumpFor(1100ms); // the server answers one refusal per second at most
    // Ten events sent at once exceed the burst of 5, and the refill of 5 a second is too slow to
    // cover the rest.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(b.client.RaiseEvent(1, wire::Value(i)));
    EXPECT_TRUE(
        PumpUntil([&] { return b.seen.Saw("refused-failed:7:refused: more than 5 messages per second"); }));
    // Going over a limit costs the player the message, not the connection, unlike the malformed
    // packet in the test above.
    EXPECT_TRUE(b.client.IsConnectedAndReady());
}

} // namespace
} // namespace dc::server::testing
