// The relay's hot path per event: decode a RaiseEvent, encode the EventReceived passed on.
#include "wire/RelayMessages.h"

#include <benchmark/benchmark.h>

namespace {

void BM_RelayEventRoundTrip(benchmark::State& state) {
    // Encoded once outside the loop, so an iteration times one decode and one encode.
    dc::wire::Bytes packet = dc::wire::Encode(dc::wire::RaiseEvent{51, dc::wire::Value("2;3;6")});
    for (auto _ : state) {
        auto decoded = dc::wire::Decode<dc::wire::RelayClientMessage>(packet);
        const auto& event = std::get<dc::wire::RaiseEvent>(*decoded.message);
        dc::wire::Bytes out = dc::wire::Encode(dc::wire::EventReceived{event.code, 2, event.content});
        // Letting the pointer escape keeps the compiler from dropping an encode whose result is
        // not read.
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_RelayEventRoundTrip);

void BM_JoinedRoomEncode(benchmark::State& state) {
    dc::wire::JoinedRoom joined;
    joined.name = "12345678";
    joined.options.maxPlayers = 4;
    // The 800-character text makes up most of the packet. It has to stay within kMaxTextLength;
    // beyond it Encode returns an empty buffer and the loop would time the refusal.
    joined.options.customProperties = {
        {"m", "ClassicFourPlayer500"}, {"bt", std::string(800, '1')}, {"fp", 2}};
    for (int actor = 1; actor <= 4; ++actor)
        joined.players.push_back({actor, "player-" + std::to_string(actor)});
    for (auto _ : state) {
        dc::wire::Bytes out = dc::wire::Encode(joined);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_JoinedRoomEncode);

} // namespace

BENCHMARK_MAIN();
