/*
 * Checks match records by playing them again on a rules::Board and comparing each line with what
 * the rules give. RecordVerifier::Line parses a line, opens a new Match at each start line and
 * passes the others to Match::Take. Match is a state machine that goes from turn to roll to move;
 * a move also queues the outcome lines that must follow it word for word. The checking methods
 * return an empty string when a line fits and a reason when it does not. The first reason marks
 * the match failed, and its state is not used again.
 */
#include "match/replay/RecordVerifier.h"

#include "match/BotMoves.h"
#include "match/MyGameMode.h"
#include "match/rules/Choice.h"
#include "match/rules/Finish.h"
#include "match/rules/HomeLock.h"
#include "match/rules/Moves.h"
#include "match/rules/Turn.h"

#include <deque>
#include <nlohmann/json.hpp>
#include <optional>

namespace dc {
namespace {

using Json = nlohmann::json;

// Compares with the exact text ToString gives; a name that matches none of the three modes yields
// nullopt, which Start refuses.
std::optional<MyGameMode> ModeNamed(const std::string& name) {
    for (MyGameMode mode : {MyGameMode::Classic, MyGameMode::Master, MyGameMode::Quick})
        if (name == ToString(mode)) return mode;
    return std::nullopt;
}

std::string Seat(int seat) {
    return "seat " + std::to_string(seat);
}

} // namespace

// The replayed state of one match. `next` names the kind of line due, but only counts once
// `pending` is empty. Turn, Roll and Move each check a line against this state before advancing
// it.
struct RecordVerifier::Match {
    enum class Next { Turn, Roll, Move, Over };

    int number = 0;
    int seatCount = 0;
    int stake = 0;
    int local = 0;
    rules::Board board;
    BotSequences sequences;
    // One cursor for all the computer seats, so their rolls draw from the sequences in the order
    // they are played.
    rules::BotCursor cursor;
    rules::Standings standings;
    Next next = Next::Turn;
    int onTurn = 0;
    // The seat the next turn line must name; meaningful while `next` is Turn.
    int expectedTurn = 0;
    int sixes = 0;
    int rolled = 0;
    // One bit per pawn that may move: 5 (binary 101) allows pawns 0 and 2.
    unsigned candidates = 0;
    int required = -1;     // the pawn that must move, -1 any candidate
    bool timedOut = false; // the local player's timer ran out in this turn
    // Lines that must come next, in this order (a move's outcome, finishes, the end), and what
    // is expected once they have come.
    std::deque<Json> pending;
    Next afterPending = Next::Turn;
    bool failed = false;

    bool bot(int seat) const { return board.seats[size_t(seat)].bot; }

    // Takes a start line; the reason when it cannot be played.
    std::string Start(const Json& line) {
        number = line.value("m", 0);
        const std::optional<MyGameMode> mode = ModeNamed(line.at("mode").get<std::string>());
        if (!mode) return "no such mode";
        const auto bots = line.at("bots").get<std::vector<bool>>();
        const auto slots = line.at("slots").get<std::vector<int>>();
        seatCount = int(bots.size());
        if (seatCount < 2 || seatCount > rules::kMaxSeats || int(slots.size()) != seatCount)
            return "no such seating";
        for (int slot : slots)
            if (slot < 0 || slot >= rules::kMaxSeats) return "no such slot";
        stake = line.at("stake").get<int>();
        local = line.at("local").get<int>();
        onTurn = expectedTurn = line.at("first").get<int>();
        if (local < 0 || local >= seatCount || onTurn < 0 || onTurn >= seatCount) return "no such seat";
        board = rules::NewBoard(*mode, seatCount, slots.data());
        for (int seat = 0; seat < seatCount; ++seat)
            board.seats[size_t(seat)].bot = bots[size_t(seat)];
        const std::string bt = line.at("bt").get<std::string>();
        if (std::optional<BotSequences> parsed = ParseBotMoves(bt)) {
            // Unreadable sequences are only an error when a computer seat needs them; a match of
            // humans goes on with empty ones.
            sequences = std::move(*parsed);
        } else if (std::find(bots.begin(), bots.end(), true) != bots.end()) {
            return "computer seats without readable sequences";
        }
        // Built after the move assignment because it is given a pointer into `sequences`; that
        // vector must not be reallocated while the cursor is in use.
        cursor = rules::BotCursor(sequences.diceValues.data(), int(sequences.delays.size()));
        return {};
    }

