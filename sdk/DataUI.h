#pragma once

#include "engine/core/Component.h"
#include "sdk/Lifetime.h"

#include <functional>
#include <string>

namespace dc {

class GemUI;

// The player's Gem balance on the maker's server: shown, read and changed.
class DataUI : public Component {
public:
    GemUI* UI = nullptr;
    std::string GemName; // the server data key of the balance
    float Delay = 3;     // retry delay of a change that got no answer

    void UpdateUI();
    // The balance, or -1 (at once when GemName is empty).
    void GetGem(std::function<void(int)> callback);
    // Changes the balance by `gem`; retried every Delay seconds until an answer arrives, each
    // time with the change's request identifier, so that the server applies it once. The
    // callback gets false for an error answer, and true after a success only together with a
    // display refresh (`IsUpdateUI`).
    void ChangGem(float gem, const std::string& source, bool IsUpdateUI, std::function<void(bool)> callback);

    void Start() override;

private:
    // One change as it is sent, and sent again while no answer can be read.
    struct Change {
        float gem = 0;
        std::string source;
        bool IsUpdateUI = false;
        std::function<void(bool)> callback;
        std::string requestId; // the same for every send of this change
    };
    void QueueChange(Change change, float delay);
    void SendChange(const Change& change);
    Lifetime lifetime_;
};

} // namespace dc
