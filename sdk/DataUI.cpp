/*
 * Reads and changes a balance on the server through the network queue and passes the results to
 * the display or to a callback. A request takes two asynchronous steps: first its turn in the
 * queue, then the server's answer. A change also carries an identifier, and goes back into the
 * queue for as long as no answer comes.
 */
#include "sdk/DataUI.h"

#include "sdk/GemUI.h"
#include "sdk/MainThread.h"
#include "sdk/Qiri.h"

#include <cmath>
#include <cstdio>
#include <random>

namespace dc {

using QiriSDK::Qiri;
using QiriSDK::ReqCode;
using QiriSDK::ReqContainer;
using QiriSDK::ReqQuery;
using QiriSDK::ReqSync;

namespace {

// 128 random bits in hexadecimal: unique among a user's changes without any coordination.
std::string NewRequestId() {
    std::random_device source;
    std::string id;
    for (int part = 0; part < 4; ++part) {
        // Eight digits and the terminator. Leading zeros are kept, so four parts give 32
        // characters.
        char text[9];
        std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(source()));
        id += text;
    }
    return id;
}

} // namespace

void DataUI::Start() {
    UpdateUI();
}

void DataUI::UpdateUI() {
    if (GemName.empty()) return;
    // Both the queued step and the answer run later and use this object, so each is wrapped by
    // lifetime_.
    NetWork::Instance().Execute(lifetime_.Guard([this] {
        Qiri::Instance().QueryData(GemName,
                                   lifetime_.Guard([this](std::optional<ReqContainer<ReqQuery>> answer) {
                                       if (answer && answer->code == ReqCode::Success && UI) {
                                           // Cut toward zero: a balance of 12.9 shows as 12.
                                           UI->SetGem(static_cast<int>(std::trunc(answer->data.value)));
                                       }
                                   }));
    }));
}

void DataUI::GetGem(std::function<void(int)> callback) {
    if (GemName.empty()) {
        callback(-1);
        return;
    }
    NetWork::Instance().Execute(lifetime_.Guard([this, callback] {
        Qiri::Instance().QueryData(GemName,
                                   lifetime_.Guard([callback](std::optional<ReqContainer<ReqQuery>> answer) {
                                       bool ok = answer && answer->code == ReqCode::Success;
                                       // A missing answer and an error code both become -1, so the
                                       // caller cannot tell them apart.
                                       callback(ok ? static_cast<int>(std::trunc(answer->data.value)) : -1);
                                   }));
    }));
}

void DataUI::ChangGem(float gem, const std::string& source, bool IsUpdateUI,
                      std::function<void(bool)> callback) {
    // The identifier is made here, once per change, and not in SendChange, which runs again for
    // each retry.
    QueueChange({gem, source, IsUpdateUI, std::move(callback), NewRequestId()}, 0);
}

void DataUI::QueueChange(Change change, float delay) {
    auto action = lifetime_.Guard([this, change = std::move(change)] { SendChange(change); });
    if (delay > 0) {
        NetWork::Instance().Execute(std::move(action), delay);
    } else {
        NetWork::Instance().Execute(std::move(action));
    }
}

void DataUI::SendChange(const Change& change) {
    Qiri::Instance().SyncData(GemName, change.gem, change.source, change.requestId,
                              lifetime_.Guard([this, change](std::optional<ReqContainer<ReqSync>> answer) {
                                  if (!answer) {
                                      // Without an answer it is unknown whether the server applied
                                      // the change, so the same copy, identifier included, is sent
                                      // again after Delay.
                                      QueueChange(change, Delay);
                                  } else if (answer->code != ReqCode::Success) {
                                      if (change.callback) change.callback(false);
                                  } else if (change.IsUpdateUI) {
                                      // This only queues the refresh, so the callback below runs
                                      // before the new balance is on display.
                                      UpdateUI();
                                      if (change.callback) change.callback(true);
                                  }
                              }));
}

} // namespace dc
