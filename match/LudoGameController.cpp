/*
 * Runs the flow of a turn on the board. A roll arrives in HighlightPawnsToMove, which collects the
 * pawns that can move and then moves one at once, lets a computer seat choose, waits for a tap or
 * schedules the end of the turn. Computer seats take their delays and dice values from one shared
 * sequence cursor, so the order of reads and advances matters. Decisions are made on a
 * rules::Board read from GameManager, while the scene objects carry them out. Hand-overs also keep
 * a digest of that board for comparison with other devices.
 */
#include "match/LudoGameController.h"

#include "engine/core/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "match/EnumGame.h"
#include "match/GameDiceController.h"
#include "match/GameManager.h"
#include "match/IMatchScreen.h"
#include "match/LudoPawnController.h"
#include "match/PlayerObject.h"
#include "match/RelayPayload.h"
#include "match/StaticGameVariablesController.h"
#include "match/rules/Choice.h"
#include "match/rules/HomeLock.h"

namespace dc {
namespace {

LudoPawnController* PawnOf(GameObject* element) {
    return element ? element->GetComponent<LudoPawnController>() : nullptr;
}

GameDiceController* DiceOf(GameObject* element) {
    return element ? element->GetComponent<GameDiceController>() : nullptr;
}

void Show(GameObject* element, bool visible) {
    if (element) element->SetActive(visible);
}

} // namespace

LudoGameController::LudoGameController() : botSequence(GameManager::Instance()) {}

void LudoGameController::Awake() {
    GameManager& game = GameManager::Instance();
    game.miniGame = this;
    // The returned id is kept because OnDestroy needs it to unsubscribe; the handler captures
    // `this` and must not outlive the board.
    relayHandler_ = game.matchRelay->AddEventHandler([this](std::uint8_t code, const RelayContent& content,
                                                            int sender) { OnEvent(code, content, sender); });
}

void LudoGameController::Start() {
    if (GameObject* holder = GameObject::Find(StaticGameVariablesController::kElementName))
        if (auto* tables = holder->GetComponent<StaticGameVariablesController>())
            emojiSprites = tables->emoji;
    // A screen given through SetScreen before Start is kept.
    if (GameGui && !screen_) screen_ = GameGui->GetComponent<IMatchScreen>();
}

void LudoGameController::OnDestroy() {
    GameManager& game = GameManager::Instance();
    game.matchRelay->RemoveEventHandler(relayHandler_);
    // Clears the registration only if it is still this board's, so a board that registered in the
    // meantime stays reachable.
    if (game.miniGame == this) game.miniGame = nullptr;
    // A reaction cut short by leaving the match must not silence the reactions of later matches.
    if (reactionRunning_) world().singleton<BotReactionState>().canCallReaction = true;
}

void LudoGameController::setMyTurn() {
    SixStepsCount = 0;
    GameManager::Instance().diceShot = false;
    if (GameDiceController* local = DiceOf(dice.empty() ? nullptr : dice[0])) local->EnableShot();
}

void LudoGameController::setOpponentTurn() {
    SixStepsCount = 0;
    GameManager::Instance().diceShot = false;
    if (GameDiceController* local = DiceOf(dice.empty() ? nullptr : dice[0])) local->DisableShot();
    Unhighlight();
}

// Reads the delay, then advances the cursor at once; the dice value is read only when the delayed
// call runs, hence from the advanced position. The cursor's counter is part of the board digest,
// so an extra or missing advance on one device shows up as a difference between devices.
void LudoGameController::BotTurn(bool first) {
    if (first) SixStepsCount = 0;
    if (botSequence.empty()) {
        // Without the shared sequences a computer seat cannot roll; pass its turn on.
        Debug::LogError("No computer-player sequences");
        ScheduleFinishTurn();
        return;
    }
    Invoke("RollDiceWithDelay", botSequence.NextDelay(), [this] { RollDiceWithDelay(); });
    botSequence.Advance();
}

void LudoGameController::TurnHandedOver(const std::vector<bool>& inPlay) {
    const GameManager& game = GameManager::Instance();
    // Only a board with the home-entry condition can lock, and only a match with other devices
    // compares digests: an offline Classic match needs no board here.
    if (!game.needToKillOpponentToEnterHome && game.offlineMode) return;
    // A copy, so marking seats and lifting the condition here leaves the cached rules view alone.
    rules::Board board = RulesBoard();
    for (size_t seat = 0; seat < inPlay.size() && seat < size_t(board.seatCount); ++seat)
        board.seats[seat].inPlay = inPlay[seat];
    // The qualified call decides on the copy; the unqualified one is the member that carries the
    // decision into the scene. The digest is taken last, after that decision.
    if (rules::LiftHomeEntryLock(board)) LiftHomeEntryLock(board);
    KeepDigest(board);
}

bool LudoGameController::IsRollOrWalkPlaying() const {
    for (GameObject* element : dice)
        if (auto* controller = element ? element->GetComponent<GameDiceController>() : nullptr)
            if (auto* animator =
                    controller->diceAnim ? controller->diceAnim->GetComponent<Animator>() : nullptr)
                if (animator->isPlaying()) return true;
    for (const auto* pawns : {&Pawns1, &Pawns2, &Pawns3, &Pawns4})
        for (GameObject* element : *pawns)
            if (auto* pawn = element ? element->GetComponent<LudoPawnController>() : nullptr)
                if (pawn->state == PawnState::Walking) return true;
    return false;
}

// Seats out of play keep their flag and their lock marker. The work may be repeated at a later
// hand-over; only the log line is limited to the first time.
void LudoGameController::LiftHomeEntryLock(const rules::Board& board) {
    GameManager& game = GameManager::Instance();
    for (int seat = 0; seat < board.seatCount; ++seat) {
        if (!board.seats[size_t(seat)].inPlay) continue;
        PlayerObject& player = *game.playerObjects[size_t(seat)];
        player.canEnterHome = true;
        Show(player.homeLockObjects, false);
    }
    if (!homeLockLifted_) Debug::Log("Home-entry condition lifted: no seat could move without it");
    homeLockLifted_ = true;
}

void LudoGameController::RollDiceWithDelay() {
    // Looked up when the delay has run out, not when the roll was scheduled; with nobody on turn,
    // or no dice on the seat, nothing is rolled.
    const auto& onTurn = GameManager::Instance().currentPlayer;
    if (GameDiceController* seatDice = onTurn ? DiceOf(onTurn->dice) : nullptr)
        seatDice->RollDiceBot(botSequence.NextDiceValue());
}

// Turns one roll into the next step of the turn. The count of sixes runs across the rolls of a
// turn: 6, 6 raises it to 2 and allows another roll each time, a third 6 makes it 3 and returns
// before any pawn is examined. Any other value sets it back to 0.
void LudoGameController::HighlightPawnsToMove(int, int value) {
    GameManager& game = GameManager::Instance();
    botPawns.clear();
    if (screen_) screen_->restartTimer();
    steps = value;
    if (value == 6) {
        nextShotPossible = true;
        SixStepsCount += 1;
        if (SixStepsCount >= 3) {
            // The third six in a row ends the turn without a move.
            nextShotPossible = false;
            if (screen_) ScheduleFinishTurn();
            return;
        }
    } else {
        nextShotPossible = false;
        SixStepsCount = 0;
    }

    PlayerObject& seat = *game.currentPlayer;
    // One reading of the board serves all the checks below. The reference holds until the next
    // RulesBoard call, so no such call may come between here and the last use.
    const rules::Board& board = RulesBoard();
    unsigned candidates = 0;
    for (size_t index = 0; index < seat.pawns.size(); ++index) {
        LudoPawnController* pawn = PawnOf(seat.pawns[index]);
        if (pawn && pawn->CheckIfCanMove(board, value)) {
            botPawns.push_back(pawn);
            // Bit n stands for position n in seat.pawns: if pawns 0 and 2 can move, the mask is 1
            // + 4 = 5.
            candidates |= 1u << index;
        }
    }

    // With no candidate the index falls back to 0 and the mask is empty. The branch that ends the
    // turn is then reached only if ForcedMove answers with a negative number.
    const int seatIndex = botPawns.empty() ? 0 : botPawns.front()->playerIndex;
    const int forced = rules::ForcedMove(board, seatIndex, candidates);
    if (forced >= 0) {
        // One candidate, or one joint (moved through its non-main pawn).
        MoveAtOnce(*PawnOf(seat.pawns[size_t(forced)]));
    } else if (botPawns.size() >= 2) {
        if (seat.isBot) StartCoroutine(movePawn(ChooseByMoveScore(board, botPawns, steps), true));
        // A human seat waits for a tap on one of the highlighted pawns.
    } else if (screen_) {
        Debug::Log("game controller call finish turn");
        screen_->PauseTimers();
        ScheduleFinishTurn();
    }
}

// Passes no delay for a computer seat, so a forced move uses up no entry of the shared sequences.
void LudoGameController::MoveAtOnce(LudoPawnController& pawn) {
    if (GameManager::Instance().currentPlayer->isBot)
        StartCoroutine(movePawn(&pawn, false));
    else
        pawn.MakeMove();
}

// The list must not be empty: its first pawn supplies the controller whose board is scored.
LudoPawnController* ChooseByMoveScore(const std::vector<LudoPawnController*>& candidates, int steps) {
    return ChooseByMoveScore(candidates.front()->ludoController->RulesBoard(), candidates, steps);
}

LudoPawnController* ChooseByMoveScore(const rules::Board& board,
                                      const std::vector<LudoPawnController*>& candidates, int steps) {
    unsigned mask = 0;
    // Here the bits come from the pawns' own index, and the result is matched against the same
    // index below. The first candidate is returned if none matches.
    for (const LudoPawnController* pawn : candidates)
        mask |= 1u << pawn->index;
    const int chosen = rules::ChooseByScore(board, candidates.front()->playerIndex, mask, steps);
    for (LudoPawnController* pawn : candidates)
        if (pawn->index == chosen) return pawn;
    return candidates.front();
}

const rules::Board& LudoGameController::RulesBoard() {
    return rulesView_.Read(GameManager::Instance());
}

// Only a delayed move advances the cursor. A computer roll with a real choice therefore advances
// it twice, once in BotTurn and once here, and a forced one only once.
Routine LudoGameController::movePawn(LudoPawnController* pawn, bool delay) {
    if (delay) {
        co_await Wait(botSequence.NextDelay());
        botSequence.Advance();
    }
    pawn->MakeMovePC();
}

void LudoGameController::Unhighlight() {
    for (const auto* group : {&Pawns1, &Pawns2, &Pawns3, &Pawns4})
        for (GameObject* element : *group)
            if (LudoPawnController* pawn = PawnOf(element)) pawn->Highlight(false);
}

void LudoGameController::sendFinishTurnWithDelay() {
    if (screen_) screen_->SendFinishTurn();
}

void LudoGameController::ScheduleFinishTurn() {
    Invoke("sendFinishTurnWithDelay", 1.0f, [this] { sendFinishTurnWithDelay(); });
}

void LudoGameController::ShowBotReaction(int playerIndex) {
    auto& reaction = world().singleton<BotReactionState>();
    if (!reaction.canCallReaction) return;
    // Closed before the routine starts, so another pawn sent home while the bubbles are showing
    // triggers no second reaction.
    reaction.canCallReaction = false;
    StartCoroutine(BotReaction(playerIndex));
}

Routine LudoGameController::BotReaction(int lostSeat) {
    // Tells OnDestroy that this board holds the shared flag and has to release it if the routine
    // never reaches its end.
    reactionRunning_ = true;
    // Copies the list, so the players stay alive and the indices stay valid across the waits even
    // if the match's own list changes.
    const auto seats = GameManager::Instance().playerObjects;
    for (size_t seatIndex = 0; seatIndex < seats.size(); ++seatIndex) {
        const PlayerObject& seat = *seats[seatIndex];
        if (!seat.isBot) continue;
        Show(seat.ChatBubbleText, false);
        Show(seat.ChatbubbleImage, true);
        // The seat that lost the pawn shows a different picture from the other computer seats. An
        // emoji table that is too short leaves the old picture in place.
        const size_t emoji = int(seatIndex) == lostSeat ? 18 : 2;
        if (seat.ChatbubbleImage && emoji < emojiSprites.size())
            if (auto* picture = seat.ChatbubbleImage->GetComponent<Image>())
                picture->sprite = emojiSprites[emoji];
        if (seat.ChatBubble)
            if (auto* animator = seat.ChatBubble->GetComponent<Animator>())
                animator->Play("MessageBubbleAnimation");
        // Drawn from the world's generator and not from the shared sequences, so this cosmetic
        // pause does not shift the cursor. With two computer seats the flag stays closed for
        // roughly 1.1 to 3.1 seconds, including the final 0.1.
        co_await Wait(world().random().Range(0.5f, 1.5f));
    }
    co_await Wait(0.1f);
    world().singleton<BotReactionState>().canCallReaction = true;
    reactionRunning_ = false;
}

} // namespace dc
