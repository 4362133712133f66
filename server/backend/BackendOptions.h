#pragma once

#include <cstdint>
#include <string>

namespace dc::server {

struct SmtpSettings {
    // "smtp://host:port" or "smtps://host:port"; empty = messages stay in the outbox.
    std::string url;
    std::string from = "Dice Court <no-reply@dicecourt.invalid>";
    // With a user, the connection must use TLS (STARTTLS or smtps).
    std::string user;
    std::string password;
};

// Where a client finds the other services of this server (GetServiceAddresses).
struct ServiceAddresses {
    // Empty: the host the client reached the back-end at.
    std::string host;
    int relay = 0;
    int chat = 0;
    int maker = 0;
    int social = 0;
    // The maker's application key and signing secret, which every client carries to sign its
    // requests to the maker's server.
    std::string makerAppKey;
    std::string makerAppSecret;
};

struct BackendOptions {
    // Logins must name this title; relay tokens are issued for this relay application only.
    std::string titleId = "DC14A";
    std::string relayAppId = "6f1c2a4e-93b0-4d5e-a7c8-2b9e0d4f1a63";
    // The key shared with the relay and chat services.
    std::string relayTokenKey;
    int64_t relayTokenSeconds = 24 * 3600;
    int64_t ticketIdleSeconds = 24 * 3600;
    // Login attempts per client address and per account per minute; 0 = no limit.
    int loginsPerAddressPerMinute = 600;
    int loginsPerAccountPerMinute = 60;
    // The Redis a cluster's back-end processes share (docs/deployment.md), where they count those
    // attempts together; empty: each process counts its own. Keys start with `redisPrefix`.
    std::string redisUrl;
    std::string redisPrefix = "dicecourt";
    // Loops (threads) of the HTTP front; 0 = one per usable CPU on SQLite, two on PostgreSQL or
    // with a Redis (a loop waits for their answers). Connections do not hold a thread, nor does a request
    // while its write waits for the commit; calls that wait run on threads of their own.
    int threads = 0;
    // Open connections per client address; at the cap the longest-idle one makes room.
    int connectionsPerAddress = 256;
    // Start of the links in e-mails; empty = "http://127.0.0.1:<port>".
    std::string publicUrl;
    // One log line per request (address, endpoint, status).
    bool accessLog = false;
    // The mail relay for the outbox (password-reset messages).
    SmtpSettings smtp;
    // The social network's stand-in ("http://host:port") whose tokens the social logins carry,
    // when it does not run in this process.
    std::string socialUrl;
    ServiceAddresses services;
};

} // namespace dc::server
