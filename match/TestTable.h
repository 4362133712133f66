#pragma once

// A board state built in a few lines for the match tests: a headless world on the virtual clock,
// the real board, and a small match screen that hands turns on in seat order.

#include "engine/core/Component.h"
#include "engine/core/World.h"
#include "match/BoardLayout.h"
#include "match/GameManager.h"
#include "match/IMatchScreen.h"
#include "match/MatchRelay.h"
#include "match/MyGameMode.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace dc {

class GameDiceController;
class LudoGameController;
class LudoPathObjectController;
class LudoPawnController;
class PlayerObject;

// The least of a match screen: it counts what the board asks of it and, when asked to finish a
// turn, hands the turn to the next seat the way the real screen does.
class TestScreen : public Component, public IMatchScreen {
public:
    int GetCurrentPlayerIndex() override { return currentPlayerIndex; }
    void PauseTimers() override { ++pauses; }
    void restartTimer() override { ++restarts; }
    void SendFinishTurn() override;
    void FinishedGame() override { ++finishedGames; }
    void PlayMyTurnSound() override { ++myTurnSounds; }
    bool IsComputerSeatOnTurn() const override { return false; }

    // Gives the turn to seat `currentPlayerIndex` through the IMiniGame operations.
    void SetTurn();

    int currentPlayerIndex = 0;
    bool passTurns = false; // SendFinishTurn hands the turn to the next seat
    int finishTurns = 0;
    int finishedGames = 0;
    int pauses = 0;
    int restarts = 0;
    int myTurnSounds = 0;
    std::vector<int> turns; // seats given the turn, in order
};

// The board elements the match scene would hold, by slot: 76 squares, four pawns and a dice per
// slot (slot 0's is the local player's), the home lock markers and the board controller.
struct TestBoard {
    GameObject* board = nullptr;
    LudoGameController* controller = nullptr;
    std::array<LudoPathObjectController*, board::kSquareCount> squares{};
    std::array<std::array<GameObject*, 4>, board::kSlots> pawns{};
    std::array<GameObject*, board::kSlots> dice{};
    std::array<GameObject*, board::kSlots> homeLocks{};
};

struct TableSeat {
    bool bot = false;
};

class TestTable {
public:
    // Seat 0 is the local player. Two seats sit in slots 0 and 2, four in slots 0..3. Seats
    // marked bot get "_BOT" ids and the sequences of `bt` (by default all values 6, delays 2.0).
    // `relay` stands for the room (offline when null); the board subscribes to it when built.
    explicit TestTable(MyGameMode mode, std::vector<TableSeat> seats = {{}, {}}, std::string bt = "",
                       std::shared_ptr<MatchRelay> relay = nullptr);

    LudoPawnController& Pawn(int seat, int pawn);
    GameDiceController& Dice(int seat);
    PlayerObject& Seat(int seat);
    LudoGameController& Board();

    // Puts a pawn on its own path entry (0..56) as if it had walked there.
    void Place(int seat, int pawn, int entry);
    // Puts a pawn on track square T`track` (its path entry follows from its slot).
    void PlaceOnTrack(int seat, int pawn, int track);
    // Makes a joint of two pawns of one seat standing on the same square; `main` arrived second.
    void Join(int seat, int main, int other);
    // Places two pawns and joins them.
    void PlaceJoint(int seat, int main, int other, int entry);
    void PlaceJointOnTrack(int seat, int main, int other, int track);
    // The track square of a seat's path entry.
    int TrackOf(int seat, int entry) const;

    // The seat on turn becomes `seat`, its turn starting as the match screen would start it.
    void StartTurn(int seat);
    // The roll `value` of the seat on turn is shown, as at the end of the dice animation.
    void ShowRoll(int value);
    // Runs the virtual clock for `seconds` (default: long enough for any move to end).
    void Run(float seconds = 10.0f);
    int Position(int seat, int pawn);

    World world;
    World::Scope scope;
    GameManager& game;
    TestBoard board;
    TestScreen* screen = nullptr;
    std::vector<int> slots;
};

} // namespace dc
