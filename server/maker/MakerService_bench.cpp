// Cost of the maker's request pipeline without HTTP: signing, and whole requests (parse,
// verify, store) on SQLite.
#include "server/common/TestStorage.h"
#include "server/maker/MakerService.h"
#include "wire/maker/RequestSigning.h"

#include <benchmark/benchmark.h>
#include <chrono>

namespace dc::maker {
namespace {

// The service under test runs on the system clock, since UnlimitedSettings leaves `now` empty, so
// the timestamps signed here must come from the same clock.
int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Builds signed parameters. The signature is computed over everything already in the list, so it
// has to be appended after the extra entries.
Params Common(const std::string& userId, Params extra) {
    Params params = {{"timestamp", std::to_string(Now())},
                     {"appKey", std::string("key")},
                     {"version", std::string("1.4")},
                     {"userId", userId}};
    for (auto& entry : extra)
        params.push_back(std::move(entry));
    params.emplace_back("sign", Sign(params, "secret"));
    return params;
}

// The parameters are built once, outside the timed loop, so the time of collecting them is not
// counted.
void BM_Sign(benchmark::State& state) {
    Params params = Common("0123456789abcdef", {{"dataKey", std::string("Gem")}, {"value", 5.0f}});
    for (auto _ : state)
        benchmark::DoNotOptimize(Sign(params, "secret"));
}
BENCHMARK(BM_Sign);

// Members are built in this order and each needs the ones before it. Destruction runs backwards,
// so the database closes before its directory goes.
struct Fixture {
    server::TempDir dir;
    std::unique_ptr<server::Database> database = server::OpenDatabase("", dir.path());
    MakerStore store{*database};
    MakerService service{store, UnlimitedSettings("key", "secret")};
    std::string userId = store.Register("key", "", Now()).userId;
};

// One query is signed once and sent over and over. Its timestamp ages during the run, so the loop
// has to end within the 300 seconds of clock skew that the settings allow.
void BM_QueryBalance(benchmark::State& state) {
    Fixture f;
    std::string query = ToForm(Common(f.userId, {{"dataKey", std::string("Gem")}}));
    for (auto _ : state)
        benchmark::DoNotOptimize(f.service.Handle("GET", "/api/extApi/sign/user/data/query", query, "", "b"));
}
BENCHMARK(BM_QueryBalance);

void BM_ChangeBalance(benchmark::State& state) {
    Fixture f;
    std::string body = ToJson(Common(f.userId, {{"dataKey", std::string("Gem")},
                                                {"value", 1.0f},
                                                {"source", std::string("bench")},
                                                {"type", std::string("increase")}}));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            f.service.Handle("POST", "/api/extApi/sign/user/data/change", "", body, "b"));
}
BENCHMARK(BM_ChangeBalance);

} // namespace
} // namespace dc::maker

BENCHMARK_MAIN();
