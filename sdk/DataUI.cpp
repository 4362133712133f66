#include "sdk/DataUI.h"

#include "sdk/GemUI.h"
#include "sdk/MainThread.h"
#include "sdk/Qiri.h"

#include <cmath>

namespace dc {

using QiriSDK::Qiri;
using QiriSDK::ReqCode;
using QiriSDK::ReqContainer;
using QiriSDK::ReqQuery;
using QiriSDK::ReqSync;

void DataUI::Start() {
    UpdateUI();
}

void DataUI::UpdateUI() {
    if (GemName.empty()) return;
    NetWork::Instance().Execute(lifetime_.Guard([this] {
        Qiri::Instance().QueryData(GemName,
                                   lifetime_.Guard([this](std::optional<ReqContainer<ReqQuery>> answer) {
                                       if (answer && answer->code == ReqCode::Success && UI) {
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
                                       callback(ok ? static_cast<int>(std::trunc(answer->data.value)) : -1);
                                   }));
    }));
}

void DataUI::ChangGem(float gem, const std::string& source, bool IsUpdateUI,
                      std::function<void(bool)> callback) {
    QueueChange(gem, source, IsUpdateUI, std::move(callback), 0);
}

void DataUI::QueueChange(float gem, std::string source, bool IsUpdateUI, std::function<void(bool)> callback,
                         float delay) {
    auto action = lifetime_.Guard(
        [this, gem, source, IsUpdateUI, callback] { SendChange(gem, source, IsUpdateUI, callback); });
    if (delay > 0) {
        NetWork::Instance().Execute(std::move(action), delay);
    } else {
        NetWork::Instance().Execute(std::move(action));
    }
}

void DataUI::SendChange(float gem, std::string source, bool IsUpdateUI, std::function<void(bool)> callback) {
    Qiri::Instance().SyncData(GemName, gem, source,
                              lifetime_.Guard([this, gem, source, IsUpdateUI,
                                               callback](std::optional<ReqContainer<ReqSync>> answer) {
                                  if (!answer) {
                                      QueueChange(gem, source, IsUpdateUI, callback, Delay);
                                  } else if (answer->code != ReqCode::Success) {
                                      if (callback) callback(false);
                                  } else if (IsUpdateUI) {
                                      UpdateUI();
                                      if (callback) callback(true);
                                  }
                              }));
}

} // namespace dc
