#pragma once

#include "server/backend/BackendOptions.h"
#include "server/common/Database.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace dc::server {

// Sends the outbox's unsent messages through SMTP, about once a second, on its own thread, and
// marks each sent one. A failed message stays unsent and is tried again in the next round.
class OutboxSender {
public:
    OutboxSender(Database& database, SmtpSettings settings);
    ~OutboxSender();

    // Sends what is unsent now; returns the number of messages sent.
    int SendPending();

private:
    bool Send(const std::string& recipient, const std::string& subject, const std::string& body);

    Database& database;
    SmtpSettings settings;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::thread worker;
};

} // namespace dc::server
