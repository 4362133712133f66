#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace dc::server {

// Request counts per endpoint and status code, and a latency histogram per endpoint, rendered
// in the Prometheus text format. Thread-safe.
class Metrics {
public:
    explicit Metrics(std::string prefix) : prefix(std::move(prefix)) {}

    void Record(const std::string& endpoint, int status, double seconds);
    std::string Render() const;

private:
    static constexpr std::array<double, 12> bounds{0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                   0.05,   0.1,   0.25,   0.5,   1.0,  2.5};
    struct Latency {
        std::array<uint64_t, bounds.size()> buckets{};
        uint64_t count = 0;
        double sum = 0;
    };

    std::string prefix;
    mutable std::mutex mutex;
    std::map<std::pair<std::string, int>, uint64_t> counts;
    std::map<std::string, Latency> latencies;
};

} // namespace dc::server
