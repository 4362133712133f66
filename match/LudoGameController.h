#pragma once

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "match/BotSequenceCursor.h"
#include "match/IMiniGame.h"
#include "match/MatchRelay.h"
#include "match/RelayPayload.h"
#include "match/RulesView.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace dc {

class GameObject;
class IMatchScreen;
class LudoPawnController;
class PlayerObject;
struct Sprite;

// The board controller of the match scene (element "GameSpecific"): evaluates each roll, moves a
// lone candidate by itself, counts sixes, ends turns that cannot move, plays the computer seats
// from the shared sequences and applies the in-match events of other devices.
class LudoGameController final : public Component, public IMiniGame {
public:
    static constexpr const char* kElementName = "GameSpecific";

    LudoGameController();

    // Registers as GameManager::miniGame and subscribes to the relay's events.
    void Awake() override;
    // Takes the emoji table and the match screen (an IMatchScreen component on GameGui).
    void Start() override;
    void OnDestroy() override;

    void setMyTurn() override;
    void setOpponentTurn() override;
    void CheckShot() override {}
    void BotTurn(bool first) override;
    // When no seat in play can move with any value but one could if it were allowed into its home
    // stretch, the home-entry condition is lifted for every seat in play (logged once).
    void TurnHandedOver(const std::vector<bool>& inPlay) override;
    // Looks at every seat's dice animation and pawns.
    bool IsRollOrWalkPlaying() const override;

    // Evaluates the roll `steps` for the seat on turn; `player` has no effect.
    void HighlightPawnsToMove(int player, int steps);
    void Unhighlight();
    void sendFinishTurnWithDelay();
    // Runs sendFinishTurnWithDelay by name in 1.0 s.
    void ScheduleFinishTurn();
    void RollDiceWithDelay();
    // A computer seat's move of `pawn`; with delay it waits the next shared delay first.
    Routine movePawn(LudoPawnController* pawn, bool delay);
    // The computer seats' emoji reaction to a pawn of `playerIndex` sent home (cosmetic, local).
    void ShowBotReaction(int playerIndex);
    // Relay events of the room: DiceRoll, PawnMove, PawnRemove, DiceSave; others are only logged.
    void OnEvent(std::uint8_t code, const RelayContent& content, int senderId);

    // The board as the rules see it now, valid until the next call (deciding on it, or on a
    // copy, changes nothing in the scene).
    const rules::Board& RulesBoard();

    IMatchScreen* screen() const { return screen_; }
    // For a board driven without GameGui's component (tests, tools): the match screen to call.
    void SetScreen(IMatchScreen* screen) { screen_ = screen; }

    std::vector<GameObject*> dice; // entry 0 the local player's dice
    GameObject* GameGui = nullptr;
    std::vector<GameObject*> Pawns1, Pawns2, Pawns3, Pawns4;
    int steps = 5;
    bool nextShotPossible = false;
    int SixStepsCount = 0;
    BotSequenceCursor botSequence; // botSequence.botCounter
    std::vector<LudoPawnController*> botPawns;
    std::vector<std::shared_ptr<Sprite>> emojiSprites;

private:
    Routine BotReaction(int lostSeat);
    // The seat an event names, when its player sent it; otherwise the event is dropped.
    PlayerObject* SenderSeat(std::uint8_t code, int seatIndex, int senderId);
    void OnDiceRoll(const DiceRollPayload& roll, int senderId);
    void OnPawnMove(const PawnMovePayload& move, int senderId);
    void OnPawnRemove(const PawnRemovePayload& remove, int senderId);
    // At every hand-over: this device's digest of the board, sent when the turn that ended was
    // the local player's, and compared with the other devices' digests of the same hand-over.
    void KeepDigest(const rules::Board& board);
    // Shows the rules' lifting of the home-entry condition for the seats in play of `board`.
    void LiftHomeEntryLock(const rules::Board& board);
    void OnBoardDigest(const BoardDigestPayload& theirs, int senderId);
    void CompareDigest(const BoardDigestPayload& theirs, std::uint64_t mine);
    void MoveAtOnce(LudoPawnController& pawn);

    IMatchScreen* screen_ = nullptr;
    RulesView rulesView_;
    int relayHandler_ = -1;
    bool reactionRunning_ = false;
    bool homeLockLifted_ = false;
    int handOvers_ = 0;
    int previousSeatOnTurn_ = -1;
    std::array<std::pair<int, std::uint64_t>, 32> digests_{}; // by hand-over, the recent ones
    std::map<int, BoardDigestPayload> awaitedDigests_;        // received before this device got there
};

// The computer seats' choice: the first pawn (in the given order) with the highest
// GetMoveScore for `steps`; a later pawn wins only with a strictly higher score.
LudoPawnController* ChooseByMoveScore(const std::vector<LudoPawnController*>& candidates, int steps);
LudoPawnController* ChooseByMoveScore(const rules::Board& board,
                                      const std::vector<LudoPawnController*>& candidates, int steps);

// One per device (world), not per match: no computer seat's emoji reaction is running.
struct BotReactionState {
    bool canCallReaction = true;
};

} // namespace dc
