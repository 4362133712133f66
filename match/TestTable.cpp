/*
 * Builds a Ludo table in a test world and drives it. The TestTable constructor prepares the world
 * and GameManager, then the board elements, then the seats, and ticks once. The placement methods
 * write pawn fields and square lists directly instead of walking pawns, so a test can start from a
 * chosen position. From there StartTurn gives a seat the turn, ShowRoll sets that seat's dice and
 * Run advances the clock. GameManager's player list is indexed by seat, while TestBoard's arrays
 * are indexed by slot.
 */
#include "match/TestTable.h"

#include "engine/core/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "match/BotMoves.h"
#include "match/DiceController2.h"
#include "match/GameDiceController.h"
#include "match/LudoGameController.h"
#include "match/LudoPathObjectController.h"
#include "match/LudoPawnController.h"
#include "match/MatchRecorder.h"
#include "match/PlayerObject.h"

#include <stdexcept>

namespace dc {

// The request is counted even when passTurns is off, so a test can see that a turn ended without a
// new one starting. The index wraps around: with two seats, 1 becomes (1 + 1) % 2 = 0.
void TestScreen::SendFinishTurn() {
    ++finishTurns;
    if (!passTurns) return;
    GameManager& game = GameManager::Instance();
    currentPlayerIndex = (currentPlayerIndex + 1) % int(game.playerObjects.size());
    SetTurn();
}

void TestScreen::SetTurn() {
    GameManager& game = GameManager::Instance();
    turns.push_back(currentPlayerIndex);
    // Runs before game.currentPlayer changes, so during this call the outgoing player is still the
    // current one. The vector holds one true per seat.
    game.miniGame->TurnHandedOver(std::vector<bool>(game.playerObjects.size(), true));
    game.currentPlayer = game.playerObjects[size_t(currentPlayerIndex)];
    // The local seat is tested first, so it gets setMyTurn even when it is marked as a bot.
    if (currentPlayerIndex == game.myPlayerIndex)
        game.miniGame->setMyTurn();
    else if (game.currentPlayer->isBot)
        game.miniGame->BotTurn(true);
    else
        game.miniGame->setOpponentTurn();
}

namespace {

WorldOptions TableWorld() {
    WorldOptions options;
    options.clock = ClockKind::Virtual;
    // A fixed seed, so that each table starts from the same random state.
    options.seed = 11;
    return options;
}

GameObject& Child(const std::string& name, GameObject& parent) {
    return GameObject::Create(name, &parent);
}

GameObject& BuildDice(int slot, TestBoard& board) {
    GameObject& element = Child("Dice" + std::to_string(slot), *board.board);
    auto& button = element.AddComponent<Button>();
    auto& dice = element.AddComponent<GameDiceController>();
    // The listener keeps a reference to the dice component, not to `board`, so it does not depend
    // on where the TestBoard struct ends up.
    button.onClick.AddListener([&dice] { dice.RollDice(); });
    dice.isMyDice = slot == 0;
    dice.LudoController = board.board;
    dice.arrowObject = &Child("Arrow", element);
    dice.arrowObject->SetActive(false);
    dice.diceValueObject = &Child("Value", element);
    dice.diceValueObject->AddComponent<Image>();
    dice.diceAnim = &Child("Anim", element);
    dice.diceAnim->AddComponent<Animator>();
    dice.diceAnim->AddComponent<DiceController2>().mainDice = &element;
    dice.diceAnim->SetActive(false);
    dice.notInteractable = &Child("Shade", element);
    return element;
}

// Reads the controller, the slot's dice and the squares from `board`, so BuildBoard must have
// filled those in first.
GameObject& BuildPawn(int slot, int index, TestBoard& board) {
    GameObject& element = Child("Pawn" + std::to_string(slot) + "_" + std::to_string(index), *board.board);
    element.AddComponent<Button>();
    auto& pawn = element.AddComponent<LudoPawnController>();
    pawn.index = index;
    pawn.ludoController = board.controller;
    pawn.dice = board.dice[size_t(slot)];
    pawn.pawnTop = &Child("PawnTop", element);
    pawn.pawnTopMultiple = &Child("PawnTopMultiple", element);
    pawn.pawnTopMultiple->SetActive(false);
    pawn.highlight = &Child("Highlight", element);
    pawn.highlight->SetActive(false);
    // The pawn walks by path entry, not by square number, so its slot's whole route is resolved
    // here once, in entry order.
    for (int entry = 0; entry < board::kPathLength; ++entry)
        pawn.path.push_back(board.squares[size_t(board::PathSquare(slot, entry))]);
    // Gives each pawn its own yard spot: slot 1, index 2 stands at (-200, -20).
    element.transform().anchoredPosition = {-100.0f * float(slot + 1), -10.0f * float(index)};
    return element;
}

TestBoard BuildBoard(GameObject& root) {
    TestBoard board;
    board.board = &Child(LudoGameController::kElementName, root);
    board.controller = &board.board->AddComponent<LudoGameController>();
    // The squares come first because each pawn's path is made of pointers to them.
    for (int square = 0; square < board::kSquareCount; ++square) {
        GameObject& element = Child("Square" + std::to_string(square), *board.board);
        auto& controller = element.AddComponent<LudoPathObjectController>();
        controller.isProtectedPlace = board::IsProtectedSquare(square);
        board.squares[size_t(square)] = &controller;
    }
    // The controller keeps one pawn list per slot; this array lets the loop reach them by slot
    // number.
    std::vector<GameObject*>* groups[] = {&board.controller->Pawns1, &board.controller->Pawns2,
                                          &board.controller->Pawns3, &board.controller->Pawns4};
    for (int slot = 0; slot < board::kSlots; ++slot) {
        // The dice must exist before the slot's pawns, as BuildPawn copies its pointer from
        // board.dice.
        board.dice[size_t(slot)] = &BuildDice(slot, board);
        board.controller->dice.push_back(board.dice[size_t(slot)]);
        board.homeLocks[size_t(slot)] = &Child("HomeLock" + std::to_string(slot), *board.board);
        board.homeLocks[size_t(slot)]->SetActive(false);
        for (int pawn = 0; pawn < 4; ++pawn) {
            board.pawns[size_t(slot)][size_t(pawn)] = &BuildPawn(slot, pawn, board);
            groups[slot]->push_back(board.pawns[size_t(slot)][size_t(pawn)]);
        }
    }
    return board;
}

std::string AllSixes() {
    BotSequences sequences;
    sequences.diceValues.assign(kBotSequenceLength, 6);
    sequences.delays.assign(kBotSequenceLength, 2.0f);
    return FormatBotMoves(sequences);
}

} // namespace

TestTable::TestTable(MyGameMode mode, std::vector<TableSeat> seats, std::string bt,
                     std::shared_ptr<MatchRelay> relay)
    : world(TableWorld()), scope(world), game(GameManager::Instance()) {
    world.log().SetConsole(false);
    MatchRecorder::Instance().SetSink(nullptr);
    game.mode = mode;
    game.needToKillOpponentToEnterHome = mode != MyGameMode::Classic;
    game.myPlayerIndex = 0;
    extractBotMoves(bt.empty() ? AllSixes() : bt, game);
    // Must precede BuildBoard, since the board subscribes to the relay as it is built. Without a
    // relay the manager keeps the one it has.
    if (relay) game.matchRelay = std::move(relay);

    GameObject& root = GameObject::Create("Table");
    GameObject& gui = GameObject::Create("GameGui", &root);
    screen = &gui.AddComponent<TestScreen>();
    board = BuildBoard(root);
    board.controller->GameGui = &gui;

    const int seatCount = int(seats.size());
    for (int seat = 0; seat < seatCount; ++seat) {
        // Two seats face each other: seat 1 takes slot 2. With any other count, seat and slot are
        // the same number.
        const int slot = seatCount == 2 ? seat * 2 : seat;
        slots.push_back(slot);
        const std::string id =
            seats[size_t(seat)].bot ? "_BOT" + std::to_string(seat) : "S" + std::to_string(seat);
        auto player = std::make_shared<PlayerObject>(id, id, nullptr);
        player->dice = board.dice[size_t(slot)];
        player->homeLockObjects = board.homeLocks[size_t(slot)];
        for (GameObject* pawn : board.pawns[size_t(slot)]) {
            player->pawns.push_back(pawn);
            // The pawn was built by slot but belongs to a seat, and with two seats these differ:
            // the pawns of slot 2 get player index 1.
            pawn->GetComponent<LudoPawnController>()->setPlayerIndex(seat);
        }
        if (game.needToKillOpponentToEnterHome) player->homeLockObjects->SetActive(true);
        game.playerObjects.push_back(player);
    }
    // Needs at least one seat; an empty `seats` would leave nothing to index here.
    game.currentPlayer = game.playerObjects[0];
    world.tick(); // Awake and Start of the board
}

LudoGameController& TestTable::Board() {
    return *board.controller;
}

// An out-of-range seat or pawn throws std::out_of_range from at() rather than reading past the
// list.
LudoPawnController& TestTable::Pawn(int seat, int pawn) {
    return *Seat(seat).pawns.at(size_t(pawn))->GetComponent<LudoPawnController>();
}

GameDiceController& TestTable::Dice(int seat) {
    return *Seat(seat).dice->GetComponent<GameDiceController>();
}

PlayerObject& TestTable::Seat(int seat) {
    return *game.playerObjects.at(size_t(seat));
}

// Sets what a walk would have left behind: the square lists, entry, state and drawn position.
// Joint links are not touched here; Join sets them. An entry of -1 puts the pawn in the yard.
void TestTable::Place(int seat, int pawnIndex, int entry) {
    LudoPawnController& pawn = Pawn(seat, pawnIndex);
    // The old square must drop the pawn before currentPosition is overwritten, as that is the only
    // record here of where it stood.
    if (pawn.currentPosition >= 0) pawn.path[size_t(pawn.currentPosition)]->RemovePawn(&pawn);
    pawn.currentPosition = entry;
    pawn.isOnBoard = entry >= 0;
    pawn.state = entry < 0                    ? PawnState::Yard
                 : entry == board::kHomeEntry ? PawnState::Home
                                              : PawnState::Standing;
    pawn.myTurn = seat == game.myPlayerIndex;
    // The yard has no path entry, so there is no square to join and path[-1] must not be read.
    if (entry < 0) return;
    LudoPathObjectController& square = *pawn.path[size_t(entry)];
    square.AddPawn(&pawn);
    pawn.UpdatePosition(square.transform().anchoredPosition);
}

// Each slot starts 13 squares after the one before it: entry 5 of slot 2 is 26 + 5 = T31.
int TestTable::TrackOf(int seat, int entry) const {
    return (13 * slots[size_t(seat)] + entry) % board::kTrackSquares;
}

void TestTable::PlaceOnTrack(int seat, int pawn, int track) {
    const int start = 13 * slots[size_t(seat)];
    // The inverse of TrackOf: T31 for slot 2 gives entry 31 - 26 = 5. Adding kTrackSquares keeps
    // the left side of % from going negative for squares before the start, which would otherwise
    // give a negative entry.
    Place(seat, pawn, (track - start + board::kTrackSquares) % board::kTrackSquares);
}

void TestTable::Join(int seat, int mainIndex, int otherIndex) {
    LudoPawnController& main = Pawn(seat, mainIndex);
    LudoPawnController& other = Pawn(seat, otherIndex);
    // Comparing entries is enough, as both pawns belong to one seat and so share one path.
    if (main.currentPosition != other.currentPosition) throw std::logic_error("a joint stands on one square");
    main.pawnInJoint = &other;
    main.mainInJoint = true;
    other.pawnInJoint = &main;
    other.mainInJoint = false;
}

void TestTable::PlaceJoint(int seat, int main, int other, int entry) {
    // `other` goes first so that the square lists `main` as the later arrival, as in a joint
    // formed by play.
    Place(seat, other, entry);
    Place(seat, main, entry);
    Join(seat, main, other);
}

void TestTable::PlaceJointOnTrack(int seat, int main, int other, int track) {
    PlaceOnTrack(seat, other, track);
    PlaceOnTrack(seat, main, track);
    Join(seat, main, other);
}

void TestTable::StartTurn(int seat) {
    // SetTurn reads the seat from the screen, so the index must be set before the call.
    screen->currentPlayerIndex = seat;
    screen->SetTurn();
}

// Acts on game.currentPlayer, so call StartTurn first unless seat 0 is meant. `steps` is set
// before SetDiceValue, which takes no value of its own.
void TestTable::ShowRoll(int value) {
    GameDiceController& dice = *game.currentPlayer->dice->GetComponent<GameDiceController>();
    dice.steps = value;
    dice.SetDiceValue();
}

void TestTable::Run(float seconds) {
    world.advance(seconds);
}

int TestTable::Position(int seat, int pawn) {
    return Pawn(seat, pawn).currentPosition;
}

} // namespace dc
