/*
 * Writes the events of a match as JSON lines, each an object that opens with the match number and
 * the event's name. The lines go to a sink function or to one file per match. Start raises the
 * match number and opens the file, the event methods append to it, and End or Stalled closes it.
 * Most events are built by hand in one shared buffer, from Begin through the fields to EndLine, so
 * a line must be completed before the next one begins.
 */
#include "match/MatchRecorder.h"

#include "engine/core/World.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <system_error>

namespace dc {

// The recorder belongs to the current world, so a world must exist when this is called.
MatchRecorder& MatchRecorder::Instance() {
    return World::current()->singleton<MatchRecorder>();
}

void MatchRecorder::SetSink(Sink sink) {
    file_.close();
    sink_ = std::move(sink);
    // Tests the member because the parameter has been moved from. An empty function switches the
    // output off.
    output_ = sink_ ? Output::Sink : Output::Off;
}

void MatchRecorder::KeepInFolder(std::filesystem::path folder, int keep) {
    file_.close();
    sink_ = nullptr;
    folder_ = std::move(folder);
    // At least 1, because with 0 the clean-up loop in OpenMatchFile would index one past the end
    // of its list.
    keep_ = std::max(keep, 1);
    output_ = Output::Folder;
}

// Leaves the object open: for match 3 and a roll the buffer holds {"m":3,"e":"roll" and EndLine
// adds the brace. Names go in unescaped, so they must be plain text.
void MatchRecorder::Begin(const char* event, std::size_t length) {
    line_.clear();
    line_.append(R"({"m":)", 5);
    AppendNumber(matchNumber_);
    line_.append(R"(,"e":")", 6);
    line_.append(event, length);
    line_ += '"';
}

void MatchRecorder::AppendNumber(int value) {
    // A 32-bit int needs at most 11 characters, so the conversion cannot run out of room.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    line_.append(digits, end);
}

void MatchRecorder::Key(const char* key, std::size_t length) {
    // The comma needs no condition, since Begin has already written two fields.
    line_.append(",\"", 2);
    line_.append(key, length);
    line_.append("\":", 2);
}

void MatchRecorder::AppendNumbers(const int* values, std::size_t count) {
    line_ += '[';
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) line_ += ',';
        AppendNumber(values[i]);
    }
    line_ += ']';
}

void MatchRecorder::EndLine() {
    line_ += '}';
    Write(line_);
}

void MatchRecorder::Write(std::string_view text) {
    if (output_ == Output::Sink) {
        // The view points into a buffer that is reused or freed afterwards, so a sink that keeps
        // the line must copy it. It gets no line break.
        sink_(text);
    } else if (file_.is_open()) {
        file_ << text << '\n';
        // Flushed after each line, so a process that dies mid-match leaves the earlier events in
        // the file.
        file_.flush();
    }
}

// One file per match, named by its start time so that the names sort by age.
void MatchRecorder::OpenMatchFile() {
    // Closes a file whose match never reached End or Stalled. If a step below returns early, no
    // file is open and Write drops the match's lines.
    file_.close();
    if (output_ == Output::DataFolder) {
        World* world = World::current();
        // A world without a data folder keeps nothing.
        if (!world || world->application().persistentDataPath.empty()) return;
        folder_ = std::filesystem::path(world->application().persistentDataPath) / "matches";
    }
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    if (error) return;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, error))
        if (entry.path().extension() == ".jsonl") files.push_back(entry.path());
    // Oldest first. With five files and keep_ at 3, indices 0, 1 and 2 are removed, and the two
    // left plus the new one make three.
    std::sort(files.begin(), files.end());
    // Make room for the new file.
    for (size_t i = 0; i + keep_ <= files.size(); ++i)
        std::filesystem::remove(files[i], error);
    auto stamp = std::chrono::system_clock::now().time_since_epoch();
    char name[64];
    std::snprintf(
        name, sizeof name, "match-%lld-%06d.jsonl",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(stamp).count()),
        matchNumber_);
    file_.open(folder_ / name);
}

