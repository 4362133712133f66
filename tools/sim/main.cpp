// dicecourt-sim: offline matches headless on the virtual clock (or on the rules alone), as match
// records; or the verification of match records against the rules.

#include "match/replay/RecordVerifier.h"
#include "server/common/Log.h"
#include "tools/sim/RulesOnlySimulator.h"
#include "tools/sim/Simulator.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <string_view>

using namespace dc;

namespace {

// Prints the first line that does not follow, per match; 1 when any match fails.
int Verify(const std::vector<std::string>& files) {
    int matches = 0;
    int failed = 0;
    for (const std::string& name : files) {
        std::ifstream in(name);
        // An unreadable file ends the run at once with 2 and no summary line; failures found in
        // earlier files are already printed.
        if (!in) {
            std::cerr << "cannot read " << name << "\n";
            return 2;
        }
        // One verifier per file, so nothing carries over from file to file, and line numbers start
        // at 1 in each.
        RecordVerifier verifier;
        std::string line;
        for (int number = 1; std::getline(in, line); ++number)
            verifier.Line(line, number);
        for (const RecordVerifier::Failure& failure : verifier.failures())
            std::cout << name << ":" << failure.lineNumber << ": match " << failure.match << ": "
                      << failure.reason << "\n  " << failure.line << "\n";
        matches += verifier.matches();
        failed += int(verifier.failures().size());
    }
    std::cout << R"({"e":"verify","matches":)" << matches << R"(,"failed":)" << failed << "}\n";
    return failed > 0 ? 1 : 0;
}

// Record lines gathered and written to the stream in large pieces: a stream write per line cost
// more than forming the line.
class RecordBuffer {
public:
    // Only the pointer is kept: the stream must outlive the buffer, whose destructor may still
    // write to it. With a null stream, Flush just drops the text.
    explicit RecordBuffer(std::ostream* out) : out_(out) {}
    ~RecordBuffer() { Flush(); }
    // A copy would hold the same pending text and write it a second time.
    RecordBuffer(const RecordBuffer&) = delete;
    RecordBuffer& operator=(const RecordBuffer&) = delete;

    void Add(std::string_view line) {
        text_.append(line);
        text_ += '\n';
        // Tested after the append, so a piece may pass 1 MiB (1 << 20 bytes) by at most one line,
        // and no line is split between two writes.
        if (text_.size() >= kPiece) Flush();
    }
    void Flush() {
        if (out_ && !text_.empty()) out_->write(text_.data(), std::streamsize(text_.size()));
        text_.clear();
    }

private:
    static constexpr std::size_t kPiece = 1 << 20;
    std::ostream* out_;
    std::string text_;
};

// Plays the matches and reports on them for either simulator. Sim needs SetRecordSink and
// PlayMatch; virtual time is asked of Simulator alone. Returns 1 when a match hung, else 0:
// stalled matches are counted but do not change the result.
template <class Sim>
int Simulate(Sim& simulator, const SimOptions& options, int matches, std::ostream* out, const char* kind) {
    RecordBuffer records(out);
    if (out) simulator.SetRecordSink([&records](std::string_view line) { records.Add(line); });
    double virtualStart = 0;
    // A plain if would still compile this call for a Sim without virtualSeconds(). The start value
    // is subtracted below, so time spent before the first match is left out.
    if constexpr (std::is_same_v<Sim, Simulator>) virtualStart = simulator.virtualSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    int stalled = 0;
    int hung = 0;
    for (int match = 0; match < matches; ++match) {
        MatchOutcome outcome = simulator.PlayMatch();
        stalled += outcome == MatchOutcome::Stalled;
        // The run goes on after a hung match. The summary has no field for it, so only the message
        // and the exit status tell.
        if (outcome == MatchOutcome::Hung) {
            ++hung;
            std::cerr << "match " << match << " neither ended nor stalled within " << options.matchTimeLimit
                      << " virtual seconds"
                      << (std::is_same_v<Sim, Simulator> ? "" : " (in turns of two seconds)") << "\n";
        }
    }
    // Read before the last flush, so wall_s leaves out writing the final piece but includes the
    // full pieces written during play.
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    // The sink refers to records, which ends with this function, while the caller's simulator
    // lives on.
    if (out) simulator.SetRecordSink(nullptr);
    // The summary goes straight to the same stream, so the buffered lines have to be written
    // first.
    records.Flush();
    double virtualSeconds = 0;
    if constexpr (std::is_same_v<Sim, Simulator>) virtualSeconds = simulator.virtualSeconds() - virtualStart;
    char summary[320];
    // For example, 1000 matches in 2.5 s give matches_per_s 400.0; a wall time of zero gives 0.0
    // rather than a division by zero. On the rules alone, virtual_s stays 0.0.
    std::snprintf(
        summary, sizeof summary,
        R"({"e":"summary","sim":"%s","matches":%d,"stalled":%d,"wall_s":%.3f,"virtual_s":%.1f,"matches_per_s":%.1f})",
        kind, matches, stalled, wall, virtualSeconds, wall > 0 ? matches / wall : 0.0);
    if (out) *out << summary << '\n';
    // With "--record -" the line above has already printed the summary here; with a record file it
    // goes to both places.
    if (out != &std::cout) std::cout << summary << '\n';
    return hung > 0 ? 1 : 0;
}

} // namespace

