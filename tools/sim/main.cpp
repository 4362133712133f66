// dicecourt-sim: offline matches headless on the virtual clock, as match records.

#include "server/common/Log.h"
#include "tools/sim/Simulator.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>

using namespace dc;

int main(int argc, char** argv) {
    CLI::App app{"Runs offline matches headless on the virtual clock and writes their match records."};
    SimOptions options;
    int matches = 0;
    std::string record;
    const std::map<std::string, MyGameMode> modes{
        {"Classic", MyGameMode::Classic}, {"Master", MyGameMode::Master}, {"Quick", MyGameMode::Quick}};
    const std::map<std::string, MyGameType> types{{"TwoPlayer", MyGameType::TwoPlayer},
                                                  {"FourPlayer", MyGameType::FourPlayer}};
    const std::map<std::string, PolicyPlayer::Policy> policies{{"best", PolicyPlayer::Policy::Best},
                                                               {"first", PolicyPlayer::Policy::First},
                                                               {"random", PolicyPlayer::Policy::Random}};
    app.add_option("--mode", options.mode, "Classic, Master or Quick")
        ->required()
        ->transform(CLI::CheckedTransformer(modes));
    app.add_option("--type", options.type, "TwoPlayer or FourPlayer")
        ->required()
        ->transform(CLI::CheckedTransformer(types));
    app.add_option("--matches", matches, "number of matches")->required()->check(CLI::Range(1, 100000000));
    app.add_option("--seed", options.seed, "seed of the device's random source")->required();
    app.add_option("--stake", options.stake, "the table's stake")->check(CLI::Range(0, 1000000000));
    app.add_option("--record", record, "write the records to FILE, or - for standard output");
    app.add_option("--policy", options.policy, "how the local seat picks a pawn: best, first or random")
        ->transform(CLI::CheckedTransformer(policies));
    CLI11_PARSE(app, argc, argv);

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

    try {
        server::SetLogLevel("warn"); // the embedded back-end's routine lines would drown the output
        Simulator simulator(options);
        if (out) simulator.SetRecordSink([out](std::string_view line) { *out << line << '\n'; });
        const double virtualStart = simulator.virtualSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        int stalled = 0;
        int hung = 0;
        for (int match = 0; match < matches; ++match) {
            MatchOutcome outcome = simulator.PlayMatch();
            stalled += outcome == MatchOutcome::Stalled;
            if (outcome == MatchOutcome::Hung) {
                ++hung;
                std::cerr << "match " << match << " neither ended nor stalled within "
                          << options.matchTimeLimit << " virtual seconds\n";
            }
        }
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        char summary[256];
        std::snprintf(
            summary, sizeof summary,
            R"({"e":"summary","matches":%d,"stalled":%d,"wall_s":%.3f,"virtual_s":%.1f,"matches_per_s":%.1f})",
            matches, stalled, wall, simulator.virtualSeconds() - virtualStart,
            wall > 0 ? matches / wall : 0.0);
        if (out) *out << summary << '\n';
        if (out != &std::cout) std::cout << summary << '\n';
        if (simulator.errorCount() > 0)
            std::cerr << simulator.errorCount()
                      << " error lines logged; the first: " << simulator.firstError() << "\n";
        return hung > 0 || simulator.errorCount() > 0 ? 1 : 0;
    } catch (const std::exception& error) {
        std::cerr << "dicecourt-sim: " << error.what() << "\n";
        return 2;
    }
}
