/*
 * Gives the server secrets that outlast a restart: a configured value wins and touches no file,
 * else the one stored under the data folder is read, or created on first use.
 */
#include "server/common/Secrets.h"

#include "server/common/Random.h"

#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace dc::server {

std::string LoadOrCreateSecret(const std::filesystem::path& dataDir, const std::string& name,
                               const std::string& configured) {
    if (!configured.empty()) return configured;
    std::filesystem::path folder = dataDir / "secrets";
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    std::filesystem::path file = folder / name;
    std::string secret = RandomHex(32);
    // O_EXCL: when two processes start at once, the loser reads the winner's secret.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);
    // A negative descriptor, whatever the cause, leads to reading the file below.
    if (fd >= 0) {
        bool written =
            ::write(fd, secret.data(), secret.size()) == ssize_t(secret.size()) && ::fsync(fd) == 0;
        ::close(fd);
        if (!written) throw std::runtime_error("cannot write secret file " + file.string());
        return secret;
    }
    std::ifstream in(file);
    std::string stored;
    std::getline(in, stored);
    // A file that cannot be opened also leaves the string empty, so one test covers both cases.
    if (stored.empty()) throw std::runtime_error("secret file " + file.string() + " is empty or unreadable");
    return stored;
}

} // namespace dc::server
