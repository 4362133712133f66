#include "tools/sim/RulesOnlySimulator.h"

#include "match/rules/Choice.h"
#include "match/rules/Finish.h"
#include "match/rules/HomeLock.h"
#include "match/rules/Moves.h"
#include "match/rules/Turn.h"

#include <bit>
#include <string>

namespace dc {

std::uint64_t RulesOnlySimulator::Random::Next() {
    // splitmix64: small, fast and good enough for dice.
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

int RulesOnlySimulator::Random::Below(int bound) {
    return int(((Next() >> 32) * std::uint64_t(bound)) >> 32);
}

RulesOnlySimulator::RulesOnlySimulator(SimOptions options)
    : options_(options), random_{options.seed}, seatCount_(options.type == MyGameType::FourPlayer ? 4 : 2) {
    recorder_.SetSink(nullptr);
    // Seats sorted by id: the computer seats' "_BOT0".. come before "local".
    const int local = seatCount_ - 1;
    for (int k = 0; k < seatCount_; ++k)
        slots_[size_t((local + k) % seatCount_)] = seatCount_ == 2 && k == 1 ? 2 : k;
    emptyBoard_ = rules::NewBoard(options_.mode, seatCount_, slots_.data());
    for (int seat = 0; seat < local; ++seat)
        emptyBoard_.seats[size_t(seat)].bot = true;
    sequences_.diceValues.reserve(kBotSequenceLength);
    sequences_.delays.reserve(kBotSequenceLength);
}

void RulesOnlySimulator::SetRecordSink(MatchRecorder::Sink sink) {
    recording_ = sink != nullptr;
    recorder_.SetSink(std::move(sink));
}

MatchOutcome RulesOnlySimulator::PlayMatch() {
    const int seatCount = seatCount_;
    const int local = seatCount - 1;
    rules::Board board = emptyBoard_;

    BotSequences& sequences = sequences_;
    sequences.diceValues.clear();
    sequences.delays.clear();
    for (int i = 0; i < kBotSequenceLength; ++i)
        sequences.diceValues.push_back(1 + random_.Below(6));
    for (int i = 0; i < kBotSequenceLength; ++i)
        sequences.delays.push_back(2.0f + 0.5f * float(random_.Below(1 << 20)) / float(1 << 20));
    rules::BotCursor cursor(&sequences.diceValues, kBotSequenceLength);
    int onTurn = random_.Below(seatCount);

    if (recording_) {
        MatchStart start;
        start.mode = options_.mode;
        start.type = options_.type;
        start.stake = options_.stake;
        for (int seat = 0; seat < seatCount; ++seat) {
            const bool bot = seat != local;
            start.seats.push_back(bot ? "_BOT" + std::to_string(seat) : "local");
            start.names.push_back(bot ? "Computer " + std::to_string(seat + 1) : "Guest");
            start.bots.push_back(bot);
            start.slots.push_back(slots_[size_t(seat)]);
        }
        start.local = local;
        start.first = onTurn;
        start.bt = FormatBotMoves(sequences);
        recorder_.Start(start);
    }

    rules::Standings standings;
    int turnsSinceMove = 0;
    // No clock here: a turn takes a device at least two seconds (the shortest computer delay),
    // so this many turns stand for the full simulator's time limit.
    const long turnLimit = long(options_.matchTimeLimit / 2.0);
    for (long turn = 0;; ++turn) {
        if (turn >= turnLimit) return MatchOutcome::Hung;
        rules::LiftHomeEntryLock(board);
        if (recording_) recorder_.Turn(onTurn);
        if (++turnsSinceMove >= options_.stallTurns) {
            if (recording_) recorder_.Stalled();
            return MatchOutcome::Stalled;
        }
        const bool bot = board.seats[size_t(onTurn)].bot;
        int sixes = 0;
        bool finished = false;
        while (true) {
            const int value = bot ? cursor.Roll() : 1 + random_.Below(6);
            if (recording_) recorder_.Roll(onTurn, value);
            const rules::Roll roll = rules::EvaluateRoll(board, onTurn, value, sixes);
            if (roll.endsTurn || roll.candidates == 0) break;
            int pawn = roll.forced;
            if (pawn < 0 && bot) {
                cursor.ChoiceDelay();
                pawn = rules::ChooseByScore(board, onTurn, roll.candidates, value);
            } else if (pawn < 0) {
                switch (options_.policy) {
                case PolicyPlayer::Policy::Best:
                    pawn = rules::ChooseByScore(board, onTurn, roll.candidates, value);
                    break;
                case PolicyPlayer::Policy::First:
                    pawn = std::countr_zero(roll.candidates);
                    break;
                case PolicyPlayer::Policy::Random: {
                    unsigned left = roll.candidates;
                    for (int skip = random_.Below(std::popcount(left)); skip > 0; --skip)
                        left &= left - 1;
                    pawn = std::countr_zero(left);
                    break;
                }
                }
            }
            const rules::Move move = rules::ApplyMove(board, onTurn, pawn, value);
            turnsSinceMove = 0;
            if (recording_) {
                recorder_.Move(onTurn, pawn, value, move.from, move.to,
                               move.partner >= 0 ? std::optional<int>(move.partner) : std::nullopt);
                for (int i = 0; i < move.arrival.eventCount; ++i) {
                    const rules::ArrivalEvent& event = move.arrival.events[size_t(i)];
                    switch (event.kind) {
                    case rules::ArrivalEvent::Kind::Capture:
                        recorder_.Capture(onTurn, event.pawn, event.other, event.otherPawn, move.to);
                        break;
                    case rules::ArrivalEvent::Kind::Joint:
                        recorder_.Joint(onTurn, event.pawn, event.other, move.to);
                        break;
                    case rules::ArrivalEvent::Kind::Split:
                        recorder_.Split(onTurn, event.pawn, event.other, move.to);
                        break;
                    case rules::ArrivalEvent::Kind::Home:
                        recorder_.Home(onTurn, event.pawn);
                        break;
                    }
                }
            }
            finished = move.arrival.homeArrivals > 0 && rules::HasFinished(board, onTurn);
            if (!rules::AnotherRollAfterMove(value == 6, move.arrival.captured, move.arrival.homeArrivals,
                                             finished))
                break;
        }
        if (finished) {
            const size_t ranked = standings.order.size();
            rules::LeavePlay(board, standings, onTurn, true);
            if (recording_) {
                for (size_t place = ranked; place < standings.order.size(); ++place)
                    recorder_.Finish(standings.order[place], int(place) + 1);
                if (standings.over) {
                    const rules::Prizes prizes = rules::PrizesFor(seatCount, options_.stake);
                    recorder_.End(standings.order, prizes.first, prizes.second);
                }
            }
            if (standings.over) return MatchOutcome::Ended;
        }
        onTurn = rules::NextSeatInPlay(board, onTurn);
    }
}

} // namespace dc
