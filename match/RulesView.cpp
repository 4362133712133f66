/*
 * Copies the scene's match state into a plain rules board. Numbering runs when the seats' binding
 * changes and gives each distinct square object an index, which the seats' paths then use. Every
 * Read refreshes flags, pawns and occupied squares in that same board object, so the returned
 * reference shows new contents after the next call. Squares are matched by pointer, never by
 * position on screen.
 */
#include "match/RulesView.h"

#include "engine/core/GameObject.h"
#include "match/GameManager.h"
#include "match/LudoPathObjectController.h"
#include "match/LudoPawnController.h"
#include "match/PlayerObject.h"

#include <algorithm>

namespace dc {
namespace {

// A seat with fewer pawns, an empty entry or an element without the component all give null, which
// callers skip.
LudoPawnController* PawnOf(const PlayerObject& seat, int index) {
    GameObject* element = size_t(index) < seat.pawns.size() ? seat.pawns[size_t(index)] : nullptr;
    return element ? element->GetComponent<LudoPawnController>() : nullptr;
}

// The seats are bound once per match scene; their first pawn tells a new binding.
const GameObject* FirstPawn(const GameManager& game) {
    if (game.playerObjects.empty() || game.playerObjects[0]->pawns.empty()) return nullptr;
    return game.playerObjects[0]->pawns[0];
}

} // namespace

// Starts from an empty board, since indices from an earlier binding mean nothing for the new
// squares.
void RulesView::Number(const GameManager& game) {
    board_ = rules::Board{};
    squares_.clear();
    seatCount_ = int(std::min(game.playerObjects.size(), size_t(rules::kMaxSeats)));
    firstPawn_ = FirstPawn(game);
    listedCount_ = 0;
    board_.seatCount = seatCount_;
    pawns_ = {};
    for (int seat = 0; seat < seatCount_; ++seat) {
        for (int index = 0; index < rules::kPawnsPerSeat; ++index)
            pawns_[size_t(seat)][size_t(index)] = PawnOf(*game.playerObjects[size_t(seat)], index);
        // The first pawn's path stands for the whole seat; without that pawn the seat's path keeps
        // its default entries.
        const LudoPawnController* pawn = pawns_[size_t(seat)][0];
        if (!pawn) continue;
        const size_t entries = std::min(pawn->path.size(), size_t(rules::kPathEntries));
        for (size_t entry = 0; entry < entries; ++entry) {
            LudoPathObjectController* square = pawn->path[entry];
            // Paths share squares, so a square already met keeps its number. If seat 0 brings
            // three new squares they become 0, 1 and 2, and seat 1 crossing the second one stores
            // 1 again.
            auto known = std::find(squares_.begin(), squares_.end(), square);
            if (known == squares_.end() && squares_.size() < size_t(rules::kMaxSquares)) {
                board_.protectedSquare[squares_.size()] = square->isProtectedPlace;
                squares_.push_back(square);
                // Appending may move the vector's storage, so the iterator has to be taken afresh.
                known = squares_.end() - 1;
            }
            board_.seats[size_t(seat)].path[entry] = std::uint8_t(known - squares_.begin());
        }
    }
}

// Inline: Read asks this of every pawn at every read.
inline int RulesView::SquareIndex(const LudoPawnController& pawn, const rules::Seat& seat) const {
    // The quick way: if the pawn's own path entry is the square that lists it, the number is
    // already in the seat's path. This relies on the seat's pawns sharing the path that was
    // numbered from the first one. A position of -1 fails the range check and goes to the search.
    const int entry = pawn.currentPosition;
    if (entry >= 0 && entry < rules::kPathEntries && size_t(entry) < pawn.path.size() &&
        pawn.path[size_t(entry)] == pawn.listedOn)
        return seat.path[size_t(entry)];
    return ListedSquare(pawn);
}

// A pawn listed where it does not stand: one of a seat that left.
int RulesView::ListedSquare(const LudoPawnController& pawn) const {
    auto found = std::find(squares_.begin(), squares_.end(), pawn.listedOn);
    return found == squares_.end() ? -1 : int(found - squares_.begin());
}

const rules::Board& RulesView::Read(const GameManager& game) {
    // A different seat count or first pawn means another binding, so the cached pointers and
    // numbers are rebuilt before anything is read through them.
    if (int(game.playerObjects.size()) != seatCount_ || FirstPawn(game) != firstPawn_) Number(game);
    rules::Board& board = board_;
    board.mode = game.mode;
    board.homeCondition = game.needToKillOpponentToEnterHome;
    board.joints = game.mode == MyGameMode::Master;
    // Only the squares that list a pawn are read, and only those of the last read cleared:
    // touching the whole board would cost more than the rest of the read.
    for (int i = 0; i < listedCount_; ++i)
        board.squares[listed_[size_t(i)]] = {};
    // Reset only after the loop above has used the old count to clear the squares.
    listedCount_ = 0;
    for (int seat = 0; seat < seatCount_; ++seat) {
        const PlayerObject& player = *game.playerObjects[size_t(seat)];
        rules::Seat& rulesSeat = board.seats[size_t(seat)];
        rulesSeat.bot = player.isBot;
        rulesSeat.canEnterHome = player.canEnterHome;
        for (int index = 0; index < rules::kPawnsPerSeat; ++index) {
            const LudoPawnController* pawn = pawns_[size_t(seat)][size_t(index)];
            if (!pawn) continue;
            // A pawn without a joint partner gets -1, since 0 is a valid pawn index.
            rulesSeat.pawns[size_t(index)] = rules::Pawn{
                std::int8_t(pawn->currentPosition),
                std::int8_t(pawn->pawnInJoint ? pawn->pawnInJoint->index : -1), pawn->mainInJoint};
            if (!pawn->listedOn) continue;
            const int square = SquareIndex(*pawn, rulesSeat);
            // A square is copied whole at the first pawn found on it. If two pawns share square 7,
            // the second sees a count above 0 and skips it, so 7 enters listed_ once and the array
            // never needs more entries than there are pawns.
            if (square < 0 || board.squares[size_t(square)].count > 0) continue;
            rules::Square& listed = board.squares[size_t(square)];
            listed_[size_t(listedCount_++)] = std::uint8_t(square);
            // Copies in the square's own list order and drops pawns beyond the fixed capacity.
            for (const LudoPawnController* other : pawn->listedOn->pawns)
                if (listed.count < listed.pawns.size())
                    listed.Add(rules::IdOf(other->playerIndex, other->index));
        }
    }
    return board;
}

} // namespace dc
