#include "server/backend/Schema.h"

namespace dc::server {

const std::vector<std::string>& BackendMigrations() {
    static const std::vector<std::string> migrations = {
        // custom_id_hash: SHA-256 of the guest identifier, which is a credential.
        "CREATE TABLE accounts ("
        " id TEXT PRIMARY KEY,"
        " custom_id_hash TEXT UNIQUE,"
        " email TEXT UNIQUE,"
        " password_hash TEXT,"
        " social_id TEXT UNIQUE,"
        " display_name TEXT,"
        " data_version BIGINT NOT NULL DEFAULT 0,"
        " created_ms BIGINT NOT NULL)",
        "CREATE TABLE user_data ("
        " account_id TEXT NOT NULL REFERENCES accounts (id),"
        " data_key TEXT NOT NULL,"
        " value TEXT NOT NULL,"
        " public BIGINT NOT NULL,"
        " updated_ms BIGINT NOT NULL,"
        " PRIMARY KEY (account_id, data_key))",
        "CREATE TABLE friends ("
        " account_id TEXT NOT NULL REFERENCES accounts (id),"
        " friend_id TEXT NOT NULL REFERENCES accounts (id),"
        " added_ms BIGINT NOT NULL,"
        " PRIMARY KEY (account_id, friend_id))",
        "CREATE TABLE password_resets ("
        " token_hash TEXT PRIMARY KEY,"
        " account_id TEXT NOT NULL REFERENCES accounts (id),"
        " expires_ms BIGINT NOT NULL,"
        " used BIGINT NOT NULL DEFAULT 0)",
        "CREATE TABLE outbox ("
        " id TEXT PRIMARY KEY,"
        " recipient TEXT NOT NULL,"
        " subject TEXT NOT NULL,"
        " body TEXT NOT NULL,"
        " created_ms BIGINT NOT NULL,"
        " sent_ms BIGINT)",
        // Friends list in the order of adding, also when two are added within one millisecond.
        "ALTER TABLE friends ADD COLUMN position BIGINT NOT NULL DEFAULT 0",
        // Session tickets, shared by every back-end process: SHA-256 of the ticket, which is a
        // credential; position orders an account's tickets, newest highest.
        "CREATE TABLE sessions ("
        " ticket_hash TEXT PRIMARY KEY,"
        " account_id TEXT NOT NULL,"
        " position BIGINT NOT NULL,"
        " last_use BIGINT NOT NULL)",
        "CREATE INDEX sessions_by_account ON sessions (account_id, position)",
    };
    return migrations;
}

} // namespace dc::server
