/*
 * Carries one pawn through its moves: a tap, a computer seat or another device starts one, a tween
 * moves the pawn along path, and the arrival is turned into joints, captures, homecomings and the
 * next turn. StartMove records the move and sets it going, MoveFinished lists the pawn on its
 * square, and ProcessArrival asks the rules what follows and applies the answer. The roll is
 * shared through the board's steps field and is halved there for a joint. currentPosition is -1 in
 * the yard and otherwise an index into path.
 */
#include "match/LudoPawnController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Tween.h"
#include "engine/core/World.h"
#include "engine/ui/Audio.h"
#include "engine/ui/Button.h"
#include "match/GameDiceController.h"
#include "match/GameManager.h"
#include "match/IMatchScreen.h"
#include "match/LudoGameController.h"
#include "match/LudoPathObjectController.h"
#include "match/MatchRecorder.h"
#include "match/PlayerObject.h"
#include "match/RelayPayload.h"
#include "match/rules/Choice.h"
#include "match/rules/Moves.h"

#include <algorithm>
#include <array>
#include <string>

namespace dc {
namespace {

// Every pawn of the board on one square, at most.
constexpr int kMaxStanding = 16;

void Play(AudioSource* source) {
    if (source) source->Play();
}

void Show(GameObject* element, bool visible) {
    if (element) element->SetActive(visible);
}

} // namespace

void LudoPawnController::Start() {
    if (dice) diceController = dice->GetComponent<GameDiceController>();
    if (!ludoController)
        if (GameObject* board = GameObject::Find("GameSpecific"))
            ludoController = board->GetComponent<LudoGameController>();
    // The scene's layout supplies the resting size and the yard place that later hops return to,
    // so both must be read before anything moves the pawn.
    initScale = transform().localScale;
    initPosition = transform().anchoredPosition;
    button_ = gameObject().GetComponent<Button>();
    if (button_) {
        button_->interactable = false;
        button_->onClick.AddListener([this] { MakeMove(); });
    }
    canMakeJoint = GameManager::Instance().mode == MyGameMode::Master;
}

PlayerObject& LudoPawnController::Owner() const {
    return *GameManager::Instance().playerObjects.at(playerIndex);
}

Vector2 LudoPawnController::SquarePosition(int entry) const {
    return path[entry]->transform().anchoredPosition;
}

bool LudoPawnController::CheckIfCanMove(int steps) {
    return CheckIfCanMove(ludoController->RulesBoard(), steps);
}

// Asking has a side effect: a legal move also highlights the pawn. The rules get the whole roll
// even for a joint; the destination worked out here only feeds the log, for example 10 + 4 / 2 =
// 12.
bool LudoPawnController::CheckIfCanMove(const rules::Board& board, int steps) {
    const rules::Verdict verdict = rules::CheckMove(board, playerIndex, index, steps);
    if (currentPosition >= 0) {
        const int destination = currentPosition + (inJoint() ? steps / 2 : steps);
        if (destination < int(path.size()))
            Debug::Log("pawns count on destination: ", path[destination]->pawns.size());
    }
    if (verdict == rules::Verdict::CapturesJoint) {
        Debug::Log("im inside");
        Debug::Log("return true");
    } else if (verdict == rules::Verdict::Blockade) {
        Debug::Log("blockade");
    }
    if (!rules::Allowed(verdict)) return false;
    Highlight(true);
    return true;
}

void LudoPawnController::MakeMove() {
    Debug::Log("Make move button");
    IMatchScreen* screen = ludoController->screen();
    int seat = screen ? screen->GetCurrentPlayerIndex() : playerIndex;
    // Sent before StartMove, which halves steps for a joint: the payload must carry the whole
    // roll.
    RaisePayload(*GameManager::Instance().matchRelay, PawnMovePayload{index, seat, ludoController->steps});
    StartMove(true);
}

void LudoPawnController::MakeMovePC() {
    StartMove(false);
}

void LudoPawnController::StartMove(bool byTap) {
    GameManager& game = GameManager::Instance();
    LudoGameController& board = *ludoController;
    // Kept for the recorder, because the next line overwrites the board's value for a joint. With
    // a 4, the record says 4 while both partners walk 2.
    const int rolled = board.steps;
    if (inJoint()) board.steps /= 2;
    if (byTap) game.diceShot = true;
    myTurn = byTap;
    if (IMatchScreen* screen = board.screen()) screen->PauseTimers();
    if (byTap) board.Unhighlight();

    // Uses the same limit as MoveBySteps, so the record matches the walk: with home at 56, a 5
    // from 53 is recorded as arriving on 56. A yard pawn goes to 0 whatever the roll.
    const int to = currentPosition < 0 ? 0 : std::min(currentPosition + board.steps, int(path.size()) - 1);
    std::optional<int> partner;
    if (pawnInJoint) partner = pawnInJoint->index;
    MatchRecorder::Instance().Move(playerIndex, index, rolled, currentPosition, to, partner);

    if (currentPosition < 0) {
        GoToStartPosition();
    } else {
        if (pawnInJoint) pawnInJoint->MoveBySteps(board.steps);
        MoveBySteps(board.steps);
    }
    isOnBoard = true;
}

// Coroutine and tween must stop together: a tween left running would go on shifting the pawn and
// call MoveFinished for a move that no longer counts.
void LudoPawnController::StopWalking() {
    if (walk_.valid()) StopCoroutine(walk_);
    walk_ = {};
    if (hopTween_) world().tweens().Kill(hopTween_);
    hopTween_ = 0;
}

void LudoPawnController::GoToStartPosition() {
    StopWalking();
    gameObject().SetAsLastSibling();
    currentPosition = 0;
    state = PawnState::Walking;
    walk_ = StartCoroutine(Hop(initPosition, SquarePosition(0), MoveToStartPositionSpeed, true));
}

void LudoPawnController::MoveBySteps(int steps) {
    StopWalking();
    auto& square = *path[currentPosition];
    square.RemovePawn(this);
    RepositionPawns(int(square.pawns.size()), currentPosition);
    gameObject().SetAsLastSibling();
    state = PawnState::Walking;
    // A move from another device is not checked again; it still must not walk past home.
    steps = std::min(steps, int(path.size()) - 1 - currentPosition);
    // No step is left, as for a pawn already home: it arrives where it stands, which lists it on
    // the square again.
    if (steps <= 0) {
        MoveFinished();
        return;
    }
    walk_ = StartCoroutine(Walk(steps));
}

Routine LudoPawnController::Walk(int steps) {
    walkSteps_ = steps;
    walkHopsBegun_ = 0;
    const double hop = singlePathSpeed;
    // A hop is half slide, half rest, and the tween leaves out the last rest: 3 steps last 2.5
    // hops, so MoveFinished runs as the pawn reaches its square.
    Tween& tween =
        world().tweens().Value(0.0f, 1.0f, hop * (steps - 0.5), [this](float progress) { WalkAt(progress); });
    tween.SetEase(Ease::Linear).SetOwner(gameObject()).OnComplete([this] { MoveFinished(); });
    hopTween_ = tween.id();
    WalkAt(0);
    // The walk ends with the last hop's rest, half a hop after the arrival.
    co_await Wait(hop * steps);
}

// Turns the tween's progress into a hop number and a share of that hop's slide. With 3 steps and
// progress 0.5, elapsed is 1.25 hops: hop 1 is under way, and 0.25 / 0.5 puts the pawn halfway
// between its squares. Full progress is handled apart, so rounding cannot leave the pawn short of
// the last square.
void LudoPawnController::WalkAt(float progress) {
    const float hop = singlePathSpeed;
    const float elapsed = progress * hop * (float(walkSteps_) - 0.5f);
    const bool arrived = progress >= 1.0f;
    const int current = arrived ? walkSteps_ - 1 : std::min(walkSteps_ - 1, int(elapsed / hop));
    // A frame may come after several hop starts (a headless clock wakes only at the arrival).
    while (walkHopsBegun_ <= current) {
        ++walkHopsBegun_;
        // During a walk this names the square being hopped to, ahead of the picture, so the slide
        // below starts from currentPosition - 1.
        ++currentPosition;
        BeginHop(true);
    }
    const float slid = arrived ? 1.0f : std::min(1.0f, (elapsed - float(current) * hop) / (hop * 0.5f));
    if (slid >= 1.0f) resetScale();
    const Vector2 from = SquarePosition(currentPosition - 1);
    const Vector2 to = SquarePosition(currentPosition);
    UpdatePosition({from.x + (to.x - from.x) * slid, from.y + (to.y - from.y) * slid});
}

void LudoPawnController::BeginHop(bool playSound) {
    transform().localScale = {initScale.x * 1.2f, initScale.y * 1.2f, initScale.z * 1.2f};
    if (playSound) {
        if (!sound.empty()) Play(sound[size_t(currentAudioSource) % sound.size()]);
        ++currentAudioSource;
    }
}

Routine LudoPawnController::Hop(Vector2 from, Vector2 to, float seconds, bool playSound) {
    BeginHop(playSound);
    hopFrom_ = from;
    hopTo_ = to;
    Tween& tween = world().tweens().Value(0.0f, 1.0f, seconds, [this](float t) {
        UpdatePosition({hopFrom_.x + (hopTo_.x - hopFrom_.x) * t, hopFrom_.y + (hopTo_.y - hopFrom_.y) * t});
    });
    // After a trip back to the yard this call ends early, because currentPosition is then -1.
    tween.SetEase(Ease::Linear).SetOwner(gameObject()).OnComplete([this] { MoveFinished(); });
    hopTween_ = tween.id();
    co_await Wait(singlePathSpeed * 0.5f);
    resetScale();
    co_await Wait(singlePathSpeed * 0.5f);
}

void LudoPawnController::GoToInitPosition(bool) {
    StopWalking();
    Play(killedPawnSound);
    gameObject().SetAsLastSibling();
    currentPosition = -1;
    isOnBoard = false;
    state = PawnState::Yard;
    ShowSingleTop();
    walk_ = StartCoroutine(Hop(transform().anchoredPosition, initPosition, MoveToStartPositionSpeed, false));
    if (LudoPawnController* partner = pawnInJoint) {
        // The link back is cut before the partner is sent home, or the two would send each other
        // home without end.
        partner->pawnInJoint = nullptr;
        partner->mainInJoint = false;
        partner->GoToInitPosition();
        pawnInJoint = nullptr;
        mainInJoint = false;
    }
    // A captured joint gets here twice, once for each partner; a request made while a reaction is
    // running is dropped.
    ludoController->ShowBotReaction(playerIndex);
}

void LudoPawnController::ShowSingleTop() {
    Show(pawnTop, true);
    Show(pawnTopMultiple, false);
}

void LudoPawnController::ShowJointTop() {
    Show(pawnTop, false);
    Show(pawnTopMultiple, true);
}

void LudoPawnController::MoveFinished() {
    resetScale();
    if (currentPosition < 0) return;
    path[currentPosition]->AddPawn(this);
    state = isHome() ? PawnState::Home : PawnState::Standing;
    // A joint's arrival is processed once, when both partners stand on the square, whatever order
    // their hops end in; the main pawn's rules apply.
    if (pawnInJoint) {
        if (pawnInJoint->state == PawnState::Walking) return;
        if (!mainInJoint) {
            pawnInJoint->ProcessArrival();
            return;
        }
    }
    ProcessArrival();
}

// Works in two passes. Splits, joints and captures go first, so the pawns are spread in their
// final company; homecomings follow, and one of them may end the match and stop everything after
// it. What remains is whether the seat rolls again, which a capture or a homecoming may have
// granted on the way.
void LudoPawnController::ProcessArrival() {
    GameManager& game = GameManager::Instance();
    LudoGameController& board = *ludoController;
    LudoPathObjectController& square = *path[currentPosition];
    Debug::Log("Main in joint");
    Debug::Log("Pawns count: ", square.pawns.size());

    rules::Board rulesBoard = board.RulesBoard();
    const rules::Arrival arrival = rules::Arrive(rulesBoard, playerIndex, index);
    // The pawns whose arrival this is: the pawn, and its partner when a joint dissolves here.
    LudoPawnController* arrived[2] = {this, nullptr};
    for (int i = 0; i < arrival.eventCount; ++i) {
        const rules::ArrivalEvent& event = arrival.events[size_t(i)];
        if (event.kind == rules::ArrivalEvent::Kind::Split) {
            arrived[1] = pawnInJoint;
            SplitJoint();
        } else if (event.kind == rules::ArrivalEvent::Kind::Joint) {
            FormJoint(SeatPawn(playerIndex, event.other));
        } else if (event.kind == rules::ArrivalEvent::Kind::Capture) {
            Capture(SeatPawn(event.other, event.otherPawn));
        }
    }
    if (!pawnInJoint) RepositionPawns(int(square.pawns.size()), currentPosition);

    // A tap marks only the pawn tapped, and after a split that may be either of the two.
    const bool moverTapped = myTurn || (arrived[1] && arrived[1]->myTurn);
    // Computer seats move without a tap, so isBot stands in for it. A move relayed from a person
    // on another device is not counted here.
    const bool countsHome = moverTapped || game.currentPlayer->isBot;
    for (int i = 0; i < arrival.eventCount; ++i) {
        const rules::ArrivalEvent& event = arrival.events[size_t(i)];
        if (event.kind != rules::ArrivalEvent::Kind::Home) continue;
        LudoPawnController& pawn = SeatPawn(playerIndex, event.pawn);
        Play(pawn.inHomeSound);
        MatchRecorder::Instance().Home(playerIndex, pawn.index);
        // A finished match must neither pass the turn nor open the dice.
        if (countsHome && CountHome()) return;
    }

    if ((moverTapped && game.diceShot) || game.currentPlayer->isBot) {
        if (!board.nextShotPossible) {
            Debug::Log("move finished call finish turn");
            board.ScheduleFinishTurn();
            return;
        }
        if (GameDiceController* seatDice = game.currentPlayer->dice->GetComponent<GameDiceController>())
            seatDice->EnableShot();
    }
    if (IMatchScreen* screen = board.screen()) screen->restartTimer();
}

LudoPawnController& LudoPawnController::SeatPawn(int seat, int pawn) const {
    return *GameManager::Instance()
                .playerObjects.at(size_t(seat))
                ->pawns.at(size_t(pawn))
                ->GetComponent<LudoPawnController>();
}

void LudoPawnController::SplitJoint() {
    LudoPawnController* partner = pawnInJoint;
    ShowSingleTop();
    partner->ShowSingleTop();
    partner->pawnInJoint = nullptr;
    partner->mainInJoint = false;
    pawnInJoint = nullptr;
    mainInJoint = false;
    MatchRecorder::Instance().Split(playerIndex, index, partner->index, currentPosition);
}

// The arriving pawn becomes the main one. Both ends are set together, since MoveFinished relies on
// exactly one main pawn to process a shared arrival once.
void LudoPawnController::FormJoint(LudoPawnController& other) {
    Debug::Log("Joint");
    pawnInJoint = &other;
    mainInJoint = true;
    other.pawnInJoint = this;
    other.mainInJoint = false;
    ShowJointTop();
    other.ShowJointTop();
    MatchRecorder::Instance().Joint(playerIndex, index, other.index, currentPosition);
}

void LudoPawnController::Capture(LudoPawnController& other) {
    // A capture pays twice: another roll, and the way home opens for the whole seat.
    ludoController->nextShotPossible = true;
    PlayerObject& owner = Owner();
    owner.canEnterHome = true;
    Show(owner.homeLockObjects, false);
    MatchRecorder::Instance().Capture(playerIndex, index, other.playerIndex, other.index, currentPosition);
    other.GoToInitPosition();
    // The captured pawn's own position is already -1, so it is taken off through the capturer's
    // square.
    path[currentPosition]->RemovePawn(&other);
}

bool LudoPawnController::CountHome() {
    GameManager& game = GameManager::Instance();
    Debug::Log("FINISHSSSS");
    PlayerObject& seat = *game.currentPlayer;
    seat.finishedPawns += 1;
    // Quick needs one pawn home, the other modes four. A joint arriving with two already home
    // counts 3, which grants a roll, then 4, which ends the match.
    const int needed = game.mode == MyGameMode::Quick ? 1 : 4;
    if (seat.finishedPawns >= needed) {
        if (IMatchScreen* screen = ludoController->screen()) screen->FinishedGame();
        return true;
    }
    ludoController->nextShotPossible = true;
    return false;
}

void LudoPawnController::RepositionPawns(int otherCount, int position) {
    if (otherCount <= 0) return;
    const auto& standing = path[position]->pawns;
    const int myIndex = GameManager::Instance().myPlayerIndex;
    // Others first (latest arrival first), the local player's pawns last so they are drawn on
    // top: the others fill the front of `order` backwards, the local pawns its back.
    const int count = std::min(int(standing.size()), kMaxStanding);
    std::array<LudoPawnController*, kMaxStanding> order{};
    int others = 0;
    for (int i = 0; i < count; ++i)
        others += standing[size_t(i)]->playerIndex != myIndex;
    // Example: local pawn A arrived first, then B and C of other seats. With others at 2, B takes
    // slot 1, C slot 0 and A slot 2, giving C, B, A.
    int front = others;
    int back = others;
    for (int i = 0; i < count; ++i) {
        LudoPawnController* pawn = standing[size_t(i)];
        if (pawn->playerIndex == myIndex)
            order[size_t(back++)] = pawn;
        else
            order[size_t(--front)] = pawn;
    }
    // A strip 20 units wide is shared out evenly around the centre. One pawn sits on the centre at
    // full size, two stand 5 to either side at 0.95, and four stand at -7.5, -2.5, 2.5 and 7.5 at
    // 0.85. Zero was turned away above, so the division holds.
    const float step = 20.0f / float(otherCount);
    const float scale = 1.05f - 0.05f * float(otherCount);
    const Vector2 centre = SquarePosition(position);
    for (int k = 0; k < std::min(otherCount, count); ++k) {
        LudoPawnController& pawn = *order[size_t(k)];
        pawn.UpdatePosition({centre.x - 10.0f + step * (float(k) + 0.5f), centre.y});
        pawn.transform().localScale = {pawn.initScale.x * scale, pawn.initScale.y * scale, pawn.initScale.z};
        pawn.gameObject().SetAsLastSibling();
    }
}

// A computer seat's pawns are not offered even when true is passed, so nobody can tap them.
// Passing false works with no seat on turn.
void LudoPawnController::Highlight(bool active) {
    bool offered = false;
    if (active) {
        const auto& onTurn = GameManager::Instance().currentPlayer;
        offered = onTurn && !onTurn->isBot;
    }
    if (button_) button_->interactable = offered;
    Show(highlight, offered);
}

void LudoPawnController::UpdatePosition(Vector2 position) {
    transform().anchoredPosition = position;
}

void LudoPawnController::resetScale() {
    transform().localScale = initScale;
}

void LudoPawnController::setPlayerIndex(int value) {
    playerIndex = value;
}

int LudoPawnController::GetMoveScore(int steps) {
    return rules::MoveScore(ludoController->RulesBoard(), playerIndex, index, steps);
}

} // namespace dc
