#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace dc {

// A program run as a process of its own for a test, its standard output and error into one
// file. It never outlives the test: the destructor kills and reaps it if it still runs.
class ChildProcess {
public:
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                 std::filesystem::path outputFile);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Waits until the process ends, at most `limit`, then kills it. The exit code; -1 when it
    // was killed (by us or a signal) or never started (output() says why).
    int Wait(std::chrono::milliseconds limit);
    // Sends `signal` (SIGSTOP, SIGCONT, SIGKILL, ...) while the process runs.
    void Signal(int signal) const;
    // What it wrote so far.
    std::string output() const;
    const std::filesystem::path& outputFile() const { return outputFile_; }

private:
    pid_t pid_ = -1;
    int exitCode_ = -1;
    std::filesystem::path outputFile_;
    std::string startError_;
};

// Polls until `condition` holds, at most `limit`; whether it held.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit);

} // namespace dc
