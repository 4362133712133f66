#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace dc {

class PlayerPrefs;

struct EmailCredentials {
    std::string email;
    std::string password;
};

// The platform's protected credential storage, on the desktop: named secrets (the e-mail
// credentials, the guest identifier) sealed with AES-256-GCM in "credentials.bin" of the data
// folder, under a random key in "credentials.key" that only the user may read (the stand-in for
// the platform's key store). A file that was changed, or sealed under another key, reads as
// empty.
class CredentialStore {
public:
    static constexpr const char* kEmail = "email_account";
    static constexpr const char* kPassword = "password";
    static constexpr const char* kGuestId = "unique_identifier";

    // Empty folder: the secrets live in this object only (tests without a data folder).
    explicit CredentialStore(std::filesystem::path folder);

    std::optional<std::string> Get(const std::string& name) const;
    // False when the file cannot be written; the reason is in `error`.
    bool Set(const std::string& name, const std::string& value, std::string& error);

    std::optional<EmailCredentials> LoadEmail() const;
    bool SaveEmail(const EmailCredentials& credentials, std::string& error);
    // Forgets every secret (the key stays).
    void Clear();

    // Moves the secrets an earlier installation kept in the plain preferences ("email_account",
    // "password", "unique_identifier") into this store and deletes those preferences, each only
    // once its protected copy is written. True when something was moved.
    bool MigratePlainPreferences(PlayerPrefs& prefs);

private:
    using Secrets = std::map<std::string, std::string>;
    Secrets Read() const;
    bool Write(const Secrets& secrets, std::string& error);
    std::optional<std::string> Key(bool create) const;

    std::filesystem::path folder_;
    Secrets memory_;
};

} // namespace dc
