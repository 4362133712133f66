/*
 * Decides whether a pawn may move with a value, and plays the yard entries and joint moves that
 * the inline path hands over. CheckMove reads the board without changing it and names the first
 * rule that decides; LegalMovesWithJoints asks it for each pawn of a seat. ApplyEntryOrJointMove
 * updates the pawns' entries and the square lists together, then passes one pawn to ArriveInto for
 * splits, joints, captures and home. ArriveInto needs entry and list to agree, so it comes last.
 */
#include "match/rules/Moves.h"

#include <algorithm>

namespace dc::rules {
namespace {

// The first listed pawn decides, so a joint behind a single pawn does not block. The count is
// tested first, so an empty square looks up no pawn.
bool JointFirst(const Board& board, const Square& square) {
    return square.count >= 2 && board.pawn(square.pawns[0]).partner >= 0;
}

} // namespace

Verdict CheckMove(const Board& board, int seat, int index, int value) {
    const Pawn& pawn = board.pawn(seat, index);
    // Returning here keeps entry -1 out of the path look-ups below.
    if (pawn.entry < 0) return value == 6 ? Verdict::Moves : Verdict::NeedsSix;
    const bool inJoint = pawn.partner >= 0;
    int steps = value;
    if (inJoint) {
        if (value % 2 != 0) return Verdict::OddForJoint;
        steps /= 2;
    }
    const int destination = pawn.entry + steps;
    // Rules 3 and 4 are about joints, which only form in a mode with joints.
    if (board.joints && destination <= kHome) {
        const Square& square = board.SquareAt(seat, destination);
        // Exactly two pawns: a joint among three or more falls through to the blockade test, which
        // refuses even another joint.
        if (square.count == 2 && board.pawn(square.pawns[0]).partner >= 0) {
            if (!inJoint || SeatOf(square.pawns[0]) == seat) return Verdict::JointStands;
            return Verdict::CapturesJoint;
        }
    }
    if (board.joints)
        for (int entry = pawn.entry + 1; entry <= std::min(destination, kHome); ++entry)
            if (JointFirst(board, board.SquareAt(seat, entry))) return Verdict::Blockade;
    // Must precede the next test: a pawn at home (56) with a 1 also has a destination past home,
    // 57.
    if (pawn.entry == kHome) return Verdict::AtHome;
    if (destination > kHome) return Verdict::PastHome;
    if (destination > kLastOpenEntry && board.homeCondition && !board.seats[size_t(seat)].canEnterHome)
        return Verdict::HomeLocked;
    return Verdict::Moves;
}

// Both pawns of a movable joint set their bits; ForcedMove relies on seeing the pair.
unsigned LegalMovesWithJoints(const Board& board, int seat, int value) {
    unsigned moves = 0;
    for (int pawn = 0; pawn < kPawnsPerSeat; ++pawn)
        if (CanMove(board, seat, pawn, value)) moves |= 1u << pawn;
    return moves;
}

void ArriveInto(Board& board, int seat, int index, Arrival& arrival) {
    Pawn& pawn = board.pawn(seat, index);
    const int squareIndex = board.SquareOf(seat, pawn.entry);
    Square& square = board.squares[size_t(squareIndex)];
    int partnerHome = -1; // the partner of a joint dissolving here

    if (board.protectedSquare[size_t(squareIndex)]) {
        if (pawn.partner >= 0) {
            // Kept before the link is cleared, as the event and the home count below still need
            // it.
            const int partner = pawn.partner;
            board.pawn(seat, partner) = Pawn{pawn.entry, -1, false};
            pawn.partner = -1;
            pawn.main = false;
            partnerHome = partner;
            arrival.Add(ArrivalEvent::Kind::Split, index, partner);
        }
    } else {
        const PawnId self = IdOf(seat, index);
        // Runs from the back so that removing a captured pawn leaves the entries still to be
        // visited in place.
        for (int i = square.count - 1; i >= 0; --i) {
            const PawnId other = square.pawns[size_t(i)];
            if (other == self || (pawn.partner >= 0 && other == IdOf(seat, pawn.partner))) continue;
            const int otherSeat = SeatOf(other);
            if (otherSeat == seat) {
                // Only two single pawns form a joint: joining a partner of another joint would
                // leave that joint's other pawn pointing at a pawn that no longer points back.
                Pawn& mate = board.pawn(other);
                if (board.joints && pawn.partner < 0 && mate.partner < 0) {
                    pawn.partner = std::int8_t(IndexOf(other));
                    pawn.main = true;
                    mate.partner = std::int8_t(index);
                    mate.main = false;
                    arrival.Add(ArrivalEvent::Kind::Joint, index, IndexOf(other));
                }
                continue;
            }
            // Without joints, two pawns of one seat protect each other; with joints, each is
            // captured.
            if (square.ofSeat[size_t(otherSeat)] != 1 && !board.joints) continue;
            arrival.captured = true;
            board.seats[size_t(seat)].canEnterHome = true;
            arrival.Add(ArrivalEvent::Kind::Capture, index, otherSeat, IndexOf(other));
            SendToYard(board, other);
            square.Remove(other);
        }
    }
    if (pawn.entry != kHome) return;
    for (int home : {index, partnerHome}) {
        if (home < 0) continue;
        ++arrival.homeArrivals;
        arrival.Add(ArrivalEvent::Kind::Home, home);
    }
}

Arrival Arrive(Board& board, int seat, int index) {
    Arrival arrival;
    ArriveInto(board, seat, index, arrival);
    return arrival;
}

void ApplyEntryOrJointMove(Board& board, int seat, int index, int rolled, Move& move) {
    Pawn& pawn = board.pawn(seat, index);
    if (pawn.entry < 0) {
        pawn.entry = 0;
        move.to = 0;
        board.SquareAt(seat, 0).Add(IdOf(seat, index));
        ArriveInto(board, seat, index, move.arrival);
        return;
    }
    // Halving rounds down and a negative roll counts as 0; from 53 a 6 gives 56.
    move.to = std::min(pawn.entry + std::max(rolled / 2, 0), kHome);
    // The partner sets off first and so arrives first.
    const int walkers[2] = {move.partner, index};
    for (int walker : walkers) {
        Pawn& walking = board.pawn(seat, walker);
        board.SquareAt(seat, walking.entry).Remove(IdOf(seat, walker));
        walking.entry = std::int8_t(move.to);
    }
    for (int walker : walkers)
        board.SquareAt(seat, move.to).Add(IdOf(seat, walker));
    // The caller may name either pawn of the joint, so the main one is picked here.
    ArriveInto(board, seat, pawn.main ? index : move.partner, move.arrival);
}

} // namespace dc::rules