// Exit status: 1 when a match failed verification, hung or logged an error; 2 when a file cannot
// be opened or the simulator throws; CLI11's own codes for a bad command line; otherwise 0.
int main(int argc, char** argv) {
    CLI::App app{"Runs offline matches headless on the virtual clock and writes their match records, or "
                 "verifies match records against the rules."};
    SimOptions options;
    int matches = 0;
    std::string record;
    std::vector<std::string> verify;
    bool rulesOnly = false;
    const std::map<std::string, MyGameMode> modes{
        {"Classic", MyGameMode::Classic}, {"Master", MyGameMode::Master}, {"Quick", MyGameMode::Quick}};
    const std::map<std::string, MyGameType> types{{"TwoPlayer", MyGameType::TwoPlayer},
                                                  {"FourPlayer", MyGameType::FourPlayer}};
    const std::map<std::string, PolicyPlayer::Policy> policies{{"best", PolicyPlayer::Policy::Best},
                                                               {"first", PolicyPlayer::Policy::First},
                                                               {"random", PolicyPlayer::Policy::Random}};
    auto* verifyOption = app.add_option("--verify", verify,
                                        "replay the match records of FILE (one or more) through the rules; "
                                        "prints the first line that does not follow, per match");
    verifyOption->check(CLI::ExistingFile);
    auto* mode = app.add_option("--mode", options.mode, "Classic, Master or Quick")
                     ->transform(CLI::CheckedTransformer(modes));
    auto* type = app.add_option("--type", options.type, "TwoPlayer or FourPlayer")
                     ->transform(CLI::CheckedTransformer(types));
    auto* count = app.add_option("--matches", matches, "number of matches")->check(CLI::Range(1, 100000000));
    auto* seed = app.add_option("--seed", options.seed, "seed of the device's random source");
    app.add_option("--stake", options.stake, "the table's stake")->check(CLI::Range(0, 1000000000));
    app.add_option("--record", record, "write the records to FILE, or - for standard output");
    app.add_option("--policy", options.policy, "how the local seat picks a pawn: best, first or random")
        ->transform(CLI::CheckedTransformer(policies));
    app.add_flag("--rules-only", rulesOnly,
                 "play the matches on the rules alone (no world, no frames, no services); same seats, "
                 "policies and record format");
    for (CLI::Option* simulation : {mode, type, count, seed})
        simulation->excludes(verifyOption);
    CLI11_PARSE(app, argc, argv);

    if (!verify.empty()) return Verify(verify);
    // Checked by hand, because marking these options required in CLI11 would demand them from a
    // --verify run too.
    for (CLI::Option* simulation : {mode, type, count, seed})
        if (simulation->count() == 0) {
            std::cerr << simulation->get_name() << " is required\nRun with --help for more information.\n";
            return 106; // CLI11's exit code for a missing required option
        }

    // Opened only after the option check, so an incomplete command line does not empty an existing
    // file. The pointer lives until main returns and so keeps out valid during the matches;
    // without --record, out stays null.
    std::unique_ptr<std::ofstream> file;
    std::ostream* out = nullptr;
    if (record == "-") {
        out = &std::cout;
    } else if (!record.empty()) {
        file = std::make_unique<std::ofstream>(record, std::ios::trunc);
        if (!*file) {
            std::cerr << "cannot write " << record << "\n";
            return 2;
        }
        out = file.get();
    }

    if (rulesOnly) {
        RulesOnlySimulator simulator(options);
        return Simulate(simulator, options, matches, out, "rules");
    }
    try {
        // Has to precede the Simulator, whose constructor already starts the services.
        server::SetLogLevel("warn"); // the embedded back-end's routine lines would drown the output
        Simulator simulator(options);
        const int status = Simulate(simulator, options, matches, out, "components");
        if (simulator.errorCount() > 0)
            std::cerr << simulator.errorCount()
                      << " error lines logged; the first: " << simulator.firstError() << "\n";
        // Logged errors fail the run even when no match hung.
        return status != 0 || simulator.errorCount() > 0 ? 1 : 0;
    } catch (const std::exception& error) {
        std::cerr << "dicecourt-sim: " << error.what() << "\n";
        return 2;
    }
}
