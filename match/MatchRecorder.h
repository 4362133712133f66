#pragma once

#include "match/MyGameMode.h"
#include "match/MyGameType.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dc {

// The first line of a match record.
struct MatchStart {
    MyGameMode mode = MyGameMode::Classic;
    MyGameType type = MyGameType::TwoPlayer;
    int stake = 0;
    std::vector<std::string> seats; // ids in seat order
    std::vector<std::string> names;
    std::vector<bool> bots;
    int local = 0;
    std::vector<int> slots; // slot of each seat
    int first = 0;
    std::string bt;
};

// Writes what the match components report as one JSON object per line. The components call it at
// the moments they act (a roll shown, a move started, a capture, ...); it keeps no rules of its
// own. One per world. By default it keeps the records of the last 50 matches as files in the
// data folder's "matches" folder; SetSink replaces that (the simulator), SetSink(nullptr) turns
// records off. Without a sink nothing is formatted, only the counters run.
class MatchRecorder {
public:
    using Sink = std::function<void(std::string_view line)>;

    static MatchRecorder& Instance(); // of the current world

    void SetSink(Sink sink);
    // Each match start opens a new file in `folder`; only the newest `keep` files are kept.
    void KeepInFolder(std::filesystem::path folder, int keep = 50);

    void Start(const MatchStart& start);
    void Turn(int seat);
    void Roll(int seat, int value);
    void Move(int seat, int pawn, int steps, int from, int to, std::optional<int> partner);
    void Capture(int seat, int pawn, int victimSeat, int victimPawn, int pos);
    void Joint(int seat, int mainPawn, int otherPawn, int pos);
    void Split(int seat, int pawnA, int pawnB, int pos);
    void Home(int seat, int pawn);
    void Finish(int seat, int place);
    void Left(int seat);
    // The local player's turn timer ran out: the turn passes without a (further) move.
    void Timeout(int seat);
    // Another device's board digest of hand-over `turn` differs from this device's.
    void Desync(int turn, int seat, std::uint64_t mine, std::uint64_t theirs);
    void End(const std::vector<int>& order, int firstPrize, int secondPrize);
    // The simulator's last line of a match that can no longer move, instead of an end line.
    void Stalled();

    // Counters of the running match, for stall detection.
    int matchNumber() const { return matchNumber_; }
    int turnsSinceLastMove() const { return turnsSinceLastMove_; }

private:
    enum class Output { DataFolder, Folder, Sink, Off };

    bool recording() const { return output_ != Output::Off; }
    // The lines of events carry only numbers and are written straight into line_, a field at a
    // time, as the JSON library would write them: formatting through it cost far more than
    // playing the move.
    // Keys and event names are literals, appended without measuring them.
    template <std::size_t N>
    void Begin(const char (&event)[N]) {
        Begin(event, N - 1);
    }
    template <std::size_t N>
    void Field(const char (&key)[N]) { // the key; the value follows
        Key(key, N - 1);
    }
    template <std::size_t N>
    void Field(const char (&key)[N], int value) {
        Key(key, N - 1);
        AppendNumber(value);
    }
    template <std::size_t N>
    void Field(const char (&key)[N], const int* values, std::size_t count) {
        Key(key, N - 1);
        AppendNumbers(values, count);
    }
    void Begin(const char* event, std::size_t length);
    void Key(const char* key, std::size_t length);
    void AppendNumber(int value);
    void AppendNumbers(const int* values, std::size_t count);
    void EndLine();
    void Write(std::string_view text);
    void OpenMatchFile();

    Output output_ = Output::DataFolder;
    Sink sink_;
    std::filesystem::path folder_;
    int keep_ = 50;
    std::ofstream file_;
    std::string line_;
    int matchNumber_ = -1;
    int turnsSinceLastMove_ = 0;
};

} // namespace dc
