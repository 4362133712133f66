#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace dc {

class PlayerPrefs;

struct EmailCredentials {
    std::string email;
    std::string password;
};

// The platform's protected credential storage, on the desktop: the e-mail credentials sealed with
// AES-256-GCM in "credentials.bin" of the data folder, under a random key in "credentials.key"
// that only the user may read (the stand-in for the platform's key store). A file that was
// changed, or sealed under another key, reads as no credentials.
class CredentialStore {
public:
    // Empty folder: the credentials live in memory only (tests without a data folder).
    explicit CredentialStore(std::filesystem::path folder);

    std::optional<EmailCredentials> Load() const;
    // False when the file cannot be written; the reason is in `error`.
    bool Save(const EmailCredentials& credentials, std::string& error);
    // Forgets the credentials (the key stays).
    void Clear();

    // Moves credentials an earlier installation kept in the plain preferences "email_account"
    // and "password" into this store and deletes those preferences. True when some were moved.
    bool MigratePlainPreferences(PlayerPrefs& prefs);

private:
    std::optional<std::string> Key(bool create) const;

    std::filesystem::path folder_;
    std::optional<EmailCredentials> memory_;
};

} // namespace dc