    // A line that may come at any point; true when it was one.
    bool Anytime(const std::string& event, const Json& line) {
        if (event == "desync") return true;
        if (event == "timeout") {
            // Counts only for the local player during its own turn. It changes no turn by itself
            // but lets Turn accept an early hand-over. For another seat the line is refused.
            timedOut = line.at("seat").get<int>() == onTurn && onTurn == local;
            return timedOut;
        }
        if (event == "stalled") {
            next = Next::Over;
            // The record stops here, so outcome lines still owed are no longer asked for.
            pending.clear();
            return true;
        }
        if (event != "left") return false;
        const int seat = line.at("seat").get<int>();
        if (seat < 0 || seat >= seatCount) return false;
        if (!board.seats[size_t(seat)].inPlay) return true; // it had finished
        rules::SeatLeft(board, seat);
        // Remembers how many seats were ranked, so that ExpectFinishes queues lines only for those
        // LeavePlay adds.
        const size_t ranked = standings.order.size();
        rules::LeavePlay(board, standings, seat, false);
        ExpectFinishes(ranked);
        if (standings.over) return true;
        // Leaving in mid-turn ends that turn; leaving while next in line passes the turn on. For
        // example, if seat 1 is expected and leaves, the seat after it that is still in play is
        // expected instead.
        if (seat == onTurn && (next == Next::Roll || next == Next::Move)) {
            next = Next::Turn;
            expectedTurn = rules::NextSeatInPlay(board, seat);
        } else if (next == Next::Turn && seat == expectedTurn) {
            expectedTurn = rules::NextSeatInPlay(board, seat);
        }
        return true;
    }

    // Finish lines for the seats ranked from `from` on, and the end line once the match is over.
    void ExpectFinishes(size_t from) {
        for (size_t place = from; place < standings.order.size(); ++place)
            pending.push_back({{"e", "finish"}, {"seat", standings.order[place]}, {"place", int(place) + 1}});
        if (!standings.over) return;
        const rules::Prizes prizes = rules::PrizesFor(seatCount, stake);
        pending.push_back(
            {{"e", "end"}, {"order", standings.order}, {"prizes", {prizes.first, prizes.second}}});
        afterPending = Next::Over;
    }

    void EndTurn() {
        next = Next::Turn;
        // Counted from onTurn, which stays the outgoing seat until the turn line arrives.
        expectedTurn = rules::NextSeatInPlay(board, onTurn);
    }

    std::string Turn(const Json& line) {
        const int seat = line.at("seat").get<int>();
        // A remote human's turn may end early (its timer ran out on its own device); the local
        // player's only after its timeout line.
        const bool earlyEnd = onTurn == local ? timedOut : !bot(onTurn);
        // An early end is accepted only in the middle of a turn and only toward the next seat in
        // play. With `next` at Turn, the ordinary check against expectedTurn applies instead.
        const bool handedOver = (next == Next::Roll || next == Next::Move) && earlyEnd &&
                                seat == rules::NextSeatInPlay(board, onTurn);
        if (next != Next::Turn && !handedOver) return "a turn hand-over while " + Seat(onTurn) + " plays";
        if (next == Next::Turn && seat != expectedTurn) return "the turn goes to " + Seat(expectedTurn);
        rules::LiftHomeEntryLock(board);
        onTurn = seat;
        timedOut = false;
        // Sixes are counted within one turn. The count is not cleared between the rolls of the
        // same turn, only here.
        sixes = 0;
        next = Next::Roll;
        return {};
    }

