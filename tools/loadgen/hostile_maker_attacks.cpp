// Attacks on the maker's money: a signed request posted again, increases spread over made-up
// sources.
#include "server/common/RawConnection.h"
#include "tools/loadgen/hostile_attacks.h"
#include "wire/maker/RequestSigning.h"

#include <chrono>
#include <ctime>
#include <random>

namespace dc::loadgen {
namespace {

using namespace std::chrono_literals;

// Signed requests of one user to the maker's server, over one connection.
class MakerClient {
public:
    explicit MakerClient(const HostileTarget& target)
        : target(target), connection(target.host, target.maker, "127.3.7.1") {}

    maker::Params Signed(maker::Params extra) const {
        maker::Params params = {{"timestamp", std::to_string(std::time(nullptr))},
                                {"appKey", target.makerKey},
                                {"version", std::string("1.4")}};
        if (!userId.empty()) params.emplace_back("userId", userId);
        for (auto& entry : extra)
            params.push_back(std::move(entry));
        params.emplace_back("sign", maker::Sign(params, target.makerSecret));
        return params;
    }

    nlohmann::json Post(const std::string& path, const std::string& body) {
        connection.Send("POST " + path +
                        " HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\n\r\n" + body);
        return Answer();
    }
    nlohmann::json Get(const std::string& path, maker::Params extra) {
        connection.Send("GET " + path + "?" + maker::QueryForWire(maker::ToForm(Signed(std::move(extra)))) +
                        " HTTP/1.1\r\nHost: x\r\n\r\n");
        return Answer();
    }
    bool Register() {
        nlohmann::json answer =
            Post("/api/extApi/sign/register",
                 maker::ToJson(Signed({{"uniqueId", "hostile-" + std::to_string(std::random_device()())}})));
        userId = answer.value("data", nlohmann::json::object()).value("userId", "");
        return !userId.empty();
    }
    double Balance() {
        nlohmann::json answer = Get("/api/extApi/sign/user/data/query", {{"dataKey", std::string("Gem")}});
        return answer.value("data", nlohmann::json::object()).value("value", 0.0);
    }
    std::string Increase(double value, const std::string& source) const {
        return maker::ToJson(Signed({{"dataKey", std::string("Gem")},
                                     {"value", value},
                                     {"source", source},
                                     {"type", std::string("increase")}}));
    }

private:
    nlohmann::json Answer() {
        std::optional<server::RawAnswer> answer = connection.ReadAnswer(5s);
        return answer ? nlohmann::json::parse(answer->body, nullptr, false) : nlohmann::json();
    }

    const HostileTarget& target;
    server::RawConnection connection;

public:
    std::string userId;
};

} // namespace

// The same signed "+1 Gem" body, posted 20 times inside its five-minute window.
AttackReport SignedReplay(const HostileTarget& target, double) {
    constexpr int posts = 20;
    MakerClient client(target);
    if (!client.Register()) return {{{"posts", posts}}, {{"failed", "could not register a user"}}, false};
    std::string body = client.Increase(1, "video");
    int accepted = 0;
    for (int i = 0; i < posts; ++i)
        accepted += client.Post("/api/extApi/sign/user/data/change", body).value("code", -1) == 0;
    double paid = client.Balance();
    return {
        {{"posts", posts}, {"gem_each", 1}}, {{"answered_success", accepted}, {"gem_paid", paid}}, paid == 1};
}

// Five made-up sources, each asking for more than the whole day's "*" limit of Gem.
AttackReport MadeUpSources(const HostileTarget& target, double) {
    constexpr int sources = 5;
    MakerClient client(target);
    if (!client.Register()) return {{{"sources", sources}}, {{"failed", "could not register a user"}}, false};
    double ask = target.dailyLimit > 0 ? double(target.dailyLimit) : 1000;
    // Each source takes all it may in four steps; the steps differ by a thousandth, so that no
    // two requests are the same one sent again.
    for (int i = 0; i < sources; ++i)
        for (int step = 0; step < 4; ++step)
            client.Post("/api/extApi/sign/user/data/change",
                        client.Increase(ask / 4 - 0.001 * step, "made-up-" + std::to_string(i)));
    double paid = client.Balance();
    nlohmann::json outcome = {{"gem_paid", paid}};
    if (target.dailyLimit >= 0) outcome["daily_limit"] = target.dailyLimit;
    return {{{"sources", sources}, {"asked_per_source", ask}},
            outcome,
            target.dailyLimit < 0 || paid <= double(target.dailyLimit) + 0.001};
}

} // namespace dc::loadgen
