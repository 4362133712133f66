#include "match/MatchRecorder.h"

#include "engine/core/World.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <system_error>

namespace dc {

MatchRecorder& MatchRecorder::Instance() {
    return World::current()->singleton<MatchRecorder>();
}

void MatchRecorder::SetSink(Sink sink) {
    file_.close();
    sink_ = std::move(sink);
    output_ = sink_ ? Output::Sink : Output::Off;
}

void MatchRecorder::KeepInFolder(std::filesystem::path folder, int keep) {
    file_.close();
    sink_ = nullptr;
    folder_ = std::move(folder);
    keep_ = std::max(keep, 1);
    output_ = Output::Folder;
}

nlohmann::ordered_json MatchRecorder::Begin(const char* event) const {
    nlohmann::ordered_json line;
    line["m"] = matchNumber_;
    line["e"] = event;
    return line;
}

void MatchRecorder::Write(const nlohmann::ordered_json& line) {
    std::string text = line.dump();
    if (output_ == Output::Sink) {
        sink_(text);
    } else if (file_.is_open()) {
        file_ << text << '\n';
        file_.flush();
    }
}

// One file per match, named by its start time so that the names sort by age.
void MatchRecorder::OpenMatchFile() {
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
    ++matchNumber_;
    turnsSinceLastMove_ = 0;
    if (!recording()) return;
    if (output_ != Output::Sink) OpenMatchFile();
    auto line = Begin("start");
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
    Write(line);
}

void MatchRecorder::Turn(int seat) {
    ++turnsSinceLastMove_;
    if (!recording()) return;
    auto line = Begin("turn");
    line["seat"] = seat;
    Write(line);
}

void MatchRecorder::Roll(int seat, int value) {
    if (!recording()) return;
    auto line = Begin("roll");
    line["seat"] = seat;
    line["value"] = value;
    Write(line);
}

void MatchRecorder::Move(int seat, int pawn, int steps, int from, int to, std::optional<int> partner) {
    turnsSinceLastMove_ = 0;
    if (!recording()) return;
    auto line = Begin("move");
    line["seat"] = seat;
    line["pawn"] = pawn;
    line["steps"] = steps;
    line["from"] = from;
    line["to"] = to;
    line["partner"] = partner ? nlohmann::ordered_json(*partner) : nlohmann::ordered_json(nullptr);
    Write(line);
}

void MatchRecorder::Capture(int seat, int pawn, int victimSeat, int victimPawn, int pos) {
    if (!recording()) return;
    auto line = Begin("capture");
    line["seat"] = seat;
    line["pawn"] = pawn;
    line["victim_seat"] = victimSeat;
    line["victim_pawn"] = victimPawn;
    line["pos"] = pos;
    Write(line);
}

void MatchRecorder::Joint(int seat, int mainPawn, int otherPawn, int pos) {
    if (!recording()) return;
    auto line = Begin("joint");
    line["seat"] = seat;
    line["pawns"] = {mainPawn, otherPawn};
    line["pos"] = pos;
    Write(line);
}

void MatchRecorder::Split(int seat, int pawnA, int pawnB, int pos) {
    if (!recording()) return;
    auto line = Begin("split");
    line["seat"] = seat;
    line["pawns"] = {pawnA, pawnB};
    line["pos"] = pos;
    Write(line);
}

void MatchRecorder::Home(int seat, int pawn) {
    if (!recording()) return;
    auto line = Begin("home");
    line["seat"] = seat;
    line["pawn"] = pawn;
    Write(line);
}

void MatchRecorder::Finish(int seat, int place) {
    if (!recording()) return;
    auto line = Begin("finish");
    line["seat"] = seat;
    line["place"] = place;
    Write(line);
}

void MatchRecorder::Left(int seat) {
    if (!recording()) return;
    auto line = Begin("left");
    line["seat"] = seat;
    Write(line);
}

void MatchRecorder::Timeout(int seat) {
    if (!recording()) return;
    auto line = Begin("timeout");
    line["seat"] = seat;
    Write(line);
}

void MatchRecorder::Desync(int turn, int seat, std::uint64_t mine, std::uint64_t theirs) {
    if (!recording()) return;
    auto line = Begin("desync");
    line["turn"] = turn;
    line["seat"] = seat;
    // As text: 64-bit numbers do not survive every JSON reader.
    line["digest"] = std::to_string(mine);
    line["remote_digest"] = std::to_string(theirs);
    Write(line);
}

void MatchRecorder::End(const std::vector<int>& order, int firstPrize, int secondPrize) {
    if (!recording()) return;
    auto line = Begin("end");
    line["order"] = order;
    line["prizes"] = {firstPrize, secondPrize};
    Write(line);
    file_.close();
}

void MatchRecorder::Stalled() {
    if (!recording()) return;
    Write(Begin("stalled"));
    file_.close();
}

} // namespace dc
