/*
 * ChatRecorder turns each client callback into one text line, in order of arrival, and Chatter
 * pairs such a recorder with the client that reports to it. Tests look lines up by exact match.
 */
#pragma once

// Chat clients that record what they are told, for the chat services' tests.
#include "platform/chat/ChatClient.h"

#include <algorithm>
#include <string>
#include <vector>

namespace dc::server {

struct ChatRecorder : ChatClientListener {
    std::vector<std::string> lines;
    bool Saw(const std::string& line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    size_t Count(const std::string& line) const { return std::count(lines.begin(), lines.end(), line); }

    void OnConnected() override { lines.push_back("connected"); }
    void OnDisconnected() override { lines.push_back("disconnected"); }
    void OnSubscribed(const std::vector<std::string>& channels, const std::vector<bool>&) override {
        for (const auto& channel : channels)
            lines.push_back("subscribed:" + channel);
    }
    // The third argument is not recorded, so lines cannot tell messages apart by it.
    void OnPrivateMessage(const std::string& sender, const std::string& message,
                          const std::string&) override {
        lines.push_back("message:" + sender + ":" + message);
    }
    void OnStatusUpdate(const std::string& user, int status, bool gotMessage,
                        const std::string& message) override {
        // The text is added only when the update carries one: "status:F:5:in a match" against
        // "status:F:2".
        lines.push_back("status:" + user + ":" + std::to_string(status) + (gotMessage ? ":" + message : ""));
    }
};

struct Chatter {
    ChatRecorder seen;
    // `seen` must stay declared above this, as the client is built with a reference to it.
    ChatClient client{seen};
};

} // namespace dc::server
