/*
 * Exercises the credential store against real files in a temporary folder. The tests save through
 * one store object and mostly load through a new one, so the results come from the files and not
 * from memory. They cover the round trip and the key's file mode, a damaged data file and a lost
 * key, and the move out of plain preferences.
 */
#include "engine/core/AtomicFile.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerPrefs.h"
#include "platform/credentials/CredentialStore.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dc {
namespace {

namespace fs = std::filesystem;

// The process id in the folder name keeps parallel test runs apart. Removing the folder both
// before and after gives each test an empty start, even if an earlier run was cut off.
class CredentialStoreTest : public ::testing::Test {
protected:
    CredentialStoreTest()
        : folder(fs::temp_directory_path() / ("dc_credentials_" + std::to_string(::getpid()))) {
        fs::remove_all(folder);
    }
    ~CredentialStoreTest() override { fs::remove_all(folder); }

    std::string Read(const char* name) {
        std::string contents;
        ReadWholeFile(folder / name, contents);
        return contents;
    }

    fs::path folder;
};

TEST_F(CredentialStoreTest, KeepsTheCredentialsSealedUnderAnOwnerOnlyKey) {
    CredentialStore store(folder);
    std::string error;
    ASSERT_TRUE(store.SaveEmail({"ana@example.org", "s3cret-pass"}, error)) << error;

    std::optional<EmailCredentials> loaded = CredentialStore(folder).LoadEmail();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->email, "ana@example.org");
    EXPECT_EQ(loaded->password, "s3cret-pass");
    // Neither text is in the file in the clear, and only the owner may read the key.
    const std::string sealed = Read("credentials.bin");
    EXPECT_EQ(sealed.find("ana@example.org"), std::string::npos);
    EXPECT_EQ(sealed.find("s3cret-pass"), std::string::npos);
    struct stat key {};
    ASSERT_EQ(::stat((folder / "credentials.key").c_str(), &key), 0);
    // The mask drops the file-type bits, leaving the permissions: 0600 is read and write for the
    // owner and nothing for others.
    EXPECT_EQ(key.st_mode & 0777, 0600u);

    store.Clear();
    EXPECT_FALSE(store.LoadEmail());
}

TEST_F(CredentialStoreTest, AChangedFileOrAnotherKeyReadsAsNoCredentials) {
    std::string error;
    ASSERT_TRUE(CredentialStore(folder).SaveEmail({"ana@example.org", "s3cret-pass"}, error));
    std::string sealed = Read("credentials.bin");
    // Flipping a single bit is enough for the GCM tag check to fail.
    sealed[sealed.size() / 2] ^= 1;
    ASSERT_TRUE(WriteFileAtomically(folder / "credentials.bin", sealed, error));
    EXPECT_FALSE(CredentialStore(folder).LoadEmail());

    // Saving over the damaged file works, because the store reads it as empty and then writes a
    // new one under the same key.
    ASSERT_TRUE(CredentialStore(folder).SaveEmail({"ana@example.org", "s3cret-pass"}, error));
    fs::remove(folder / "credentials.key");
    // Loading does not create a key, so the intact data file stays unreadable.
    EXPECT_FALSE(CredentialStore(folder).LoadEmail());
}

TEST_F(CredentialStoreTest, MovesPlainPreferencesOfAnEarlierInstallation) {
    Log log;
    log.SetConsole(false);
    {
        PlayerPrefs prefs(folder, log);
        prefs.SetString("email_account", "old@example.org");
        prefs.SetString("password", "plain-pass");
        prefs.SetString("unique_identifier", "6d1c3d4e-93b0-4d5e-a7c8-2b9e0d4f1a63");
        prefs.Save();
    }
    // A second object on the same folder has to take the values from the saved file.
    PlayerPrefs prefs(folder, log);
    CredentialStore store(folder);
    EXPECT_TRUE(store.MigratePlainPreferences(prefs));
    EXPECT_FALSE(prefs.HasKey("email_account"));
    EXPECT_FALSE(prefs.HasKey("password"));
    EXPECT_FALSE(prefs.HasKey("unique_identifier"));
    EXPECT_EQ(store.Get(CredentialStore::kGuestId), "6d1c3d4e-93b0-4d5e-a7c8-2b9e0d4f1a63");
    EXPECT_EQ(store.LoadEmail()->password, "plain-pass");
    // The preference file no longer holds the password; a second start finds nothing to move.
    std::string stored;
    ASSERT_TRUE(ReadWholeFile(prefs.file(), stored));
    EXPECT_EQ(stored.find("plain-pass"), std::string::npos);
    PlayerPrefs again(folder, log);
    // False because the first move deleted the three preferences and saved that, so a fresh load
    // no longer has them.
    EXPECT_FALSE(store.MigratePlainPreferences(again));
}

} // namespace
} // namespace dc
