/*
 * Drives the match screen through the fixture and checks the rules above the board: seat order,
 * slots, stakes, turns, finishing and the finish window. A test sets any GameManager field that
 * the start depends on, calls Start, advances simulated time if turns matter, and then reads the
 * public state of the screen and the window. The table tests repeat this in a new world for each
 * case. Expected coins follow from the fixture's 1000 coins and the stake of 100.
 */
#include "matchscreen/MatchScreenFixture.h"

namespace dc {
namespace {

TEST_F(MatchScreen, SortsSeatsByIdAndBindsSlotsFromTheLocalSeat) {
    Start("C", {"B", "A", "D"});
    EXPECT_EQ(PlayOrder(), (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(screen->myIndex, 2);
    EXPECT_EQ(GameManager::Instance().myPlayerIndex, 2);
    // Slots count on from the local seat and wrap: with myIndex 2, slot s shows seat (2 + s) % 4,
    // so the seats are 2, 3, 0, 1.
    EXPECT_EQ(SlotHolders(), (std::vector<std::string>{"C", "D", "A", "B"}));
    // Each seat's panel shows its own name, whatever the sorting did.
    EXPECT_EQ(screen->playerObjects[0]->name, "Name of A");
    EXPECT_EQ(screen->PanelOf(*screen->playerObjects[0])->Name->text, "Name of A");
}

TEST_F(MatchScreen, AnEmptiedOpponentSlotKeepsTheOthersNames) {
    Start("M", {"X", "", "_BOT2"});
    // The empty slot makes no seat, leaving three. The order is not plain byte order, where the
    // underscore (95) would follow M (77): the computer seat's id comes first.
    EXPECT_EQ(PlayOrder(), (std::vector<std::string>{"_BOT2", "M", "X"}));
    EXPECT_EQ(screen->playerObjects[0]->name, "Name of _BOT2");
    EXPECT_EQ(screen->playerObjects[2]->name, "Name of X");
}

TEST_F(MatchScreen, TwoSeatsSitOnTheDiagonal) {
    Start("L", {"_BOT0"}, 100, MyGameType::TwoPlayer);
    // The single opponent goes to slot 2, opposite the local slot 0, and slots 1 and 3 are hidden
    // together with their pawns.
    EXPECT_EQ(SlotHolders(), (std::vector<std::string>{"L", "", "_BOT0", ""}));
    for (int slot : {1, 3}) {
        EXPECT_FALSE(screen->Players[slot]->activeSelf()) << slot;
        EXPECT_FALSE(screen->PlayersPawns[slot].objectsArray[0]->activeSelf()) << slot;
    }
    EXPECT_TRUE(screen->Players[2]->activeSelf());
}

TEST_F(MatchScreen, StakeIsChargedAndPrizesFollowTheSeatCount) {
    Start("L", {"_BOT0"}, 100, MyGameType::TwoPlayer);
    // 1000 coins less the stake of 100 leave 900, the played games go from 7 to 8, and the prize
    // is two stakes, 200. With no second prize, the first prize ends up at x = 100, where the
    // fixture had put the second.
    EXPECT_EQ(Coins(), "900");
    EXPECT_EQ(GameManager::Instance().myPlayerData->GetPlayedGamesCount(), 8);
    EXPECT_EQ(screen->firstPrizeText->text, "200");
    EXPECT_FALSE(screen->SecondPrizeObject->activeSelf());
    EXPECT_EQ(screen->firstPrizeObject->transform().anchoredPosition, (Vector2{100, 0}));
}

TEST_F(MatchScreen, ComputerSeatsAreReadyAndTheFirstSeatMovesFirst) {
    // Set before Start, because the start of the match takes the first seat to move from it.
    GameManager::Instance().firstPlayerInGame = 1;
    Start("L", {"_BOT0", "_BOT1", "_BOT2"});
    // The local seat and three computer seats are counted as ready right after Start, with no time
    // advanced.
    EXPECT_EQ(GameManager::Instance().readyPlayersCount, 4);
    world.advance(0.2);
    EXPECT_TRUE(screen->AllPlayersReady);
    EXPECT_EQ(screen->currentPlayerIndex, 1);
    EXPECT_TRUE(screen->playerObjects[1]->timer->activeSelf());
    EXPECT_FALSE(screen->playerObjects[0]->timer->activeSelf());
    EXPECT_FALSE(world.log().Contains("Ready players: ")); // offline no seat is disconnected
}

TEST_F(MatchScreen, OfflineTimerRunOutMarksAFaultAndKeepsTheTurn) {
    GameManager& gm = GameManager::Instance();
    gm.firstPlayerInGame = 1; // play order _BOT0, L: the local player starts
    Start("L", {"_BOT0"}, 100, MyGameType::TwoPlayer);
    world.advance(0.2);
    ASSERT_TRUE(gm.isMyTurn);
    // Runs five seconds past the limit, so that a timer which kept firing after zero would show up
    // in the count below.
    world.advance(gm.playerTime + 5);
    EXPECT_TRUE(gm.wasFault);
    EXPECT_TRUE(gm.stopTimer);
    EXPECT_EQ(screen->currentPlayerIndex, 1);
    int runOuts = 0;
    // Compares whole lines, so just the exact run-out message is counted, and it must appear once.
    for (const auto& line : world.log().capture())
        runOuts += line.text == "TIME 0";
    EXPECT_EQ(runOuts, 1);
    // A dice result refills the timer and the count-down starts again.
    screen->restartTimer();
    EXPECT_EQ(screen->playerObjects[1]->timer->GetComponent<Image>()->fillAmount, 1.0f);
}

TEST_F(MatchScreen, TurnsSkipSeatsThatNoLongerPlay) {
    Start("L", {"_BOT0", "_BOT1", "_BOT2"});
    screen->PanelOf(*screen->playerObjects[1])->Active = false;
    // The argument is the seat to move on from, not the seat to select. From 0 the next is 1,
    // which no longer plays, so 2 gets the turn; from 3 the search wraps to 0.
    screen->setCurrentPlayerIndex(0);
    EXPECT_EQ(screen->currentPlayerIndex, 2);
    screen->setCurrentPlayerIndex(3);
    EXPECT_EQ(screen->currentPlayerIndex, 0);
}

// The finishing rules, as seen by the local device; the play order is _BOT0, _BOT1, _BOT2, L.
TEST_F(MatchScreen, FinishingRules) {
    struct Case {
        const char* name;
        int seats;
        std::vector<std::string> finishers; // in order
        bool windowShown;
        // Includes seats that the screen places by itself, so it can be longer than the list of
        // finishers.
        std::vector<std::string> order;
        std::string coins; // after the stake of 100 was charged from 1000
    };
    // All cases start from 900 after the stake. Winning with two seats adds 200 (1100), winning
    // with four adds 300 (1200), coming second of four returns 100 (1000), and the last place adds
    // nothing (900). When one seat is left after the local player has finished, or the local
    // player is the one left, it is placed last and the window opens.
    const std::vector<Case> cases = {
        {"local first against one computer seat", 2, {"L"}, true, {"L", "_BOT0"}, "1100"},
        {"computer seat first against the local player", 2, {"_BOT0"}, true, {"_BOT0", "L"}, "900"},
        {"local first of four: the others play on", 4, {"L"}, false, {"L"}, "1200"},
        {"local second of four: one computer seat left is placed last",
         4,
         {"_BOT1", "L", "_BOT0"},
         true,
         {"_BOT1", "L", "_BOT0", "_BOT2"},
         "1000"},
        {"local last of four", 4, {"_BOT2", "_BOT0", "_BOT1"}, true, {"_BOT2", "_BOT0", "_BOT1", "L"}, "900"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The scope makes this world current before Start, so the objects created there and the
        // closing tick belong to this case and not to the fixture's own world.
        World caseWorld{Quiet()};
        World::Scope caseScope{caseWorld};
        std::vector<std::string> opponents = {"_BOT0"};
        if (c.seats == 4) opponents = {"_BOT0", "_BOT1", "_BOT2"};
        Start("L", opponents, 100, c.seats == 4 ? MyGameType::FourPlayer : MyGameType::TwoPlayer);
        caseWorld.advance(0.2);
        // The flag tells the screen whether the finisher is the local player, so it is true for L
        // alone.
        for (const std::string& id : c.finishers)
            screen->SetFinishGame(id, id == "L");
        EXPECT_EQ(screen->FinishWindowActive, c.windowShown);
        EXPECT_EQ(finishWindow->Window->activeSelf(), c.windowShown);
        EXPECT_EQ(FinishOrder(), c.order);
        EXPECT_EQ(Coins(), c.coins);
        if (!c.windowShown) {
            EXPECT_TRUE(screen->TIPButtonObject->activeSelf());
        }
        EXPECT_TRUE(screen->PanelOf(*screen->playersFinished[0])->Crown->activeSelf());
    }
}

TEST_F(MatchScreen, TheLocalPlayerFinishesOnce) {
    Start("L", {"_BOT0", "_BOT1", "_BOT2"});
    screen->SetFinishGame("L", true);
    // The repeated call must change nothing: a second payout would give 1500 coins, and a second
    // count would leave two active players.
    screen->SetFinishGame("L", true);
    EXPECT_EQ(screen->ActivePlayersInRoom, 3);
    EXPECT_EQ(FinishOrder(), (std::vector<std::string>{"L"}));
    EXPECT_EQ(Coins(), "1200");
    EXPECT_EQ(GameManager::Instance().myPlayerData->GetFourPlayerWins(), 1);
}

TEST_F(MatchScreen, PrivateMatchCreditsCoinsWithoutAWin) {
    Start("L", {"H1"}, 100, MyGameType::Private);
    EXPECT_EQ(screen->requiredToStart, 2);
    screen->SetFinishGame("L", true);
    // The pot of 200 is paid on top of the 900 left after the stake, while the win counter stays
    // at 0 for this match type.
    EXPECT_EQ(Coins(), "1100");
    EXPECT_EQ(GameManager::Instance().myPlayerData->GetTwoPlayerWins(), 0);
    // The other human's own client finishes itself: this one waits for its event.
    EXPECT_FALSE(screen->FinishWindowActive);
}

// Rows of the finish window: finished seats first, then the seats still playing.
TEST_F(MatchScreen, FinishWindowRows) {
    // The four entries of rowsShown and placesShown stand for rows 0 to 3; highlighted is the row
    // of the local player L.
    struct Case {
        const char* name;
        std::vector<std::string> finished, others;
        int second;
        std::vector<bool> rowsShown, placesShown;
        int highlighted;
        bool secondPrizeShown;
    };
    const std::vector<Case> cases = {
        {"two still playing share the places", {"L"}, {"A", "B"}, 100, {1, 1, 1, 0}, {1, 0, 0, 1}, 0, false},
        {"everyone placed", {"A", "L", "B", "C"}, {}, 100, {1, 1, 1, 1}, {1, 1, 1, 1}, 1, true},
        {"one left keeps its place picture",
         {"A", "B", "L"},
         {"C"},
         100,
         {1, 1, 1, 1},
         {1, 1, 1, 1},
         2,
         true},
        {"no second prize", {"L", "A"}, {}, 0, {1, 1, 0, 0}, {1, 1, 1, 1}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World caseWorld{Quiet()};
        World::Scope caseScope{caseWorld};
        Start("L", {"_BOT0"}, 100, MyGameType::TwoPlayer);
        auto seats = [](const std::vector<std::string>& ids) {
            std::vector<std::shared_ptr<PlayerObject>> list;
            for (const std::string& id : ids)
                list.push_back(std::make_shared<PlayerObject>("Name of " + id, id, nullptr));
            return list;
        };
        // Called directly with made-up seats, so the window's layout is tested apart from the
        // finishing rules; 300 is the first prize.
        finishWindow->showWindow(seats(c.finished), seats(c.others), 300, c.second);
        EXPECT_TRUE(finishWindow->Window->activeSelf());
        for (int row = 0; row < 4; ++row) {
            SCOPED_TRACE(row);
            EXPECT_EQ(finishWindow->AvatarsMain[row]->activeSelf(), c.rowsShown[row]);
            // This reads the object's own flag, whatever its parent row does. In the first case
            // row 3 is hidden but its place still reads as shown, while rows 1 and 2 lose theirs
            // because two seats are still playing.
            EXPECT_EQ(finishWindow->placeIndicators[row]->activeSelf(), c.placesShown[row]);
            if (c.rowsShown[row]) {
                EXPECT_EQ(finishWindow->Backgrounds[row]->activeSelf(), row == c.highlighted);
            }
        }
        EXPECT_EQ(finishWindow->AvatarsMain[0]->activeSelf() ? finishWindow->Names[0]->text : "",
                  "Name of " + c.finished[0]);
        // The second prize stays hidden in the first case, with an amount of 100 but a single
        // finisher, and in the last, where the amount is 0.
        EXPECT_EQ(finishWindow->PrizeMainObjects[1]->activeSelf(), c.secondPrizeShown);
        EXPECT_EQ(finishWindow->prizeText[0]->text, "300");
    }
}

// The window is headed with the local player's place and is as tall as the rows it shows.
TEST_F(MatchScreen, TheFinishWindowTellsTheLocalResultAndFitsItsRows) {
    struct Case {
        const char* name;
        std::vector<std::string> finished, others;
        const char* headline;
        int rows;
    };
    const std::vector<Case> cases = {
        {"won a two-seat match", {"L", "_BOT0"}, {}, "You won!", 2},
        {"second of two", {"_BOT0", "L"}, {}, "2nd place", 2},
        {"third of four", {"A", "B", "L"}, {"C"}, "3rd place", 4},
        {"last of four", {"A", "B", "C", "L"}, {}, "4th place", 4},
        {"not placed", {"A"}, {"L", "B"}, "RESULTS", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World caseWorld{Quiet()};
        World::Scope caseScope{caseWorld};
        Start("L", {"_BOT0"}, 100, MyGameType::TwoPlayer);
        finishWindow->Headline = &GameObject::Create("Title", finishWindow->Window).AddComponent<Text>();
        // The text must survive when the local player is not among the finished seats, as in the
        // last case.
        finishWindow->Headline->text = "RESULTS";
        finishWindow->Window->transform().sizeDelta.y = 900;
        // Rows sit 150 apart, at -180, -330, -480 and -630. The expected height drops by 150 for
        // each unused row: two rows give 900 - 300 = 600, three give 750.
        for (int row = 0; row < 4; ++row)
            finishWindow->AvatarsMain[row]->transform().anchoredPosition.y = -180.0f - 150.0f * float(row);
        std::vector<std::shared_ptr<PlayerObject>> finished, others;
        for (const std::string& id : c.finished)
            finished.push_back(std::make_shared<PlayerObject>(id, id, nullptr));
        for (const std::string& id : c.others)
            others.push_back(std::make_shared<PlayerObject>(id, id, nullptr));
        finishWindow->showWindow(finished, others, 200, 0);
        EXPECT_EQ(finishWindow->Headline->text, c.headline);
        EXPECT_FLOAT_EQ(finishWindow->Window->transform().sizeDelta.y, 900.0f - 150.0f * float(4 - c.rows));
    }
}

TEST_F(MatchScreen, LeavingAfterTheLocalFinishShowsTheWindowFirst) {
    Start("L", {"_BOT0", "_BOT1", "_BOT2"});
    screen->SetFinishGame("L", true);
    // The others still play, so this first request opens the window instead of leaving; the
    // unchanged GamesPlayed preference shows that the match was not left yet.
    screen->LeaveGame(false);
    EXPECT_TRUE(screen->FinishWindowActive);
    EXPECT_TRUE(finishWindow->Window->activeSelf());
    EXPECT_EQ(world.prefs().GetInt("GamesPlayed", 1), 1);

    screen->LeaveGame(true); // the window's own button
    EXPECT_EQ(world.prefs().GetInt("GamesPlayed", 1), 2);
    EXPECT_FALSE(GameManager::Instance().offlineMode); // the shared state is reset
    EXPECT_EQ(GameManager::Instance().readyPlayersCount, 1);
}

TEST_F(MatchScreen, TheFinishWindowIsFilledOnce) {
    Start("L", {"_BOT0"}, 100, MyGameType::TwoPlayer);
    screen->ShowGameFinishWindow();
    // Hidden by hand, so that a second call which filled and opened the window again would be
    // noticed.
    finishWindow->Window->SetActive(false);
    screen->ShowGameFinishWindow();
    EXPECT_FALSE(finishWindow->Window->activeSelf());
}

} // namespace
} // namespace dc
