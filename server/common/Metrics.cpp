/*
 * Counts requests and sorts their durations into cumulative buckets, then prints both as
 * Prometheus text. Record and Render take the same mutex, so the output shows no half-recorded
 * request. Map entries appear at first use, so an endpoint is absent from the output until it has
 * been recorded once.
 */
#include "server/common/Metrics.h"

#include <sstream>

namespace dc::server {

void Metrics::Record(const std::string& endpoint, int status, double seconds) {
    std::lock_guard lock(mutex);
    ++counts[{endpoint, status}];
    Latency& latency = latencies[endpoint];
    // Raises each bound at or above the duration, not just the nearest: 0.003 adds one to the nine
    // buckets from 0.005 to 2.5, and 3 to none.
    for (size_t i = 0; i < bounds.size(); ++i)
        if (seconds <= bounds[i]) ++latency.buckets[i];
    ++latency.count;
    latency.sum += seconds;
}

std::string Metrics::Render() const {
    std::lock_guard lock(mutex);
    std::ostringstream out;
    out << "# HELP " << prefix << "_requests_total Requests answered, by endpoint and HTTP status.\n"
        << "# TYPE " << prefix << "_requests_total counter\n";
    for (const auto& [key, count] : counts)
        out << prefix << "_requests_total{endpoint=\"" << key.first << "\",code=\"" << key.second << "\"} "
            << count << "\n";
    out << "# HELP " << prefix << "_request_seconds Time to answer a request.\n"
        << "# TYPE " << prefix << "_request_seconds histogram\n";
    for (const auto& [endpoint, latency] : latencies) {
        std::string name = prefix + "_request_seconds";
        for (size_t i = 0; i < bounds.size(); ++i)
            out << name << "_bucket{endpoint=\"" << endpoint << "\",le=\"" << bounds[i] << "\"} "
                << latency.buckets[i] << "\n";
        // The total count serves as the +Inf bucket, as it also takes in requests slower than the
        // last bound.
        out << name << "_bucket{endpoint=\"" << endpoint << "\",le=\"+Inf\"} " << latency.count << "\n";
        out << name << "_sum{endpoint=\"" << endpoint << "\"} " << latency.sum << "\n";
        out << name << "_count{endpoint=\"" << endpoint << "\"} " << latency.count << "\n";
    }
    return out.str();
}

} // namespace dc::server
