#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"

#include <cstdint>
#include <vector>

namespace dc {

class AudioSource;
class Button;
class GameDiceController;
class GameObject;
class LudoGameController;
class LudoPathObjectController;
class PlayerObject;
namespace rules {
struct Board;
}

enum class PawnState { Yard, Walking, Standing, Home };

// One pawn: how it walks and shows what its arrival does, and the layout of the pawns that share
// its square. Whether it may move and what its arrival does are the rules' (match/rules).
//
// Pawns and squares must be children of the same board element: a square's anchored position is
// where a pawn standing on it is placed. The pawn's own Button (if any) is bound to MakeMove.
class LudoPawnController final : public Component {
public:
    void Start() override;

    // May this pawn move with this dice value? A yes also highlights it; a no leaves the
    // highlight as it was.
    bool CheckIfCanMove(int steps);
    // The same check on a board read once for all pawns of a roll.
    bool CheckIfCanMove(const rules::Board& board, int steps);
    // The local player moves this pawn with LudoGameController::steps (raises PawnMove first).
    void MakeMove();
    // The same move for a computer seat or a move received from another device; sends nothing.
    void MakeMovePC();
    // The computer seats' value of moving this pawn by `steps` (a movable pawn only).
    int GetMoveScore(int steps);

    void GoToStartPosition();
    // Sends the pawn (and its joint partner) back to its yard. The bool has no effect.
    void GoToInitPosition(bool unused = false);
    void MoveBySteps(int steps);
    // Arrival processing; runs when the walk or hop tween completes.
    void MoveFinished();
    // Lays out `otherCount` pawns standing on the square at path entry `position`.
    void RepositionPawns(int otherCount, int position);
    void Highlight(bool active);
    void UpdatePosition(Vector2 position);
    void resetScale();
    void setPlayerIndex(int index);

    bool inJoint() const { return pawnInJoint != nullptr; }
    bool isHome() const { return currentPosition == int(path.size()) - 1; }

    AudioSource* killedPawnSound = nullptr;
    AudioSource* inHomeSound = nullptr;
    GameObject* pawnTop = nullptr;
    GameObject* pawnTopMultiple = nullptr;
    GameObject* dice = nullptr;
    GameDiceController* diceController = nullptr;
    LudoPawnController* pawnInJoint = nullptr;
    bool mainInJoint = false;
    GameObject* highlight = nullptr;
    bool isOnBoard = false;
    LudoGameController* ludoController = nullptr;
    std::vector<LudoPathObjectController*> path; // entry 0 the start square, the last one home
    int currentPosition = -1;
    float singlePathSpeed = 0.4f;
    float MoveToStartPositionSpeed = 0.3f;
    Vector3 initScale{1, 1, 1};
    int index = 0;
    bool myTurn = false;
    int playerIndex = 0;
    std::vector<AudioSource*> sound; // step sounds, played in turn
    Vector2 initPosition;
    bool canMakeJoint = false;
    int currentAudioSource = 0;
    PawnState state = PawnState::Yard;
    // The square whose list holds this pawn (kept by the square), or null while it walks. A pawn
    // of a seat that left stays listed where it stood while it sits in its yard.
    LudoPathObjectController* listedOn = nullptr;

private:
    void StartMove(bool byTap);
    // A move that arrives while the pawn still walks (a remote event) takes over from where the
    // pawn is: the earlier walk and its hop end here.
    void StopWalking();
    // A walk is one tween over all its hops (a hop every singlePathSpeed seconds, sliding to the
    // next square in its first half, raised while it slides), so a headless clock wakes only at
    // the arrival and the walk's end while a window's frames see every hop.
    Routine Walk(int steps);
    void WalkAt(float progress);
    void BeginHop(bool playSound);
    // A single hop out of or back into the yard; arrives when its tween completes.
    Routine Hop(Vector2 from, Vector2 to, float seconds, bool playSound);
    Vector2 SquarePosition(int entry) const;
    PlayerObject& Owner() const;
    void ShowSingleTop();
    void ShowJointTop();
    // The arrival of this pawn, or of the joint whose main pawn it is: captures, joints, home
    // and the move's end, processed once per move.
    void ProcessArrival();
    // What the rules decided on arrival, shown on the pawns: a joint dissolving here, a joint
    // formed with `other`, `other` captured.
    void SplitJoint();
    void FormJoint(LudoPawnController& other);
    void Capture(LudoPawnController& other);
    LudoPawnController& SeatPawn(int seat, int pawn) const;
    // Counts a pawn home for the seat on turn; true when that finishes the seat's game.
    bool CountHome();

    Button* button_ = nullptr;
    Coroutine walk_;
    // The running walk's or hop's tween. A pawn has one at a time (a new walk kills the last
    // one), so its update captures only the pawn, small enough to need no allocation.
    std::uint64_t hopTween_ = 0;
    int walkSteps_ = 0;
    int walkHopsBegun_ = 0;
    // Where the running single hop goes from and to.
    Vector2 hopFrom_{};
    Vector2 hopTo_{};
};

} // namespace dc
