/*
 * Keeps a small map of named secrets as one encrypted JSON object. Each change reads the whole
 * map, alters it and writes it all back through Write, which obtains the key, seals the JSON and
 * replaces the data file. Reads go the other way through Key, Open and the JSON parser, and give
 * an empty map when one of these steps fails. With an empty folder path, both directions use the
 * in-memory map and touch no file.
 */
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
constexpr int kKeyBytes = 32;
// Twelve bytes is OpenSSL's default nonce length for GCM, so neither Seal nor Open has to set it.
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
    // A fresh nonce for each sealing is essential: GCM loses its protection when a nonce is
    // repeated under the same key.
    if (RAND_bytes(Bytes(nonce), kNonceBytes) != 1) return std::nullopt;
    CipherContext context = NewContext();
    // GCM adds no padding, so the ciphertext is as long as the plain text; 100 bytes of JSON
    // become a file of 12 + 100 + 16 = 128 bytes.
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

// Splits the file by the fixed sizes at its two ends. In a 60-byte file the nonce is bytes 0 to
// 11, the ciphertext bytes 12 to 43 and the tag bytes 44 to 59.
std::optional<std::string> Open(const std::string& key, const std::string& file) {
    // Keeps the unsigned subtraction below from wrapping around. Exactly 28 bytes is allowed and
    // means an empty plain text.
    if (file.size() < kNonceBytes + kTagBytes) return std::nullopt;
    const std::string nonce = file.substr(0, kNonceBytes);
    const std::string sealed = file.substr(kNonceBytes, file.size() - kNonceBytes - kTagBytes);
    std::string tag = file.substr(file.size() - kTagBytes);
    CipherContext context = NewContext();
    std::string plain(sealed.size(), '\0');
    int length = 0;
    // The tag must be set before EVP_DecryptFinal_ex, which checks it. The plain text is already
    // in the buffer by then, but it counts only if that check succeeds.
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
    // O_EXCL makes this fail if the file exists, which is why Key removes an unusable one first.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) return false;
    const bool written = ::write(fd, key.data(), key.size()) == ssize_t(key.size()) && ::fsync(fd) == 0;
    ::close(fd);
    // A partly written key must not stay behind.
    if (!written) std::filesystem::remove(file);
    return written;
}

} // namespace

CredentialStore::CredentialStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

// Readers pass false, so looking up a secret never creates a key. With true, a missing or wrongly
// sized key is replaced by a new random one, and data sealed under the former key can no longer be
// opened.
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

CredentialStore::Secrets CredentialStore::Read() const {
    if (folder_.empty()) return memory_;
    std::string file;
    const std::optional<std::string> key = Key(false);
    if (!key || !ReadWholeFile(folder_ / kDataFile, file)) return {};
    const std::optional<std::string> plain = Open(*key, file);
    if (!plain) return {};
    // The last argument turns parse exceptions off; bad JSON then gives a discarded value, which
    // is not an object and leaves the map empty.
    const nlohmann::json record = nlohmann::json::parse(*plain, nullptr, false);
    Secrets secrets;
    if (record.is_object())
        for (const auto& [name, value] : record.items())
            if (value.is_string()) secrets[name] = value;
    return secrets;
}

// Replaces the entire stored set, so callers must pass every secret they want to keep, not just
// the changed one.
bool CredentialStore::Write(const Secrets& secrets, std::string& error) {
    if (folder_.empty()) {
        memory_ = secrets;
        return true;
    }
    const std::optional<std::string> key = Key(true);
    if (!key) {
        error = "cannot create " + (folder_ / kKeyFile).string();
        return false;
    }
    const std::optional<std::string> sealed = Seal(*key, nlohmann::json(secrets).dump());
    if (!sealed) {
        error = "cannot encrypt the credentials";
        return false;
    }
    return WriteFileAtomically(folder_ / kDataFile, *sealed, error);
}

std::optional<std::string> CredentialStore::Get(const std::string& name) const {
    const Secrets secrets = Read();
    const auto found = secrets.find(name);
    if (found == secrets.end()) return std::nullopt;
    return found->second;
}

bool CredentialStore::Set(const std::string& name, const std::string& value, std::string& error) {
    // Starting from the stored map keeps the other secrets, such as the guest identifier, when one
    // is changed.
    Secrets secrets = Read();
    secrets[name] = value;
    return Write(secrets, error);
}

std::optional<EmailCredentials> CredentialStore::LoadEmail() const {
    const Secrets secrets = Read();
    // An address without a password, or the reverse, counts as no credentials.
    if (!secrets.contains(kEmail) || !secrets.contains(kPassword)) return std::nullopt;
    return EmailCredentials{secrets.at(kEmail), secrets.at(kPassword)};
}

bool CredentialStore::SaveEmail(const EmailCredentials& credentials, std::string& error) {
    Secrets secrets = Read();
    secrets[kEmail] = credentials.email;
    secrets[kPassword] = credentials.password;
    return Write(secrets, error);
}

void CredentialStore::Clear() {
    memory_.clear();
    if (folder_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove(folder_ / kDataFile, ignored);
}

// A non-empty preference overrides a stored secret of the same name. Empty ones are not copied,
// but they are deleted along with the rest once something has moved; if all are empty or absent,
// nothing is written or deleted and the result is false.
bool CredentialStore::MigratePlainPreferences(PlayerPrefs& prefs) {
    Secrets secrets = Read();
    bool moved = false;
    for (const char* name : {kEmail, kPassword, kGuestId}) {
        if (!prefs.HasKey(name)) continue;
        const std::string value = prefs.GetString(name);
        if (!value.empty()) secrets[name] = value;
        moved = moved || !value.empty();
    }
    if (!moved) return false;
    std::string error;
    // The plain copies go only once the protected ones are safely written.
    if (!Write(secrets, error)) return false;
    for (const char* name : {kEmail, kPassword, kGuestId})
        prefs.DeleteKey(name);
    prefs.Save();
    return true;
}

} // namespace dc
