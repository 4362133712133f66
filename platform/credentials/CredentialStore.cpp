#include "platform/credentials/CredentialStore.h"

#include "engine/core/AtomicFile.h"
#include "engine/core/PlayerPrefs.h"

#include <fcntl.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dc {

namespace {

constexpr const char* kKeyFile = "credentials.key";
constexpr const char* kDataFile = "credentials.bin";
constexpr const char* kEmailPref = "email_account";
constexpr const char* kPasswordPref = "password";
constexpr int kKeyBytes = 32;
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherContext NewContext() {
    return CipherContext(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
}

unsigned char* Bytes(std::string& text) {
    return reinterpret_cast<unsigned char*>(text.data());
}
const unsigned char* Bytes(const std::string& text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

// nonce | ciphertext | tag
std::optional<std::string> Seal(const std::string& key, const std::string& plain) {
    std::string nonce(kNonceBytes, '\0');
    if (RAND_bytes(Bytes(nonce), kNonceBytes) != 1) return std::nullopt;
    CipherContext context = NewContext();
    std::string sealed(plain.size(), '\0');
    std::string tag(kTagBytes, '\0');
    int length = 0;
    if (!context ||
        EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, Bytes(key), Bytes(nonce)) != 1 ||
        EVP_EncryptUpdate(context.get(), Bytes(sealed), &length, Bytes(plain), int(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), Bytes(sealed) + length, &length) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, tag.data()) != 1)
        return std::nullopt;
    return nonce + sealed + tag;
}

std::optional<std::string> Open(const std::string& key, const std::string& file) {
    if (file.size() < kNonceBytes + kTagBytes) return std::nullopt;
    const std::string nonce = file.substr(0, kNonceBytes);
    const std::string sealed = file.substr(kNonceBytes, file.size() - kNonceBytes - kTagBytes);
    std::string tag = file.substr(file.size() - kTagBytes);
    CipherContext context = NewContext();
    std::string plain(sealed.size(), '\0');
    int length = 0;
    if (!context ||
        EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, Bytes(key), Bytes(nonce)) != 1 ||
        EVP_DecryptUpdate(context.get(), Bytes(plain), &length, Bytes(sealed), int(sealed.size())) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(context.get(), Bytes(plain) + length, &length) != 1)
        return std::nullopt; // changed, cut, or sealed under another key
    return plain;
}

// Creates the key file readable by the owner only; the mode is set at creation, so the key is
// never readable by others, not even for a moment.
bool WriteKeyFile(const std::filesystem::path& file, const std::string& key) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) return false;
    const bool written = ::write(fd, key.data(), key.size()) == ssize_t(key.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written) std::filesystem::remove(file);
    return written;
}

} // namespace

CredentialStore::CredentialStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::optional<std::string> CredentialStore::Key(bool create) const {
    const std::filesystem::path file = folder_ / kKeyFile;
    std::string key;
    if (ReadWholeFile(file, key) && key.size() == kKeyBytes) return key;
    if (!create) return std::nullopt;
    key.assign(kKeyBytes, '\0');
    if (RAND_bytes(Bytes(key), kKeyBytes) != 1) return std::nullopt;
    std::error_code ignored;
    std::filesystem::create_directories(folder_, ignored);
    std::filesystem::remove(file, ignored); // a key of the wrong size cannot open anything
    if (!WriteKeyFile(file, key)) return std::nullopt;
    return key;
}

std::optional<EmailCredentials> CredentialStore::Load() const {
    if (folder_.empty()) return memory_;
    std::string file;
    const std::optional<std::string> key = Key(false);
    if (!key || !ReadWholeFile(folder_ / kDataFile, file)) return std::nullopt;
    const std::optional<std::string> plain = Open(*key, file);
    if (!plain) return std::nullopt;
    const nlohmann::json record = nlohmann::json::parse(*plain, nullptr, false);
    if (!record.is_object() || !record.contains("email") || !record.contains("password") ||
        !record["email"].is_string() || !record["password"].is_string())
        return std::nullopt;
    return EmailCredentials{record["email"], record["password"]};
}

bool CredentialStore::Save(const EmailCredentials& credentials, std::string& error) {
    if (folder_.empty()) {
        memory_ = credentials;
        return true;
    }
    const std::optional<std::string> key = Key(true);
    if (!key) {
        error = "cannot create " + (folder_ / kKeyFile).string();
        return false;
    }
    const nlohmann::json record = {{"email", credentials.email}, {"password", credentials.password}};
    const std::optional<std::string> sealed = Seal(*key, record.dump());
    if (!sealed) {
        error = "cannot encrypt the credentials";
        return false;
    }
    return WriteFileAtomically(folder_ / kDataFile, *sealed, error);
}

void CredentialStore::Clear() {
    memory_.reset();
    if (folder_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove(folder_ / kDataFile, ignored);
}

bool CredentialStore::MigratePlainPreferences(PlayerPrefs& prefs) {
    if (!prefs.HasKey(kEmailPref) && !prefs.HasKey(kPasswordPref)) return false;
    const EmailCredentials plain{prefs.GetString(kEmailPref), prefs.GetString(kPasswordPref)};
    std::string error;
    // The plain copies go only once the protected copy is safely written.
    if (!plain.email.empty() && !Save(plain, error)) return false;
    prefs.DeleteKey(kEmailPref);
    prefs.DeleteKey(kPasswordPref);
    prefs.Save();
    return !plain.email.empty();
}

} // namespace dc
