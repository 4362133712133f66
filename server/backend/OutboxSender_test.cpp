/*
 * Runs an OutboxSender against a migrated database that holds one unsent message, with a small
 * SMTP server on loopback as its relay, and checks both the row and the bytes that arrived. The
 * receiver serves one connection on its own thread and appends what it reads to a public string.
 * The test learns of the delivery by polling sent_ms, and looks at that string after the sender
 * has gone out of scope.
 */
#include "server/backend/OutboxSender.h"
#include "server/backend/Schema.h"
#include "server/common/Migrations.h"
#include "server/common/TestStorage.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace dc::server;

namespace {

// A mail relay on loopback that accepts one message and keeps what it was sent.
class SmtpReceiver {
public:
    SmtpReceiver() {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener, 1);
        // The port was left at zero, so bind chose a free one; reading the address back tells
        // which.
        socklen_t length = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        // Started last, because Serve accepts on the socket that the lines above set up.
        serving = std::thread([this] { Serve(); });
    }

    ~SmtpReceiver() {
        ::shutdown(listener, SHUT_RDWR);
        // On Linux the shutdown makes a blocked accept fail, so the join ends even if no client
        // ever connected. The descriptor is closed after the join, when the thread no longer uses
        // it.
        serving.join();
        ::close(listener);
    }

    int port = 0;
    std::string received;

private:
    void Serve() {
        int client = ::accept(listener, nullptr, nullptr);
        if (client < 0) return;
        // Five seconds of silence make recv fail and end the loop, so a stuck client cannot hold
        // up the destructor's join for good.
        timeval timeout{5, 0};
        ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        auto say = [&](const std::string& line) { ::send(client, line.data(), line.size(), MSG_NOSIGNAL); };
        say("220 test\r\n");
        std::string pending;
        bool inData = false;
        char buffer[4096];
        for (ssize_t n; (n = ::recv(client, buffer, sizeof buffer, 0)) > 0;) {
            pending.append(buffer, size_t(n));
            received.append(buffer, size_t(n));
            // TCP keeps no line boundaries: one recv may bring several lines or part of one.
            // Complete lines are cut off here and the rest stays in pending, so "QUI" waits until
            // "T\r\n" arrives.
            for (size_t end; (end = pending.find("\r\n")) != std::string::npos;) {
                std::string line = pending.substr(0, end);
                pending.erase(0, end + 2);
                if (inData) {
                    if (line == ".") {
                        inData = false;
                        say("250 queued\r\n");
                    }
                } else if (line.starts_with("DATA")) {
                    inData = true;
                    say("354 go on\r\n");
                } else if (line.starts_with("QUIT")) {
                    say("221 bye\r\n");
                    ::close(client);
                    return;
                } else {
                    say("250 ok\r\n");
                }
            }
        }
        ::close(client);
    }

    int listener = -1;
    std::thread serving;
};

TEST(OutboxSender, SendsUnsentMessagesOnceAndMarksThem) {
    TempDir dir;
    std::unique_ptr<Database> database = OpenDatabase("", dir.path());
    ApplyMigrations(*database, "backend", BackendMigrations());
    database->Write([](SqlSession& sql) {
        sql.Query("INSERT INTO outbox (id, recipient, subject, body, created_ms) VALUES ($1, $2, $3, $4, $5)",
                  {"m1", "ann@example.com", "Reset", "Open this link:\nhttp://x/reset\n.\nend\n", 1});
    });
    SmtpReceiver receiver;
    int64_t sentMs = 0;
    {
        SmtpSettings smtp;
        smtp.url = "smtp://127.0.0.1:" + std::to_string(receiver.port);
        OutboxSender sender(*database, smtp);
        // Up to 500 polls with 10 ms sleeps give the background delivery about five seconds.
        for (int i = 0; i < 500 && sentMs == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            database->Read([&](SqlSession& sql) {
                SqlRows rows = sql.Query("SELECT sent_ms FROM outbox WHERE id = $1", {"m1"});
                if (!rows[0].IsNull(0)) sentMs = rows[0].Int(0);
            });
        }
        // The only row is marked by now, so another pass must find nothing to send.
        EXPECT_EQ(sender.SendPending(), 0);
    }
    EXPECT_GT(sentMs, 0);
    EXPECT_NE(receiver.received.find("RCPT TO:<ann@example.com>"), std::string::npos) << receiver.received;
    EXPECT_NE(receiver.received.find("Subject: Reset\r\n"), std::string::npos);
    // The stored "\n" endings must arrive as "\r\n", and the body line "." as "..", since a lone
    // dot would end the message early and cut off "end".
    EXPECT_NE(receiver.received.find("Open this link:\r\nhttp://x/reset\r\n..\r\nend\r\n"), std::string::npos)
        << receiver.received;
}

} // namespace