    std::string Roll(const Json& line) {
        const int seat = line.at("seat").get<int>();
        const int value = line.at("value").get<int>();
        if (next != Next::Roll || seat != onTurn) return "no roll of " + Seat(seat) + " is due";
        if (value < 1 || value > 6) return "no such dice value";
        if (bot(seat)) {
            if (sequences.delays.empty()) return "a computer seat without sequences";
            // Drawn only after the seat and value checks and once per computer roll, so the cursor
            // stays level with the recorded rolls.
            const int shared = cursor.Roll();
            if (value != shared) return "the computer seat's roll is " + std::to_string(shared);
        }
        rolled = value;
        const rules::Roll roll = rules::EvaluateRoll(board, seat, value, sixes);
        // With no pawn able to move, no move line is due, and the turn ends just as when the roll
        // itself ends it.
        if (roll.endsTurn || roll.candidates == 0) {
            EndTurn();
            return {};
        }
        candidates = roll.candidates;
        required = roll.forced;
        if (required < 0 && bot(seat)) {
            // The delay itself is not needed; the call is made for its effect on the cursor, which
            // must pass over each delay a free choice uses.
            cursor.ChoiceDelay();
            // The choice is worked out on the board as it stands at the roll. For a human
            // `required` stays -1, so any candidate will do.
            required = rules::ChooseByScore(board, seat, candidates, value);
        }
        next = Next::Move;
        return {};
    }

    std::string Move(const Json& line) {
        const int seat = line.at("seat").get<int>();
        const int pawn = line.at("pawn").get<int>();
        if (next != Next::Move || seat != onTurn) return "no move of " + Seat(seat) + " is due";
        // The range test comes first, as shifting by a negative pawn number is undefined. With
        // candidates 5, pawn 1 fails: 5 & 2 is 0.
        if (pawn < 0 || pawn >= rules::kPawnsPerSeat || !(candidates & (1u << pawn)))
            return "pawn " + std::to_string(pawn) + " may not move with " + std::to_string(rolled);
        if (required >= 0 && pawn != required) return "the move is pawn " + std::to_string(required) + "'s";
        if (line.at("steps").get<int>() != rolled) return "the roll was " + std::to_string(rolled);
        // A reference into the board, so `from` and `partner` must be compared before ApplyMove
        // changes the pawn.
        const rules::Pawn& moving = board.pawn(seat, pawn);
        if (line.at("from").get<int>() != moving.entry)
            return "the pawn stands on " + std::to_string(moving.entry);
        const Json& partner = line.at("partner");
        if ((partner.is_null() ? -1 : partner.get<int>()) != moving.partner)
            return "the joint partner differs";
        const rules::Move move = rules::ApplyMove(board, seat, pawn, rolled);
        if (line.at("to").get<int>() != move.to) return "the pawn arrives on " + std::to_string(move.to);

        // Each event of the arrival becomes one expected line, in the order the rules report them.
        // `pos` is the mover's own path entry, not a square number.
        for (int i = 0; i < move.arrival.eventCount; ++i) {
            const rules::ArrivalEvent& event = move.arrival.events[size_t(i)];
            switch (event.kind) {
            case rules::ArrivalEvent::Kind::Capture:
                pending.push_back({{"e", "capture"},
                                   {"seat", seat},
                                   {"pawn", event.pawn},
                                   {"victim_seat", event.other},
                                   {"victim_pawn", event.otherPawn},
                                   {"pos", move.to}});
                break;
            case rules::ArrivalEvent::Kind::Joint:
            case rules::ArrivalEvent::Kind::Split:
                pending.push_back({{"e", event.kind == rules::ArrivalEvent::Kind::Joint ? "joint" : "split"},
                                   {"seat", seat},
                                   {"pawns", {event.pawn, event.other}},
                                   {"pos", move.to}});
                break;
            case rules::ArrivalEvent::Kind::Home:
                pending.push_back({{"e", "home"}, {"seat", seat}, {"pawn", event.pawn}});
                break;
            }
        }
        // Finishing is tested before the extra roll, so a seat that gets home with its last needed
        // pawn does not roll again, even on a six.
        const bool finished = rules::HasFinished(board, seat);
        if (finished) {
            const size_t ranked = standings.order.size();
            rules::LeavePlay(board, standings, seat, true);
            ExpectFinishes(ranked);
            // When the match is over, ExpectFinishes has already set afterPending to Over, and
            // that must not be overwritten.
            if (!standings.over) {
                EndTurn();
                afterPending = Next::Turn;
            }
        } else if (rules::AnotherRollAfterMove(rolled == 6, move.arrival.captured, move.arrival.homeArrivals,
                                               false)) {
            // The same seat rolls again with its count of sixes kept, so no turn line is expected
            // in between.
            afterPending = Next::Roll;
        } else {
            EndTurn();
            afterPending = Next::Turn;
        }
        // Set at once although outcome lines may still be queued: Take serves `pending` first, so
        // this state is consulted only after the last of them.
        next = afterPending;
        return {};
    }