void MatchRecorder::Start(const MatchStart& start) {
    // Both counters change before the recording check, so they stay right while the output is off.
    ++matchNumber_;
    turnsSinceLastMove_ = 0;
    if (!recording()) return;
    if (output_ != Output::Sink) OpenMatchFile();
    // The ordered type keeps the keys in the order they are set here, and dump escapes the
    // players' names, which the hand-built lines could not do.
    nlohmann::ordered_json line;
    line["m"] = matchNumber_;
    line["e"] = "start";
    line["mode"] = ToString(start.mode);
    line["type"] = ToString(start.type);
    line["stake"] = start.stake;
    line["seats"] = start.seats;
    line["names"] = start.names;
    line["bots"] = start.bots;
    line["local"] = start.local;
    line["slots"] = start.slots;
    line["first"] = start.first;
    line["bt"] = start.bt;
    Write(line.dump());
}

void MatchRecorder::Turn(int seat) {
    ++turnsSinceLastMove_;
    if (!recording()) return;
    Begin("turn");
    Field("seat", seat);
    EndLine();
}

void MatchRecorder::Roll(int seat, int value) {
    if (!recording()) return;
    Begin("roll");
    Field("seat", seat);
    Field("value", value);
    EndLine();
}

void MatchRecorder::Move(int seat, int pawn, int steps, int from, int to, std::optional<int> partner) {
    // Reset even when nothing is recorded, to match the count kept in Turn.
    turnsSinceLastMove_ = 0;
    if (!recording()) return;
    Begin("move");
    Field("seat", seat);
    Field("pawn", pawn);
    Field("steps", steps);
    Field("from", from);
    Field("to", to);
    if (partner) {
        Field("partner", *partner);
    } else {
        // Written as null when there is no partner, so that move lines have the same keys with or
        // without one.
        Field("partner");
        line_ += "null";
    }
    EndLine();
}

void MatchRecorder::Capture(int seat, int pawn, int victimSeat, int victimPawn, int pos) {
    if (!recording()) return;
    Begin("capture");
    Field("seat", seat);
    Field("pawn", pawn);
    Field("victim_seat", victimSeat);
    Field("victim_pawn", victimPawn);
    Field("pos", pos);
    EndLine();
}

void MatchRecorder::Joint(int seat, int mainPawn, int otherPawn, int pos) {
    if (!recording()) return;
    Begin("joint");
    Field("seat", seat);
    const int pawns[] = {mainPawn, otherPawn};
    Field("pawns", pawns, 2);
    Field("pos", pos);
    EndLine();
}

void MatchRecorder::Split(int seat, int pawnA, int pawnB, int pos) {
    if (!recording()) return;
    Begin("split");
    Field("seat", seat);
    const int pawns[] = {pawnA, pawnB};
    Field("pawns", pawns, 2);
    Field("pos", pos);
    EndLine();
}

void MatchRecorder::Home(int seat, int pawn) {
    if (!recording()) return;
    Begin("home");
    Field("seat", seat);
    Field("pawn", pawn);
    EndLine();
}

void MatchRecorder::Finish(int seat, int place) {
    if (!recording()) return;
    Begin("finish");
    Field("seat", seat);
    Field("place", place);
    EndLine();
}

void MatchRecorder::Left(int seat) {
    if (!recording()) return;
    Begin("left");
    Field("seat", seat);
    EndLine();
}

void MatchRecorder::Timeout(int seat) {
    if (!recording()) return;
    Begin("timeout");
    Field("seat", seat);
    EndLine();
}

void MatchRecorder::Desync(int turn, int seat, std::uint64_t mine, std::uint64_t theirs) {
    if (!recording()) return;
    Begin("desync");
    Field("turn", turn);
    Field("seat", seat);
    // As text: 64-bit numbers do not survive every JSON reader.
    Field("digest");
    // A reader that stores numbers as doubles is exact only up to 2^53; 9007199254740993 would
    // come back as 9007199254740992.
    line_ += '"' + std::to_string(mine) + '"';
    Field("remote_digest");
    line_ += '"' + std::to_string(theirs) + '"';
    EndLine();
}

void MatchRecorder::End(const std::vector<int>& order, int firstPrize, int secondPrize) {
    if (!recording()) return;
    Begin("end");
    Field("order", order.data(), order.size());
    const int prizes[] = {firstPrize, secondPrize};
    Field("prizes", prizes, 2);
    EndLine();
    // Closed after the last line; later events reach no file until Start opens the next one. A
    // sink is unaffected.
    file_.close();
}

void MatchRecorder::Stalled() {
    if (!recording()) return;
    Begin("stalled");
    EndLine();
    // This also ends the match's file, but with no order or prizes in it.
    file_.close();
}

} // namespace dc
