/*
 * Starts a program with posix_spawn and collects its exit code by polling. The constructor leaves
 * behind either a running pid or a start error. Wait turns the pid into a stored exit code once,
 * and the destructor is a Wait that grants no time.
 */
#include "harness/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace dc {

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           std::filesystem::path outputFile)
    : outputFile_(std::move(outputFile)) {
    // argv points into these strings, so words must stay unchanged until the spawn call has
    // returned.
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The child applies the actions in the order added: stderr is duplicated after stdout is the
    // file, so both share one file offset.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // Nothing else of the test's goes along: a server connection the child held open would
    // outlive the server's closing it, and the client reusing it would wait for an answer.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // posix_spawn returns the error number itself and does not report through errno.
    const int error = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        pid_ = -1;
        startError_ = "cannot start " + program + ": " + std::strerror(error);
    }
}

ChildProcess::~ChildProcess() {
    Wait(std::chrono::milliseconds(0));
}

int ChildProcess::Wait(std::chrono::milliseconds limit) {
    // A process already reaped or never started gives the stored code again.
    if (pid_ <= 0) return exitCode_;
    int status = 0;
    const bool ended = WaitFor([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, limit);
    if (!ended) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
    }
    pid_ = 0;
    exitCode_ = ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return exitCode_;
}

std::string ChildProcess::output() const {
    if (!startError_.empty()) return startError_;
    std::ifstream file(outputFile_);
    return {std::istreambuf_iterator<char>(file), {}};
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the deadline, so a limit of 0 still looks once: the
    // destructor reaps an already ended process without killing it.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace dc
