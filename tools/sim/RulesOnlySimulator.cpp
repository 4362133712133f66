/*
 * Plays matches directly on a rules board, one roll per round of a loop, with randomness from a
 * single seeded source. PlayMatch copies the empty board, draws the computer seats' dice, picks
 * the first seat, then rolls, chooses, applies and hands over until the match ends, stalls or runs
 * out of turns. Recording sits beside these steps and leaves the random source where it would be
 * without it, so a seed gives the same matches either way. The source runs on from match to match.
 */
#include "tools/sim/RulesOnlySimulator.h"

#include "match/rules/Choice.h"
#include "match/rules/HomeLock.h"

#include <bit>
#include <string>

namespace dc {

// The state moves by a fixed increment per draw and the rest only mixes a copy of it, which is why
// Skip can pass over draws with one multiplication.
std::uint64_t RulesOnlySimulator::Random::Next() {
    // splitmix64: small, fast and good enough for dice.
    std::uint64_t z = (state += kIncrement);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// Scales the upper 32 bits to the bound and keeps the whole part: for bound 6, an upper half of
// 0x80000000 gives 3. It takes exactly one draw whatever the bound, which the Skip in
// DrawSequences relies on.
int RulesOnlySimulator::Random::Below(int bound) {
    return int(((Next() >> 32) * std::uint64_t(bound)) >> 32);
}

namespace {

// Seats sorted by id: the computer seats' "_BOT0".. come before "local".
std::array<int, rules::kMaxSeats> SlotsOf(int seatCount) {
    std::array<int, rules::kMaxSeats> slots{};
    const int local = seatCount - 1;
    // Slots count round from the local seat, which is last and gets slot 0. Four seats give {1, 2,
    // 3, 0}; with two, the computer seat takes slot 2 instead of 1, giving {2, 0}.
    for (int k = 0; k < seatCount; ++k)
        slots[size_t((local + k) % seatCount)] = seatCount == 2 && k == 1 ? 2 : k;
    return slots;
}

} // namespace

// The initializers build on each other: seat count, slots, board, step table. The members must
// stay declared in that order. The step table is built once and serves every match, since each
// board is a copy of this one.
RulesOnlySimulator::RulesOnlySimulator(SimOptions options)
    : options_(options), random_{options.seed}, seatCount_(options.type == MyGameType::FourPlayer ? 4 : 2),
      slots_(SlotsOf(seatCount_)), emptyBoard_(rules::NewBoard(options_.mode, seatCount_, slots_.data())),
      steps_(emptyBoard_) {
    recorder_.SetSink(nullptr);
    const int local = seatCount_ - 1;
    for (int seat = 0; seat < local; ++seat)
        emptyBoard_.seats[size_t(seat)].bot = true;
}

void RulesOnlySimulator::SetRecordSink(MatchRecorder::Sink sink) {
    // Read before the move below, which may leave `sink` empty.
    recording_ = sink != nullptr;
    recorder_.SetSink(std::move(sink));
}

void RulesOnlySimulator::DrawSequences() {
    for (int& value : diceValues_)
        value = 1 + random_.Below(6);
    // Only a record shows the delays; without one they are skipped, leaving the source where
    // drawing them would have.
    if (!recording_) {
        random_.Skip(kBotSequenceLength);
        return;
    }
    sequences_.diceValues.assign(diceValues_.begin(), diceValues_.end());
    sequences_.delays.clear();
    // Delays run from 2.0 up to just under 2.5 seconds; a draw of 524288, half of 1 << 20, gives
    // 2.25. One draw each, as many as the Skip above passes over.
    for (int i = 0; i < kBotSequenceLength; ++i)
        sequences_.delays.push_back(2.0f + 0.5f * float(random_.Below(1 << 20)) / float(1 << 20));
}

// Needs the sequences from DrawSequences, which fills them only while recording. Ids count from 0
// and names from 1, so seat 0 is "_BOT0" and "Computer 1".
void RulesOnlySimulator::RecordStart(int first) {
    const int local = seatCount_ - 1;
    MatchStart start;
    start.mode = options_.mode;
    start.type = options_.type;
    start.stake = options_.stake;
    for (int seat = 0; seat < seatCount_; ++seat) {
        const bool bot = seat != local;
        start.seats.push_back(bot ? "_BOT" + std::to_string(seat) : "local");
        start.names.push_back(bot ? "Computer " + std::to_string(seat + 1) : "Guest");
        start.bots.push_back(bot);
        start.slots.push_back(slots_[size_t(seat)]);
    }
    start.local = local;
    start.first = first;
    start.bt = FormatBotMoves(sequences_);
    recorder_.Start(start);
}

// `candidates` has one bit per movable pawn and must not be 0. First takes the lowest bit and
// draws nothing. Random clears the lowest bit a drawn number of times: from 0b1011, one skip
// leaves 0b1010, which is pawn 1, and two leave pawn 3.
int RulesOnlySimulator::LocalChoice(unsigned candidates) {
    if (options_.policy == PolicyPlayer::Policy::First) return std::countr_zero(candidates);
    unsigned left = candidates;
    for (int skip = random_.Below(std::popcount(left)); skip > 0; --skip)
        left &= left - 1;
    return std::countr_zero(left);
}

// Writes the move first, then what its arrival caused, in the order the rules list it. A negative
// partner is recorded as none.
void RulesOnlySimulator::RecordMove(int seat, int pawn, int value, const rules::Move& move) {
    recorder_.Move(seat, pawn, value, move.from, move.to,
                   move.partner >= 0 ? std::optional<int>(move.partner) : std::nullopt);
    for (int i = 0; i < move.arrival.eventCount; ++i) {
        const rules::ArrivalEvent& event = move.arrival.events[size_t(i)];
        switch (event.kind) {
        case rules::ArrivalEvent::Kind::Capture:
            recorder_.Capture(seat, event.pawn, event.other, event.otherPawn, move.to);
            break;
        case rules::ArrivalEvent::Kind::Joint:
            recorder_.Joint(seat, event.pawn, event.other, move.to);
            break;
        case rules::ArrivalEvent::Kind::Split:
            recorder_.Split(seat, event.pawn, event.other, move.to);
            break;
        case rules::ArrivalEvent::Kind::Home:
            recorder_.Home(seat, event.pawn);
            break;
        }
    }
}

// `ranked` is how many seats had a place before the latest finish, so only new places are written:
// with 1 ranked before and 3 now, places 2 and 3. The end line comes after them.
void RulesOnlySimulator::RecordFinish(const rules::Standings& standings, std::size_t ranked) {
    for (size_t place = ranked; place < standings.order.size(); ++place)
        recorder_.Finish(standings.order[place], int(place) + 1);
    if (standings.over) {
        const rules::Prizes prizes = rules::PrizesFor(seatCount_, options_.stake);
        recorder_.End(standings.order, prizes.first, prizes.second);
    }
}

MatchOutcome RulesOnlySimulator::PlayMatch() {
    rules::Board board = emptyBoard_;
    DrawSequences();
    rules::BotCursor cursor(diceValues_.data(), kBotSequenceLength);
    int onTurn = random_.Below(seatCount_);
    if (recording_) RecordStart(onTurn);

    rules::Standings standings;
    const int local = seatCount_ - 1; // the others are computer seats
    std::array<int, rules::kMaxSeats> nextSeat{};
    // The turn order is kept in a table and worked out again only after a seat leaves play. Seats
    // that have left get an entry too, so the one that just finished can still hand over.
    const auto findNextSeats = [&] {
        for (int seat = 0; seat < seatCount_; ++seat)
            nextSeat[size_t(seat)] = rules::NextSeatInPlay(board, seat);
    };
    findNextSeats();
    // No clock here: a turn takes a device at least two seconds (the shortest computer delay),
    // so this many turns stand for the full simulator's time limit.
    const long turnLimit = long(options_.matchTimeLimit / 2.0);
    long turn = 0;
    int turnsSinceMove = 0;
    int sixes = 0;
    bool handOver = true; // the first turn starts
    // One round per roll, whichever seat rolls.
    while (true) {
        if (handOver) {
            ++turn;
            if (turn > turnLimit) return MatchOutcome::Hung;
            rules::LiftHomeEntryLock(board);
            if (recording_) recorder_.Turn(onTurn);
            // Counted at the start of a turn and reset by any move. With stallTurns at 3, two
            // turns without a move are played and the third stalls as it starts.
            if (++turnsSinceMove >= options_.stallTurns) {
                if (recording_) recorder_.Stalled();
                return MatchOutcome::Stalled;
            }
        }

        // Whether a computer seat rolls follows the turn order, which the branch predictor
        // learns: reading both values to take one without a branch measured slower.
        const bool bot = onTurn != local;
        // Computer seats read the sequence drawn in advance; only the local seat's rolls draw from
        // the source here.
        const int value = bot ? cursor.Roll() : 1 + random_.Below(6);
        if (recording_) recorder_.Roll(onTurn, value);
        const rules::Roll roll = rules::EvaluateRoll(board, onTurn, value, sixes);
        handOver = true;
        if (roll.candidates != 0) {
            // A forced pawn is taken as it is; a negative value leaves the choice open.
            int pawn = roll.forced;
            if (pawn < 0) {
                cursor.ChoiceDelayIf(bot);
                // Computer seats choose by score whatever the policy, which applies to the local
                // seat alone.
                pawn = options_.policy == PolicyPlayer::Policy::Best || bot
                           ? rules::ChooseByScore(board, steps_, onTurn, roll.candidates, value)
                           : LocalChoice(roll.candidates);
            }
            const rules::Move move = rules::ApplyMove(board, onTurn, pawn, value);
            turnsSinceMove = 0;
            if (recording_) RecordMove(onTurn, pawn, value, move);
            const bool finished = move.arrival.homeArrivals > 0 && rules::HasFinished(board, onTurn);
            if (finished) {
                // Taken before LeavePlay adds to the standings, so that RecordFinish can tell the
                // new places from the old.
                const size_t ranked = standings.order.size();
                rules::LeavePlay(board, standings, onTurn, true);
                if (recording_) RecordFinish(standings, ranked);
                if (standings.over) return MatchOutcome::Ended;
                findNextSeats();
            }
            handOver = !rules::AnotherRollAfterMove(value == 6, move.arrival.captured,
                                                    move.arrival.homeArrivals, finished);
        }
        // When the same seat rolls again, `sixes` is kept for the next evaluation; it starts from
        // 0 only for a new turn.
        if (handOver) {
            sixes = 0;
            onTurn = nextSeat[size_t(onTurn)];
        }
    }
}

} // namespace dc