    // Checks one line of this match; the reason when it does not follow.
    std::string Take(const Json& line) {
        const std::string event = line.at("e").get<std::string>();
        // While outcomes are owed, only these three events may come in between; they go on to
        // Anytime.
        if (!pending.empty() && event != "left" && event != "desync" && event != "stalled") {
            Json actual = line;
            // Queued lines carry no match number, and Line has already checked it. The rest is
            // compared as a whole, so a missing or extra field fails too, while the order of keys
            // does not matter.
            actual.erase("m");
            if (actual != pending.front()) return "expected " + pending.front().dump();
            pending.pop_front();
            return {};
        }
        if (Anytime(event, line)) return {};
        if (next == Next::Over) return "a line after the match ended";
        if (event == "turn") return Turn(line);
        if (event == "roll") return Roll(line);
        if (event == "move") return Move(line);
        return "no " + event + " line is due";
    }
};

RecordVerifier::RecordVerifier() = default;
// Defined here because destroying the unique_ptr needs Match to be a complete type, which it is
// only in this source file.
RecordVerifier::~RecordVerifier() = default;

void RecordVerifier::Fail(std::string_view text, int lineNumber, std::string reason) {
    // Before any start line there is no match to name, so the failure gets match -1.
    failures_.push_back({match_ ? match_->number : -1, lineNumber, std::string(text), std::move(reason)});
    if (match_) match_->failed = true;
}

void RecordVerifier::Line(std::string_view text, int lineNumber) {
    if (text.empty()) return;
    // With exceptions turned off, bad text gives a discarded value, which the next test catches.
    Json line = Json::parse(text, nullptr, false);
    if (line.is_discarded() || !line.is_object() || !line.contains("e")) {
        // Stays quiet once the match has failed, which keeps it to one failure. With no match
        // open, each such line is reported.
        if (!match_ || !match_->failed) Fail(text, lineNumber, "not a record line");
        return;
    }
    try {
        const std::string event = line.at("e").get<std::string>();
        if (event == "summary") return; // the simulator's closing line
        if (event == "start") {
            ++matches_;
            // Replaces the previous match whatever state it was in, so one cut short leaves no
            // failure. If Start refuses the new one, its lines are skipped as well.
            match_ = std::make_unique<Match>();
            if (std::string reason = match_->Start(line); !reason.empty()) Fail(text, lineNumber, reason);
            return;
        }
        if (!match_) return Fail(text, lineNumber, "no start line before it");
        if (match_->failed) return;
        // A line without "m" is taken to belong to the current match.
        if (line.value("m", match_->number) != match_->number)
            return Fail(text, lineNumber, "another match's line");
        if (std::string reason = match_->Take(line); !reason.empty()) Fail(text, lineNumber, reason);
    } catch (const Json::exception& error) {
        Fail(text, lineNumber, std::string("unreadable: ") + error.what());
    }
}

std::vector<RecordVerifier::Failure> VerifyRecords(const std::vector<std::string>& lines) {
    RecordVerifier verifier;
    for (size_t i = 0; i < lines.size(); ++i)
        verifier.Line(lines[i], int(i) + 1);
    return verifier.failures();
}

} // namespace dc
