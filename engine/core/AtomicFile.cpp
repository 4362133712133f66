/*
 * Replaces a file through a sibling that is renamed over it, and reads a file back whole. The
 * order write, fsync, rename matters: the new name must not appear before its bytes are on the
 * disk. A failed step removes the sibling and returns the system's reason as text.
 */
#include "engine/core/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace dc {

namespace {
std::string ErrnoText(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        // The call may take fewer bytes than offered: if it takes 4 of 10, the next turn offers
        // the other 6.
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            // A signal came before a byte was written, so the same bytes are offered again.
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void SyncFolder(const std::filesystem::path& folder) {
    // A bare file name has an empty parent path, which stands for the current folder.
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}
} // namespace

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view contents, std::string& error,
                         const std::function<void()>& beforeRename) {
    std::filesystem::path temp = file;
    temp += ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = ErrnoText("cannot create " + temp.string());
        return false;
    }
    bool written = WriteAll(fd, contents) && ::fsync(fd) == 0;
    // The text is made before close and unlink, which may overwrite errno.
    if (!written) error = ErrnoText("cannot write " + temp.string());
    ::close(fd);
    if (!written) {
        ::unlink(temp.c_str());
        return false;
    }
    if (beforeRename) beforeRename();
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        error = ErrnoText("cannot replace " + file.string());
        ::unlink(temp.c_str());
        return false;
    }
    SyncFolder(file.parent_path());
    return true;
}

bool ReadWholeFile(const std::filesystem::path& file, std::string& contents) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    // An empty file sets no bad bit on `in`, so it gives an empty string and true.
    if (in.bad()) return false;
    contents = buffer.str();
    return true;
}

} // namespace dc
