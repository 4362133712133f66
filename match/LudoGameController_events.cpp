// The board controller's side of the relay: the other devices' rolls and moves, and the board
// digests that catch devices drifting apart.

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "match/GameDiceController.h"
#include "match/GameManager.h"
#include "match/IMatchScreen.h"
#include "match/LudoGameController.h"
#include "match/LudoPawnController.h"
#include "match/MatchRecorder.h"
#include "match/PlayerObject.h"
#include "match/RelayPayload.h"
#include "match/rules/Digest.h"
#include "platform/analytics/Analytics.h"

#include <string>

namespace dc {
namespace {

void Drop(std::uint8_t code, const std::string& why) {
    Debug::LogWarning("Dropped event Ludo " + std::to_string(code) + ": " + why);
}

// The index may come straight from a relay event, so it is checked at both ends before use; null
// covers a bad index, an empty entry and an element without a pawn controller alike.
LudoPawnController* PawnOf(const PlayerObject& seat, int index) {
    if (index < 0 || index >= int(seat.pawns.size()) || !seat.pawns[size_t(index)]) return nullptr;
    return seat.pawns[size_t(index)]->GetComponent<LudoPawnController>();
}

// Compares the player objects by identity, not by id. The answer is -1 if the current player is
// not in the list.
int SeatOnTurn(const GameManager& game) {
    for (size_t seat = 0; seat < game.playerObjects.size(); ++seat)
        if (game.playerObjects[seat] == game.currentPlayer) return int(seat);
    return -1;
}

} // namespace

// A null result means the drop has already been logged, so callers just return. The range is
// checked before the seat is looked up, because the index comes from the event.
PlayerObject* LudoGameController::SenderSeat(std::uint8_t code, int seatIndex, int senderId) {
    GameManager& game = GameManager::Instance();
    if (seatIndex < 0 || seatIndex >= int(game.playerObjects.size())) {
        Drop(code, "no such seat");
        return nullptr;
    }
    PlayerObject& seat = *game.playerObjects[size_t(seatIndex)];
    // Only the player of the named seat may speak for it.
    if (seat.id != game.matchRelay->NicknameOf(senderId)) {
        Drop(code, "not sent by the seat's player");
        return nullptr;
    }
    return &seat;
}

// Each well-formed payload returns from inside its case, so leaving the switch by `break` means
// that decoding failed and leads to the warning at the end.
void LudoGameController::OnEvent(std::uint8_t code, const RelayContent& content, int senderId) {
    Debug::Log("Received event Ludo: ", code);
    // Outside input: a payload that is not well formed is dropped, never indexed with.
    switch (EnumGame(code)) {
    case EnumGame::DiceRoll:
        if (auto roll = DecodePayload<DiceRollPayload>(content)) return OnDiceRoll(*roll, senderId);
        break;
    case EnumGame::PawnMove:
        if (auto move = DecodePayload<PawnMovePayload>(content)) return OnPawnMove(*move, senderId);
        break;
    case EnumGame::PawnRemove:
        if (auto remove = DecodePayload<PawnRemovePayload>(content)) return OnPawnRemove(*remove, senderId);
        break;
    case EnumGame::DiceSave:
        // Checked for its form only; a valid one changes nothing on the board.
        if (DecodePayload<DiceSavePayload>(content)) return;
        break;
    case EnumGame::BoardDigest:
        if (auto digest = DecodePayload<BoardDigestPayload>(content)) return OnBoardDigest(*digest, senderId);
        break;
    default:
        // Other codes end here without a warning, since they are not malformed, just not handled
        // by the board.
        return;
    }
    Drop(code, "not the event's decimal fields");
}

void LudoGameController::OnDiceRoll(const DiceRollPayload& roll, int senderId) {
    const std::uint8_t code = std::uint8_t(EnumGame::DiceRoll);
    PlayerObject* seat = SenderSeat(code, roll.seat, senderId);
    if (!seat) return;
    if (roll.value < 1 || roll.value > 6) return Drop(code, "no such dice value");
    // Comes after the checks, so a rejected roll leaves the turn timer running.
    if (screen_) screen_->PauseTimers();
    if (GameDiceController* seatDice = seat->dice ? seat->dice->GetComponent<GameDiceController>() : nullptr)
        seatDice->RollDiceStart(roll.value);
}

void LudoGameController::OnPawnMove(const PawnMovePayload& move, int senderId) {
    const std::uint8_t code = std::uint8_t(EnumGame::PawnMove);
    PlayerObject* seat = SenderSeat(code, move.seat, senderId);
    if (!seat) return;
    LudoPawnController* pawn = PawnOf(*seat, move.pawn);
    if (!pawn) return Drop(code, "no such pawn");
    if (move.steps < 1 || move.steps > 6) return Drop(code, "no such dice value");
    // Set before the move starts, because MakeMovePC takes no step count as an argument.
    // HighlightPawnsToMove fills the same field for rolls evaluated on this device.
    steps = move.steps;
    pawn->MakeMovePC();
}

void LudoGameController::OnPawnRemove(const PawnRemovePayload& remove, int senderId) {
    const std::uint8_t code = std::uint8_t(EnumGame::PawnRemove);
    PlayerObject* seat = SenderSeat(code, remove.seat, senderId);
    if (!seat) return;
    LudoPawnController* pawn = PawnOf(*seat, remove.pawn);
    if (!pawn) return Drop(code, "no such pawn");
    pawn->GoToInitPosition();
}

// Numbers the hand-overs from 1 on each device; digests are matched by that number, so every
// online hand-over must pass through here exactly once. The digest covers the board, the sequence
// counter and the seat on turn, so a difference in any of them can be noticed.
void LudoGameController::KeepDigest(const rules::Board& board) {
    GameManager& game = GameManager::Instance();
    if (game.offlineMode) return; // no other device to compare with
    const int onTurn = SeatOnTurn(game);
    const std::uint64_t digest = rules::BoardDigest(board, botSequence.botCounter, onTurn);
    ++handOvers_;
    // A ring of 32 entries: hand-over 33 lands in slot 1 and replaces hand-over 1. The number is
    // stored beside the digest so that a reader can tell which of them the slot holds.
    digests_[size_t(handOvers_) % digests_.size()] = {handOvers_, digest};

    // The turn that just ended was the local player's: this device played the hand-over.
    const bool playedHere = previousSeatOnTurn_ == game.myPlayerIndex &&
                            size_t(previousSeatOnTurn_) < game.playerObjects.size() &&
                            !game.playerObjects[size_t(previousSeatOnTurn_)]->isBot;
    // Updated only after the test above has used the old value, and on every online hand-over,
    // whether or not a digest is sent.
    previousSeatOnTurn_ = onTurn;
    if (playedHere)
        RaisePayload(*game.matchRelay, BoardDigestPayload{handOvers_, game.myPlayerIndex, digest});

    // Another device may have reported this hand-over earlier. Its digest is compared now and
    // removed, which frees room under the limit in OnBoardDigest.
    if (auto awaited = awaitedDigests_.find(handOvers_); awaited != awaitedDigests_.end()) {
        CompareDigest(awaited->second, digest);
        awaitedDigests_.erase(awaited);
    }
}

// Handles digests that arrive early, in time or late. With 40 hand-overs done here, a digest for
// 41 is stored, one for 20 is compared with slot 20, and one for 8 finds hand-over 40 in slot 8
// and is ignored.
void LudoGameController::OnBoardDigest(const BoardDigestPayload& theirs, int senderId) {
    if (!SenderSeat(std::uint8_t(EnumGame::BoardDigest), theirs.seat, senderId)) return;
    if (theirs.turn > handOvers_) {
        // This device has not reached that hand-over yet; it compares when it does.
        if (awaitedDigests_.size() < digests_.size()) awaitedDigests_[theirs.turn] = theirs;
        return;
    }
    // A negative turn wraps to a large size_t, so the slot is still within the array, and the
    // equality test then rejects it.
    const auto& [turn, mine] = digests_[size_t(theirs.turn) % digests_.size()];
    if (turn == theirs.turn) CompareDigest(theirs, mine);
}

// Reports a difference but corrects nothing: the match goes on with each device's own board. The
// recorder receives both digests along with the turn and the reporting seat.
void LudoGameController::CompareDigest(const BoardDigestPayload& theirs, std::uint64_t mine) {
    if (theirs.digest == mine) return;
    Debug::LogWarning("Desync at turn " + std::to_string(theirs.turn));
    MatchRecorder::Instance().Desync(theirs.turn, theirs.seat, mine, theirs.digest);
    Analytics::Instance().LogEvent("match_desync");
}

} // namespace dc
