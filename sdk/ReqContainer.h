#pragma once

#include "wire/maker/ReqCode.h"
#include "wire/maker/ReqRecords.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace dc::QiriSDK {

using maker::ReqCode;

// The envelope of every answer of the maker's server.
template <class T>
struct ReqContainer {
    ReqCode code = ReqCode::Success;
    std::string msg;
    std::string msgEn;
    T data{};
};

// Fills an envelope from an answer body. A body that is not a JSON object gives no
// envelope, so the caller sees "no answer" instead of waiting for one that never comes.
template <class T>
std::optional<ReqContainer<T>> ParseReqContainer(std::string_view body) {
    nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    ReqContainer<T> envelope;
    if (auto code = j.find("code"); code != j.end() && code->is_number_integer()) {
        envelope.code = static_cast<ReqCode>(code->get<int>());
    }
    if (auto msg = j.find("msg"); msg != j.end() && msg->is_string()) envelope.msg = *msg;
    if (auto msgEn = j.find("msgEn"); msgEn != j.end() && msgEn->is_string()) {
        envelope.msgEn = *msgEn;
    }
    if (auto data = j.find("data"); data != j.end()) from_json(*data, envelope.data);
    return envelope;
}

} // namespace dc::QiriSDK
